// Faults that strike before the flash is touched, through the terminal front-end against the
// virtual modem program in real time: a port that stays silent, a wrong SPC reply.
#include "terminal_fault_fixture.h"

namespace {

TEST_P(TerminalFaultTest, EndsClearlyAndKeepsTheBackup) {
  RunRow();
}

INSTANTIATE_TEST_SUITE_P(
    E2e, TerminalFaultTest,
    ::testing::Values(TerminalFaultRow{"SilentPort",
                                       {.silent = true},
                                       "Error! NO MODEM FOUND",
                                       "blocks written: 0",
                                       1000,
                                       true},
                      // The reset after the vendor command, the pre-update script, then the unlock.
                      TerminalFaultRow{"WrongSpcReply",
                                       {.wrongSpc = true, .bootMs = 1000},
                                       "Error! NV Backup",
                                       "NV items differing from the original: none",
                                       60000,
                                       true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
