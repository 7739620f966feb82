// The modem's AT command state: echo, verbose or numeric result codes, and the few commands
// the loader sends.
#include <algorithm>
#include <cctype>

#include "sim/modem.h"

namespace sim {
namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

void Modem::AtByte(std::uint8_t byte) {
  if (m_echo) m_echoPending.push_back(byte);
  if (byte == '\r') {
    HandleAtLine();
    m_line.clear();
    m_lineOverflow = false;
    return;
  }
  if (byte == '\n' && m_line.empty()) return;  // the line end after a '\r'
  if (m_line.size() < kMaxAtLine) {
    m_line.push_back(static_cast<char>(byte));
  } else {
    m_lineOverflow = true;
  }
}

void Modem::FlushEcho() {
  if (m_echoPending.empty()) return;
  std::vector<std::uint8_t> echo;
  echo.swap(m_echoPending);
  Send(std::move(echo), kAtBaud, 0);
}

// Basic commands of the form E<n>, V<n> (n 0 or 1, missing means 0), one after another.
bool Modem::ApplyBasicCommands(const std::string& body) {
  bool echo = m_echo;
  bool verbose = m_verbose;
  for (std::size_t i = 0; i < body.size();) {
    const char name = body[i++];
    int value = 0;
    if (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) {
      value = body[i++] - '0';
    }
    if (value > 1) return false;
    if (name == 'E') {
      echo = value == 1;
    } else if (name == 'V') {
      verbose = value == 1;
    } else {
      return false;
    }
  }
  m_echo = echo;
  m_verbose = verbose;
  return true;
}

void Modem::SendAtResult(const std::string& info, bool ok) {
  std::string text;
  if (m_verbose) {
    if (!info.empty()) text += "\r\n" + info + "\r\n";
    text += ok ? "\r\nOK\r\n" : "\r\nERROR\r\n";
  } else {
    if (!info.empty()) text += info + "\r\n";
    text += ok ? "0\r" : "4\r";
  }
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  Note(Event::Kind::kAtReply, "", bytes);
  Send(std::move(bytes), kAtBaud, m_settings.processingUs);
}

void Modem::HandleAtLine() {
  // Whatever stands before the "AT" prefix is noise; a line without one is ignored.
  const std::string upper = Upper(m_line);
  const std::size_t at = upper.find("AT");
  if (at == std::string::npos) {
    if (!m_line.empty()) {
      Note(Event::Kind::kDropped, "no AT prefix",
           std::vector<std::uint8_t>(m_line.begin(), m_line.end()));
    }
    return;
  }
  const std::string command = m_line.substr(at);
  m_atCommands.push_back(command);
  Note(Event::Kind::kAtCommand, command);
  FlushEcho();
  if (VanishesAt(VanishPoint::kAt)) {
    Vanish();
    return;
  }

  const std::string body = upper.substr(at + 2);
  if (m_lineOverflow) {
    SendAtResult("", false);
  } else if (body.empty()) {
    SendAtResult("", true);
  } else if (body == "+GMR") {
    SendAtResult("REV: " + m_version, true);
  } else if (body == "+GSN") {
    // A modem that tells no serial answers the error result code.
    if (m_serial.empty()) {
      SendAtResult("", false);
    } else {
      SendAtResult(SerialText(m_serial, m_settings.serialForm), true);
    }
  } else if (body == "$KXMODE=OFFLINE" || body == "*SKT*SETPN=0" || body == "$CUSTID=RIVURIZ") {
    SendAtResult("", true);
  } else if (body == "$KXMODE=RESET") {
    SendAtResult("", true);
    StartReset("AT$KXMODE=RESET", false);
  } else if (body == "$QCDMG") {
    SendAtResult("", true);
    Enter(ModemState::kDm);
  } else {
    SendAtResult("", ApplyBasicCommands(body));
  }
}

}  // namespace sim
