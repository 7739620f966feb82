// The AT command layer: one command and its numeric result code, the modem's initial state,
// version and serial number, and the two AT scripts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/at_scripts.h"
#include "link/command_list.h"
#include "link/modem_link.h"
#include "link/serial_number.h"
#include "platform/framework/progress_ctrl.h"
#include "platform/services.h"

BOOL CModemLink::SendAtCommand(const char* pszCommand, char* pszReply, int nReplyCapacity,
                               char cExpected, bool* pbTextWhole) {
  // Nothing left over from earlier traffic may be taken for the answer.
  PurgeComm(g_hComm, kPurgeAll);
  if (!SendText(pszCommand)) return FALSE;
  BYTE answer[kAtAnswerSize];
  int n = 0;
  if (!ReadResponse(answer, sizeof answer, &n, kReplyTimeoutMs, kReadUntilCr)) return FALSE;
  // The answer ends with the result digit and '\r'; a text before it ends with "\r\n".
  const BOOL result = answer[n - 2] == static_cast<BYTE>(cExpected);
  const int textEnd = std::max(n - 4, 0);
  const char* text = reinterpret_cast<const char*>(answer);
  const int textLength = static_cast<int>(strnlen(text, static_cast<std::size_t>(textEnd)));
  int copied = 0;
  if (pszReply != nullptr && nReplyCapacity > 0) {
    copied = std::min(textLength, nReplyCapacity - 1);
    std::memcpy(pszReply, text, static_cast<std::size_t>(copied));
    pszReply[copied] = '\0';
  }
  if (pbTextWhole != nullptr) {
    const bool framed = n == 2 || (n >= 4 && answer[n - 4] == '\r' && answer[n - 3] == '\n');
    *pbTextWhole = framed && copied == textEnd;
  }
  return result;
}

void CModemLink::InitModem(char* pszVersion, int nVersionCapacity) {
  SendText("ATE0V0\r");
  Sleep(500);
  SendText("AT$KXMODE=OFFLINE\r");
  Sleep(1000);
  // Whatever the modem answered to the two commands is thrown away.
  PurgeComm(g_hComm, kPurgeAll);
  if (pszVersion == nullptr || nVersionCapacity <= 0) return;

  char revision[40] = "";
  SendAtCommand("AT+GMR\r", revision, sizeof revision, '0');
  // The version starts at the first 'T' (of the firmware line "TQZ") from index 5 on.
  const std::size_t length = std::strlen(revision);
  std::size_t start = 5;
  while (start < length && revision[start] != 'T') ++start;
  const char* version = start < length ? revision + start : "";
  std::snprintf(pszVersion, static_cast<std::size_t>(nVersionCapacity), "From: %s", version);
}

const char* CModemLink::VersionOf(const char* pszFromText) {
  constexpr char kLabel[] = "From: ";
  return std::strncmp(pszFromText, kLabel, sizeof kLabel - 1) == 0 ? pszFromText + sizeof kLabel - 1
                                                                   : "";
}

bool CModemLink::ReadSerial() {
  char reply[kAtAnswerSize] = "";
  bool whole = false;
  const BOOL told = SendAtCommand("AT+GSN\r", reply, sizeof reply, '0', &whole);
  // Part of a text is no serial: two modems may share its first characters.
  m_strModemSerial = told && whole ? serialno::FromReply(reply) : "";
  return !m_strModemSerial.empty();
}

void CModemLink::RunAtScript(int nScript) {
  RunAtCommands(nScript == kPreUpdateScriptChoice ? kPreUpdateScript : kPostUpdateScript);
}

void CModemLink::RunAtCommands(const char* const* ppszScript) {
  const int n = CountCommands(ppszScript);
  g_ctlProgress.SetPos(0);
  for (int j = 0; j < n; ++j) {
    // The bar already shows the command being sent.
    g_ctlProgress.SetPos((j + 1) * 100 / n);
    SendAtCommand(ppszScript[j], nullptr, 0, '0');
    Sleep(500);
  }
  g_ctlProgress.SetPos(0);
}
