#include "figure_registry.h"

#include <algorithm>
#include <cstring>

namespace bench {
namespace {

// Built on first use, so that registrations from any file's static initialisers find it.
std::vector<Figure>& Registry() {
  static std::vector<Figure> figures;
  return figures;
}

}  // namespace

bool RegisterFigure(const char* name, double (*measure)()) {
  Registry().push_back({name, measure});
  return true;
}

std::vector<Figure> Figures() {
  std::vector<Figure> figures = Registry();
  std::sort(figures.begin(), figures.end(),
            [](const Figure& a, const Figure& b) { return std::strcmp(a.name, b.name) < 0; });
  return figures;
}

}  // namespace bench
