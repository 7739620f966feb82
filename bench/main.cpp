// vkm310-figures [NAME...]: measures the named figures (all of them without a name) and prints
// one "name: value" line each. An unknown name is an error (exit 2) before anything is
// measured; a figure that cannot be measured prints "nan" and makes the exit status 1.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "figure_registry.h"
#include "platform/linux/broken_pipe.h"

int main(int argc, char** argv) {
  // Piped into head, a figure's line that cannot be written is lost; the runs go on to their end.
  platform::linux_backend::IgnoreBrokenPipes();
  const std::vector<bench::Figure> all = bench::Figures();
  std::vector<bench::Figure> chosen;
  if (argc < 2) chosen = all;
  for (int i = 1; i < argc; ++i) {
    const bench::Figure* found = nullptr;
    for (const bench::Figure& figure : all) {
      if (std::strcmp(figure.name, argv[i]) == 0) found = &figure;
    }
    if (found == nullptr) {
      std::fprintf(stderr, "vkm310-figures: unknown figure '%s'; the figures are:\n", argv[i]);
      for (const bench::Figure& figure : all) std::fprintf(stderr, "  %s\n", figure.name);
      return 2;
    }
    chosen.push_back(*found);
  }

  int status = 0;
  for (const bench::Figure& figure : chosen) {
    const double value = figure.measure();
    if (std::isnan(value)) status = 1;
    std::printf("%s: %.6g\n", figure.name, value);
    std::fflush(stdout);
  }
  return status;
}
