// Faults that strike during the flash download, through the terminal front-end against the
// virtual modem program in real time: a block rejected at every attempt (the whole download and
// its closing request, as long as an update), the modem gone from the line after 100 blocks.
#include "terminal_fault_fixture.h"

namespace {

TEST_P(TerminalFaultTest, EndsClearlyAndKeepsTheBackup) {
  RunRow();
}

INSTANTIATE_TEST_SUITE_P(E2e, TerminalFaultTest,
                         ::testing::Values(TerminalFaultRow{"BlockRejectedAlways",
                                                            {.rejectBlocks = "100"},
                                                            "Error! Download",
                                                            "equals " VKM_IMAGE_FILE ": no",
                                                            25 * 60 * 1000,
                                                            false},
                                           TerminalFaultRow{"VanishDuringDownload",
                                                            {.vanish = "block:100"},
                                                            "Error! Download",
                                                            "blocks written: 100",
                                                            5 * 60 * 1000,
                                                            false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
