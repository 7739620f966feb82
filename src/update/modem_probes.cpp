#include "update/modem_probes.h"

#include <cwchar>

#include "platform/framework/progress_ctrl.h"
#include "platform/services.h"

namespace update {
namespace {

constexpr DWORD kDmBaud = 38400;
constexpr BYTE kCloseRequest = 0x0A;
constexpr DWORD kWaitStepMs = 500;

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
    BYTE reply[100];
    int replyLength = 0;
    // Sent once: the probe of a port nobody named stays a single request that writes nothing.
    if (link.DmTransact(request, 1, reply, sizeof reply, &replyLength, 1, 0)) {
      link.m_nPortNumber = port;
      return true;
    }
  }
  link.ClosePort();
  return false;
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
  link.SetLinkMode(1);
  WaitForBoot();
  link.InitModem(nullptr, 0);
}

}  // namespace update
