// download-virtual-seconds: the wall time of the carried image's download against the
// in-process virtual modem on virtual time (goal: under 2 s).
// download-virtual-floor-ratio: the virtual time the download took over the least it can take:
// the pauses the download makes and every frame at the line rate (goal: at most 1.01).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "data/firmware_image.h"
#include "figure_registry.h"
#include "link/modem_link.h"
#include "platform/test/test_backend.h"
#include "sim/in_process_modem.h"

namespace {

using platform::test::LineTimeUs;

constexpr std::uint64_t kMs = 1000;
constexpr std::uint64_t kTransactionPauseUs = 200 * kMs;  // between a request and its reply
constexpr DWORD kDmBaud = 38400;
constexpr DWORD kDownloaderBaud = 115200;

struct Run {
  bool ok = false;
  double wallSeconds = NAN;
  std::uint64_t virtualUs = 0;
};

// One transaction at least: its pause, or its request and reply frames on the line if longer.
std::uint64_t TransactionFloorUs(const BYTE* request, int length, int leadingFlag, int replyPayload,
                                 DWORD baud) {
  BYTE frame[2 * (kBlockPacketSize + 2) + 2];
  int frameLength = 0;
  CModemLink::HdlcEncode(request, length, frame, &frameLength, leadingFlag);
  // The shortest reply: its payload, two FCS bytes and the flags.
  const std::uint64_t line = LineTimeUs(frameLength, baud) + LineTimeUs(replyPayload + 4, baud);
  return std::max(kTransactionPauseUs, line);
}

// The floor of the carried image's download.
std::uint64_t DownloadFloorUs() {
  const BYTE dload = 0x3A;
  const BYTE close = 0x0A;
  std::uint64_t floor = TransactionFloorUs(&dload, 1, 0, 1, kDmBaud);
  floor += (1000 + 500 + 2000 + 1000) * kMs;  // the settling pauses and the speed change
  BYTE packet[kBlockPacketSize] = {0x11, 0x00};
  const DWORD blocks = FirmwareStoredSize() / kFirmwareBlockSize;
  for (DWORD b = 0; b < blocks; ++b) {
    const BYTE* block = kFirmwareImage + b * kFirmwareBlockSize;
    if (std::all_of(block, block + kFirmwareBlockSize, [](BYTE v) { return v == 0xFF; })) continue;
    const DWORD address = b * kFirmwareBlockSize;
    packet[2] = static_cast<BYTE>(address >> 24);
    packet[3] = static_cast<BYTE>(address >> 16);
    packet[4] = static_cast<BYTE>(address >> 8);
    packet[5] = static_cast<BYTE>(address);
    std::copy(block, block + kFirmwareBlockSize, packet + 6);
    floor += TransactionFloorUs(packet, kBlockPacketSize, 1, 2, kDownloaderBaud);
  }
  floor += 2000 * kMs;
  floor += TransactionFloorUs(&close, 1, 1, 1, kDownloaderBaud);
  return floor;
}

const Run& Download() {
  static Run run;
  static bool done = false;
  if (done) return run;
  done = true;
  platform::test::ScopedTestBackend scoped;
  auto modem = std::make_shared<sim::InProcessModem>(sim::Settings{}, &scoped.backend);
  scoped.backend.Attach(1, modem);
  CModemLink link;
  // The modem in DM mode and offline, as the update has it before the download.
  if (!link.FindModem()) return run;
  link.InitModem(nullptr, 0);
  if (!link.SetLinkMode(0) || !link.GoOffline()) return run;

  const std::uint64_t virtualStart = scoped.backend.Clock().NowUs();
  const auto wallStart = std::chrono::steady_clock::now();
  run.ok = link.DownloadImage();
  run.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  run.virtualUs = scoped.backend.Clock().NowUs() - virtualStart;
  return run;
}

double DownloadVirtualSeconds() {
  return Download().ok ? Download().wallSeconds : NAN;
}

double DownloadVirtualFloorRatio() {
  if (!Download().ok) return NAN;
  return static_cast<double>(Download().virtualUs) / static_cast<double>(DownloadFloorUs());
}

const bool kSeconds = bench::RegisterFigure("download-virtual-seconds", &DownloadVirtualSeconds);
const bool kRatio =
    bench::RegisterFigure("download-virtual-floor-ratio", &DownloadVirtualFloorRatio);

}  // namespace
