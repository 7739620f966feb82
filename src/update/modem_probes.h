// Finding a modem that does not run its firmware's AT commands: one a failed update left in its
// DM mode, or one waiting in its boot downloader after a flash cut short. The AT probe of the
// discovery is CModemLink::ProbePort.
#pragma once

#include "link/modem_link.h"

namespace update {

// The modem's restart takes 30 steps of 500 ms: 15 s.
constexpr int kResetWaitSteps = 30;

// A modem in its DM mode on COMn: it takes the offline request at the DM speed. True with the
// port open at that speed; otherwise the port is closed.
bool ProbeDm(CModemLink& link, int port);

// A modem in its boot downloader on COMn: it answers the closing request with the code 02 in a
// frame whose FCS is good. That request writes nothing, but a downloader restarts on it: after
// its boot delay the modem may be in its downloader again (no firmware to start) or run
// whatever its boot code started from the flash, a half-written image included. Any other
// device ignores it. True with the port open at the downloader's speed; otherwise the port is
// closed.
bool ProbeDownloader(CModemLink& link, int port);

// What a modem answers once the restart that the downloader probe caused is over.
enum class Answer {
  kAtCommands,  // the discovery's AT probe: its boot code started something from the flash
  kDm,          // the DM offline request
  kNothing,     // neither: perhaps its downloader, which answers only a block write
};
// Asks COMn the discovery's AT probe, then the DM offline request; the port is left open at the
// speed of what answered, closed when nothing did.
Answer LookAfterRestart(CModemLink& link, int port);

// Fills the progress bar over `steps` half-second steps, then sets it back to 0.
void ShowWaitProgress(int steps);
// The modem's 15 s to start after a reset or a closing request, shown on the progress bar.
void WaitForBoot();
// The modem's restart after a reset or a closing request: the port back to 115200 baud, its 15 s
// to start, and the modem put back in its command state.
void WaitForRestart(CModemLink& link);

}  // namespace update
