/*
 * Turns argv into a CommandLine with CLI11. Bench options fill c.bench directly, while the port
 * list and the report's --since are captured as text and checked after parsing. Every failure sets
 * exitNow instead of returning an error, so main checks only that field.
 */
#include "bench/options.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "bench/port_list.h"
#include "update/resource.h"

namespace bench {

CommandLine ParseCommandLine(int argc, char** argv, const std::string& defaultLoader) {
  CommandLine c;
  c.bench.loader = defaultLoader;
  CLI::App app{
      "vkm310-bench: updates the VKM-310 modems on many ports at once, one vkm310-loader per "
      "modem, and keeps a record of every attempt."};
  app.set_version_flag("--version", std::string("vkm310-bench ") + kProgramVersion);
  std::string ports;
  app.add_option("--ports", ports, "the ports to serve, e.g. 1-16,20 (1 to 99)");
  app.add_option("--loader", c.bench.loader, "the loader program (default: " + defaultLoader + ")");
  app.add_flag("--yes", c.yes, "accept the disclaimer for every modem of this bench");
  app.add_flag("--once", c.bench.once,
               "take the modem on each port once, then print a summary (exit 0: every modem "
               "done or up to date)");
  app.add_flag("--reflash", c.bench.reflash, "update also a modem that runs the carried version");
  CLI::App* report = app.add_subcommand("report", "print the bench's records");
  std::string since;
  bool csv = false, json = false;
  report->add_option("--since", since, "only attempts started then or later (YYYY-MM-DD[ HH:MM])");
  auto* csvFlag = report->add_flag("--csv", csv, "as CSV");
  report->add_flag("--json", json, "as JSON")->excludes(csvFlag);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version also arrive as ParseError; app.exit prints them and returns 0, so they end
    // with 0 and real errors with 2.
    c.exitNow = app.exit(e) == 0 ? 0 : 2;
    return c;
  }
  std::string error;
  // An empty or absent --ports is not parsed and leaves c.bench.ports empty.
  if (!ports.empty() && !ParsePortList(ports, c.bench.ports, error)) {
    std::cerr << "vkm310-bench: --ports: " << error << "\n";
    c.exitNow = 2;
    return c;
  }
  c.report = report->parsed();
  // --since is checked even when the report subcommand is not given.
  if (!since.empty() && !ParseSince(since, c.since)) {
    std::cerr << "vkm310-bench: --since: '" << since << "' is no date (YYYY-MM-DD[ HH:MM[:SS]])\n";
    c.exitNow = 2;
    return c;
  }
  // --csv wins over --json here, though excludes already makes CLI11 reject both together.
  c.form = csv ? ReportForm::kCsv : json ? ReportForm::kJson : ReportForm::kTable;
  return c;
}

}  // namespace bench
