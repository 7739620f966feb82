// Modem discovery, run once by the dialog's first timer tick: the ports probed, the modem's
// port kept open, its firmware version shown beside the carried one and its serial number read,
// and the modem found announced to a front-end for programs.
#include <string>

#include "data/firmware_image.h"
#include "platform/framework/progress_ctrl.h"
#include "platform/framework/window_backend.h"
#include "platform/port_device.h"
#include "platform/services.h"
#include "update/loader_dlg.h"
#include "update/resource.h"

namespace {

constexpr int kVersionText = 24;  // "From: " and up to 17 characters, with its zero
constexpr int kVersionWide = 20;  // the same as wide text, with its terminator

// Text, or null when empty (unknown).
framework::Announcement::Value TextOrNull(const std::string& text) {
  if (text.empty()) return std::monostate{};
  return text;
}

// The modem found: its port and the device that port opened, the version and serial number it
// told (untrusted texts, as read), the carried version and whether the modem already runs it.
framework::Announcement Found(const CModemLink& link) {
  const int port = link.m_nPortNumber;
  return {"found",
          {{"port", static_cast<long long>(port)},
           {"device", TextOrNull(platform::PortDevice(port))},
           {"version", link.m_strModemVersion},
           {"serial", TextOrNull(link.m_strModemSerial)},
           {"carried", std::string(kFirmwareVersion)},
           {"current", link.m_strModemVersion == kFirmwareVersion}}};
}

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
    framework::Announce(Found(m_link));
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
