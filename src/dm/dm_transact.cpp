// One DM request/reply transaction: frame, purge, write, pause, read, unframe, echo check.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dm/dm_buffers.h"
#include "link/modem_link.h"
#include "platform/services.h"

namespace {

// The closing request of the flash download: one byte, answered by a flag and the code 0x02.
constexpr BYTE kCloseRequest = 0x0A;
constexpr BYTE kCloseAck = 0x02;
constexpr BYTE kFlag = 0x7E;
// The bytes of the request a reply must echo.
constexpr int kEchoLength = 3;
constexpr int kFcsLength = 2;  // a decoded reply still ends with its FCS
constexpr DWORD kWriteToReadPauseMs = 200;

}  // namespace

bool CModemLink::DmTransact(const BYTE* pRequest, int nRequestLength, BYTE* pReply,
                            int nReplyCapacity, int* pnReplyLength, int nLeadingFlag,
                            int nCheckEcho) {
  BYTE frame[kDmFrameCapacity];
  BYTE received[kDmReceiveCapacity];
  char text[64];
  const BYTE first = nRequestLength > 0 ? pRequest[0] : 0;

  // A longer request would not fit the frame buffer in its worst (all stuffed) framing.
  if (nRequestLength > kDmMaxRequestLength) return false;
  int frameLength = 0;
  if (!HdlcEncode(pRequest, nRequestLength, frame, &frameLength, nLeadingFlag)) return false;

  PurgeComm(g_hComm, kPurgeAll);
  DWORD written = 0;
  if (!WriteFile(g_hComm, frame, static_cast<DWORD>(frameLength), &written, nullptr)) {
    std::snprintf(text, sizeof text, "SendDmCmdWaitRsp=%X(%c)", first, first);
    Trace(text);
    return false;
  }
  Sleep(kWriteToReadPauseMs);
  if (written != static_cast<DWORD>(frameLength)) {
    Trace("Dm Sending text length.");
    return false;
  }

  const bool closing = nRequestLength == 1 && first == kCloseRequest;
  int receivedLength = 0;
  if (!ReadResponse(received, sizeof received, &receivedLength, kReplyTimeoutMs,
                    closing ? kReadAnyData : kReadUntilFlag)) {
    std::snprintf(text, sizeof text, "WaitCommResponse=%X(%c)", first, first);
    Trace(text);
    return false;
  }
  // The boot downloader's answer to the closing request is judged by its first two bytes only.
  // The bytes as they came are handed back, so that a caller may judge them further.
  if (closing) {
    const int kept = std::min(receivedLength, std::max(nReplyCapacity, 0));
    if (kept > 0) std::memcpy(pReply, received, static_cast<std::size_t>(kept));
    *pnReplyLength = kept;
    return receivedLength >= 2 && received[0] == kFlag && received[1] == kCloseAck;
  }

  // The decoded reply is never longer than the bytes received, so it fits the frame buffer.
  int decodedLength = 0;
  if (!HdlcDecode(received, receivedLength, frame, &decodedLength)) {
    if (nReplyCapacity > 0) pReply[0] = 0;
    *pnReplyLength = 0;
    Trace("Dm Rcv CRC.");
    return false;
  }
  if (decodedLength > nReplyCapacity) {
    if (nReplyCapacity > 0) pReply[0] = 0;
    *pnReplyLength = 0;
    Trace("Dm Rcv too long.");
    return false;
  }
  if (decodedLength > 0) std::memcpy(pReply, frame, static_cast<std::size_t>(decodedLength));
  *pnReplyLength = decodedLength;

  if (nCheckEcho != 1) return true;
  // A reply whose packet is too short to hold the echoed bytes cannot echo the request: its
  // FCS bytes are no echo.
  if (decodedLength - kFcsLength < kEchoLength) {
    Trace("Dm Rcv too short.");
    return false;
  }
  // Request bytes not given (a request shorter than three bytes) compare as zero.
  BYTE echo[kEchoLength] = {};
  if (nRequestLength > 0) {
    std::memcpy(echo, pRequest, static_cast<std::size_t>(std::min(nRequestLength, kEchoLength)));
  }
  for (int i = 0; i < kEchoLength; ++i) {
    if (echo[i] != pReply[i]) {
      std::snprintf(text, sizeof text, "Not Correct Rep=%x (%X:%X)", first, echo[i], pReply[i]);
      Trace(text);
      return false;
    }
  }
  return true;
}
