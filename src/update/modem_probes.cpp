#include "update/modem_probes.h"

#include <cwchar>

#include "platform/framework/progress_ctrl.h"
#include "platform/services.h"

namespace update {
namespace {

constexpr DWORD kDmBaud = 38400;
constexpr BYTE kCloseRequest = 0x0A;
constexpr DWORD kWaitStepMs = 500;

constexpr int kProbeReplyCapacity = 100;
constexpr BYTE kCloseAck = 0x02;
constexpr BYTE kFlag = 0x7E;
constexpr int kFcsLength = 2;

// The bytes of an answer to the closing request: a frame that may still lack its closing flag
// is read on to it, then decoded. Sound when it holds the code 02 alone under a good FCS.
bool ClosingAnswerSound(CModemLink& link, BYTE* reply, int length) {
  const bool closed = length > 2 && reply[length - 1] == kFlag;
  if (!closed && length < kProbeReplyCapacity) {
    int more = 0;
    if (link.ReadResponse(reply + length, kProbeReplyCapacity - length, &more, kReplyTimeoutMs,
                          kReadUntilFlag))
      length += more;
  }
  BYTE packet[kProbeReplyCapacity];
  int packetLength = 0;
  return CModemLink::HdlcDecode(reply, length, packet, &packetLength) &&
         packetLength == 1 + kFcsLength && packet[0] == kCloseAck;
}

bool Open(CModemLink& link, int port) {
  wchar_t name[12];
  std::swprintf(name, sizeof name / sizeof name[0], L"COM%d:", port);
  return link.OpenPort(name);
}

}  // namespace

bool ProbeDm(CModemLink& link, int port) {
  if (Open(link, port) && link.SetPortSpeed(kDmBaud) && link.GoOffline()) {
    link.m_nPortNumber = port;
    return true;
  }
  link.ClosePort();
  return false;
}

bool ProbeDownloader(CModemLink& link, int port) {
  if (Open(link, port)) {
    BYTE request[1] = {kCloseRequest};
    BYTE reply[kProbeReplyCapacity];
    int replyLength = 0;
    // Sent once: the probe of a port nobody named stays a single request that writes nothing.
    // Its answer counts only as a whole frame, the code 02 under a good FCS: any device may
    // happen to send 7E 02.
    if (link.DmTransact(request, 1, reply, sizeof reply, &replyLength, kLeadingFlagForm,
                        kAnyReply) &&
        ClosingAnswerSound(link, reply, replyLength)) {
      link.m_nPortNumber = port;
      return true;
    }
  }
  link.ClosePort();
  return false;
}

Answer LookAfterRestart(CModemLink& link, int port) {
  if (link.ProbePort(port)) return Answer::kAtCommands;
  if (ProbeDm(link, port)) return Answer::kDm;
  return Answer::kNothing;
}

void ShowWaitProgress(int steps) {
  g_ctlProgress.SetPos(0);
  for (int i = 1; i <= steps; ++i) {
    g_ctlProgress.SetPos(100 * i / steps);
    Sleep(kWaitStepMs);
  }
  g_ctlProgress.SetPos(0);
}

void WaitForBoot() {
  ShowWaitProgress(kResetWaitSteps);
}

void WaitForRestart(CModemLink& link) {
  link.SetLinkMode(kLinkAt);
  WaitForBoot();
  link.InitModem(nullptr, 0);
}

}  // namespace update
