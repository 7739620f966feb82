// CModemLink: every operation the loader performs on the modem, from the serial port up to the
// NV backup and the flash download, and the buffers that must outlive one call. The members
// are defined by the layer they belong to: the port and AT commands here in link/, framing,
// transactions and mode control in dm/, the NV backup and the download in ops/.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/framework/wnd.h"
#include "platform/win_types.h"

// The one serial port of the process; INVALID_HANDLE_VALUE whenever no port is open.
extern HANDLE g_hComm;

// ReadResponse end conditions.
constexpr int kReadUntilFlag = 0;  // a read ending in '~' (0x7E)
constexpr int kReadUntilCr = 1;    // a read ending in '\r'
constexpr int kReadAnyData = 2;    // any read of two bytes or more
constexpr DWORD kReplyTimeoutMs = 3000;
constexpr DWORD kMaxReadChunk = 999;  // one poll of the port returns at most this many bytes
constexpr int kAtAnswerSize = 100;    // the whole answer to one AT command

// DmTransact's frame forms (nLeadingFlag) and reply checks (nCheckEcho), by name.
constexpr int kTrailingFlagForm = 0;  // a DM request: the frame ends with its flag
constexpr int kLeadingFlagForm = 1;   // a boot downloader request: a flag before it as well
constexpr int kAnyReply = 0;          // any reply under a good FCS
constexpr int kEchoedReply = 1;       // the reply must echo the request's first three bytes
// SetLinkMode's modes.
constexpr int kLinkDm = 0;          // AT$QCDMG, then the DM speed
constexpr int kLinkAt = 1;          // the AT speed
constexpr int kLinkDownloader = 2;  // the downloader's speed, no AT command
// RunAtScript's choice.
constexpr int kPostUpdateScriptChoice = 0;
constexpr int kPreUpdateScriptChoice = 1;

// Size of the block-write packet of the flash download: command, 0x00, address, 512 bytes.
constexpr int kBlockPacketSize = 518;

class CModemLink : public CWnd {
 public:
  CModemLink();
  ~CModemLink() override;

  // --- Serial port ---------------------------------------------------------------------
  // Opens the named port ("COMn:") with its time-outs at 115200 8N1, RTS raised.
  BOOL OpenPort(LPCWSTR pszPortName);
  // Re-applies the line settings of the open port at another speed; closes it on failure.
  BOOL SetPortSpeed(DWORD dwBaudRate);
  void ClosePort();
  BOOL SendText(const char* pszText);
  // Polls the port until the mode's end condition or the time-out. Never stores more than
  // nCapacity bytes: a reply that does not fit fails the call (the port stays open).
  BOOL ReadResponse(BYTE* pBuffer, int nCapacity, int* pnLength, DWORD dwTimeout, int nMode);
  // The diagnostic sink: the system log at debug level. No result depends on it.
  void Trace(const char* pszText);

  // --- AT commands ---------------------------------------------------------------------
  // Sends one command; true when the result code is `cExpected`. The information text of the
  // answer, if any arrived, is copied into pszReply up to its first zero byte, cut to
  // nReplyCapacity with its zero. With an answer, *pbTextWhole tells whether that copy is the
  // whole text: the answer was the result code alone or ended in "\r\n", the code and '\r' (a
  // read that ended early at the text's own '\r' did not), the text held no zero byte and fitted.
  BOOL SendAtCommand(const char* pszCommand, char* pszReply, int nReplyCapacity, char cExpected,
                     bool* pbTextWhole = nullptr);
  // Puts the modem into its known command state; with a buffer, reads its version into it as
  // "From: <version>", cut to nVersionCapacity with its zero.
  void InitModem(char* pszVersion, int nVersionCapacity);
  // The version alone in a text InitModem made, without its "From: " label; "" when none.
  static const char* VersionOf(const char* pszFromText);
  // Asks the modem for its serial number (AT+GSN) and keeps it in m_strModemSerial; true when
  // the modem told one. An error, no answer or a text that is no serial leave it unknown ("").
  bool ReadSerial();
  // 1: the pre-update script; anything else: the post-update script.
  void RunAtScript(int nScript);
  // Sends each command of an "END"-terminated list, with the progress bar and pauses.
  void RunAtCommands(const char* const* ppszScript);
  // Probes COM1 to COM9, or m_nProbePort alone when it is set; true with the modem's port
  // open in g_hComm and its number in m_nPortNumber.
  BOOL FindModem();
  // Opens COMn and sends the probe; true when two bytes or more answer within the reply
  // time-out, with the port left open. Otherwise the port is closed.
  BOOL ProbePort(int nPort);

  // --- Framing -------------------------------------------------------------------------
  // pFrame must hold 2 * (nLength + 2) + 2 bytes.
  static bool HdlcEncode(const BYTE* pPacket, int nLength, BYTE* pFrame, int* pnFrameLength,
                         int nLeadingFlag);
  // pPacket must hold nLength bytes. True when the frame check sequence is good.
  static bool HdlcDecode(const BYTE* pReceived, int nLength, BYTE* pPacket, int* pnPacketLength);

  // --- DM transactions -----------------------------------------------------------------
  // For the closing request (the one byte 0A) the reply is not decoded: the call succeeds when
  // the first two bytes received are 7E 02, and pReply receives the bytes as they came, cut to
  // nReplyCapacity.
  bool DmTransact(const BYTE* pRequest, int nRequestLength, BYTE* pReply, int nReplyCapacity,
                  int* pnReplyLength, int nLeadingFlag, int nCheckEcho);
  // Converts a hex command text into its packet; stores nothing at or past nCapacity.
  static bool HexToPacket(const char* pszText, BYTE* pPacket, int nCapacity, BYTE* pbLength);
  static void HexPairToByte(const char* pszText, BYTE* pbValue);

  // --- Mode control --------------------------------------------------------------------
  bool SetLinkMode(int nMode);
  bool GoOffline();

  // --- Modem memory --------------------------------------------------------------------
  // Backs the NV items up into the backup file and keeps hold of that backup (m_nOwnBackup),
  // with a record of where it came from, until EndOwnBackup.
  bool BackupNv();
  // Restores the items this link backed up itself; a link that made no backup restores the
  // current backup file.
  bool RestoreNv();
  // Restores the NV items from the backup file at `path`.
  bool RestoreNvFrom(const std::string& path);
  // Takes the backup file at `path` as this link's own, held by a descriptor from now on, so
  // that RestoreNv writes exactly these items whatever later becomes of the name. With
  // `checksum`, only a file of that content is taken. False when it cannot be read or differs.
  bool HoldBackup(const std::string& path, const std::string& checksum = "");
  // Writes how the update of this link's backup ended into its record ("done", "failed at
  // <step>") and lets the backup go.
  void EndOwnBackup(const char* pszOutcome);
  // Checks the backup stream open in m_pBackupFile whole, closes it, and replays its items,
  // then resets the modem.
  bool ReplayBackupFile();
  bool DownloadImage();
  // Writes `dwSize` bytes of an image into flash from address 0 (DownloadImage passes the
  // carried image); the last block is completed with 0xFF.
  bool DownloadImageData(const BYTE* pImage, DWORD dwSize);
  // The block writes and the closing request alone, to a modem already in its boot downloader
  // with the port at its speed: true when every block was written and the closing request
  // answered.
  bool WriteFlash(const BYTE* pImage, DWORD dwSize);
  // Whether a boot downloader listens on the open port: the first block of the image that holds
  // data, written once (a downloader's only request that does not restart it). True for any
  // answer under a good FCS, a refusal included.
  bool DownloaderAnswers(const BYTE* pImage, DWORD dwSize);

  // Who makes a backup and which modem it is from, for the backup's record.
  std::string m_strProgram = "vkm310-loader";
  std::string m_strModemVersion;  // the firmware version the modem reported when found
  std::string m_strModemSerial;   // "" when unknown
  // The backup this link made: a descriptor that stays on it whatever becomes of its name, its
  // content's checksum, and its record's row id in the record store (0: none).
  int m_nOwnBackup = -1;
  std::string m_strOwnChecksum;
  std::int64_t m_nOwnRecordId = 0;

  int m_nProbePort = 0;   // the one port FindModem probes; 0: COM1 to COM9
  int m_nPortNumber = 0;  // n of COMn where the modem answered the probe; 0 before it did
  FILE* m_pBackupFile = nullptr;
  BYTE m_abBlockPacket[kBlockPacketSize] = {};
};
