// Modem discovery, run once by the dialog's first timer tick: the ports probed, the modem's
// port kept open, its firmware version shown beside the carried one and its serial number read.
#include "platform/framework/progress_ctrl.h"
#include "platform/services.h"
#include "update/loader_dlg.h"
#include "update/resource.h"

namespace {

constexpr int kVersionText = 24;  // "From: " and up to 17 characters, with its zero
constexpr int kVersionWide = 20;  // the same as wide text, with its terminator

}  // namespace

void CLoaderDlg::OnTimer(UINT_PTR nIDEvent) {
  EnableDownload(FALSE);
  KillTimer(nIDEvent);  // discovery runs once
  if (m_link.FindModem()) {
    EnableDownload(TRUE);
    m_strStatus = L"Ready to DOWNLOAD ...";
    char version[kVersionText] = "";
    m_link.InitModem(version, sizeof version);
    m_link.m_strModemVersion = CModemLink::VersionOf(version);  // for the record of a backup
    m_link.ReadSerial();  // which modem a backup comes from; unknown when it tells none
    if (version[0] != '\0') {
      // The modem's text is 8-bit and untrusted: ASCII passes, anything else shows as '?'.
      wchar_t wide[kVersionWide];
      int n = 0;
      for (; n < kVersionWide - 1 && version[n] != '\0'; ++n) {
        const auto byte = static_cast<unsigned char>(version[n]);
        wide[n] = byte < 0x80 ? static_cast<wchar_t>(byte) : L'?';
      }
      wide[n] = L'\0';
      m_strFrom = wide;
    }
  } else {
    m_strStatus = L"Error! NO MODEM FOUND";
    g_hComm = INVALID_HANDLE_VALUE;
    MessageBeep(MB_ICONEXCLAMATION);
  }
  UpdateData(FALSE);
  g_ctlProgress.SetPos(0);
  CDialog::OnTimer(nIDEvent);
}
