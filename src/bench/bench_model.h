// The bench as its views see it: one row per lane and the totals above them, with callbacks
// on every change, so that a view (the terminal table; a window's table model) sits on it
// without knowing the lanes.
#pragma once

#include <functional>
#include <vector>

#include "bench/lane.h"

namespace bench {

struct Totals {
  int running = 0;  // lanes whose loader or recovery is at work on a modem
  int done = 0;     // attempts ended done (or recovered) since the bench started
  int failed = 0;
  int upToDate = 0;
  bool operator==(const Totals&) const = default;
};

class BenchModel {
 public:
  using RowChanged = std::function<void(int row)>;
  using TotalsChanged = std::function<void()>;

  // Adds a row; its index.
  int AddRow(const LaneRow& row);
  // The lane of row `index` shows `row` now. An outcome that appears is counted once.
  void Update(int index, const LaneRow& row);

  const std::vector<LaneRow>& Rows() const { return m_rows; }
  const Totals& Sums() const { return m_totals; }
  void OnRowChanged(RowChanged callback) { m_rowChanged.push_back(std::move(callback)); }
  void OnTotalsChanged(TotalsChanged callback) { m_totalsChanged.push_back(std::move(callback)); }

 private:
  std::vector<LaneRow> m_rows;
  Totals m_totals;
  std::vector<RowChanged> m_rowChanged;
  std::vector<TotalsChanged> m_totalsChanged;
};

}  // namespace bench
