// The update behind the Download button: the modem reset, the pre-update script, DM mode and
// offline, the NV backup, the flash download, the reset wait, the NV restore, the post-update
// script and the final reset, with the status texts, step marks and beeps of each phase.
#include "platform/services.h"
#include "platform/update_guard.h"
#include "update/loader_dlg.h"
#include "update/modem_probes.h"
#include "update/resource.h"

void CLoaderDlg::EnableDownload(BOOL bEnable) {
  if (CWnd* download = GetDlgItem(IDC_DOWNLOAD)) download->EnableWindow(bEnable);
}

void CLoaderDlg::ShowStatus(const wchar_t* pszStatus) {
  m_strStatus = pszStatus;
  UpdateData(FALSE);
}

void CLoaderDlg::Fail(const wchar_t* pszError) {
  ShowStatus(pszError);
  g_bBusy = false;
  MessageBeep(MB_ICONEXCLAMATION);
}

void CLoaderDlg::OnDownload() {
  SYSTEM_POWER_STATUS_EX2 power{};
  if (GetSystemPowerStatusEx2(&power, sizeof power, TRUE) == 0) {
    ShowStatus(L"Could not get power status!");
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  if (power.ACLineStatus != AC_LINE_ONLINE) {
    ShowStatus(L"Please, CONNECT AC LINE!!");
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }

  // From here to the last status text no signal or shutdown may cut the update short.
  const platform::UpdateGuard guard;
  EnableDownload(FALSE);
  g_bBusy = true;
  m_link.SendAtCommand("AT$KXMODE=RESET\r", nullptr, 0, '0');
  m_strStep2 = L"V";
  WaitModemReset();

  m_strStatus = L"Modem Preprocessing ...";
  m_strStep3 = L"V";
  UpdateData(FALSE);
  m_link.RunAtScript(kPreUpdateScriptChoice);
  ChangeMode(kLinkDm);  // a failure shows, and the backup that follows fails on its own

  ShowStatus(L"NV Backup Processing ...");
  if (!m_link.BackupNv()) return Fail(L"Error! NV Backup");

  m_strStatus = L"Downloading ...";
  m_strStep4 = L"V";
  UpdateData(FALSE);
  // From here on the modem's items live only in the backup: its record says how this ended.
  if (!m_link.DownloadImage()) {
    m_link.EndOwnBackup("failed at Download");
    return Fail(L"Error! Download");
  }

  m_strStep5 = L"V";
  WaitModemReset();
  ChangeMode(kLinkDm);
  ShowStatus(L"NV Restoring ...");
  if (!m_link.RestoreNv()) {
    m_link.EndOwnBackup("failed at NV Restore");
    return Fail(L"Error! NV Restore");
  }

  m_strStep6 = L"V";
  WaitModemReset();
  ShowStatus(L"Post Processing ...");
  m_link.RunAtScript(kPostUpdateScriptChoice);
  m_link.SendAtCommand("AT$KXMODE=RESET\r", nullptr, 0, '0');

  m_link.EndOwnBackup("done");
  m_strStep7 = L"V";
  ShowStatus(L"Download OK!!!");
  g_bBusy = false;
  m_outcome = Outcome::kUpdated;
  MessageBeep(MB_OK);
  EndDialog(IDOK);
}

void CLoaderDlg::WaitModemReset() {
  ShowStatus(L"Wait Modem Reset ...");
  ChangeMode(kLinkAt);  // a failure does not stop the wait
  ShowWaitProgress(update::kResetWaitSteps);
  ShowStatus(L"Modem Init ...");
  m_link.InitModem(nullptr, 0);
}

bool CLoaderDlg::ChangeMode(int nMode) {
  ShowStatus(L"Mode Changing ...");
  if (!m_link.SetLinkMode(nMode)) {
    Fail(L"Error! Mode Changing");
    return false;
  }
  if (nMode == kLinkAt) return true;
  ShowStatus(L"Modem Offline ...");
  if (m_link.GoOffline()) return true;
  Fail(L"Error! Modem Offline");
  return false;
}

void CLoaderDlg::ShowWaitProgress(int nSteps) {
  update::ShowWaitProgress(nSteps);
}
