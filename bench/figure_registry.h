// The named figures the benchmark program can measure. Each figure lives in a file of its own
// and registers itself there:
//   const bool kRegistered = bench::RegisterFigure("name", &Measure);
#pragma once

#include <vector>

namespace bench {

struct Figure {
  const char* name;
  // Measures the figure; NaN when it cannot be measured on this machine.
  double (*measure)();
};

// Adds a figure; returns true so that a file can register from a static initialiser.
bool RegisterFigure(const char* name, double (*measure)());
// Every registered figure, by name.
std::vector<Figure> Figures();

}  // namespace bench
