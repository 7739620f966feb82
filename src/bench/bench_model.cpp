/*
 * Keeps the lane rows and their running totals. Each change to a row calls the row callbacks, and
 * the totals callbacks follow only when a sum actually moved.
 */
#include "bench/bench_model.h"

namespace bench {
namespace {

// The phases counted in Totals::running.
bool Running(const LaneRow& row) {
  return row.phase == Phase::kFound || row.phase == Phase::kUpdating ||
         row.phase == Phase::kRecovering;
}

}  // namespace

int BenchModel::AddRow(const LaneRow& row) {
  m_rows.push_back(row);
  const int index = static_cast<int>(m_rows.size()) - 1;
  for (const auto& callback : m_rowChanged) callback(index);
  return index;
}

void BenchModel::Update(int index, const LaneRow& row) {
  // A bad index, or a row equal to the stored one, changes nothing and calls no callback.
  if (index < 0 || index >= static_cast<int>(m_rows.size()) || m_rows[index] == row) return;
  const LaneRow before = m_rows[index];
  m_rows[index] = row;
  const Totals old = m_totals;
  // Running moves by the difference: found to updating adds 0, found to idle subtracts 1.
  m_totals.running += (Running(row) ? 1 : 0) - (Running(before) ? 1 : 0);
  // A new outcome: one that was not there, or a later attempt's (another end time).
  const bool newOutcome = row.outcome.verdict != Verdict::kNone &&
                          (before.outcome.verdict == Verdict::kNone || before.ended != row.ended);
  // Only these three verdicts are counted; any other verdict leaves the sums alone.
  if (newOutcome) {
    if (row.outcome.verdict == Verdict::kDone) ++m_totals.done;
    if (row.outcome.verdict == Verdict::kFailed) ++m_totals.failed;
    if (row.outcome.verdict == Verdict::kUpToDate) ++m_totals.upToDate;
  }
  for (const auto& callback : m_rowChanged) callback(index);
  // The totals callbacks run after the row callbacks, and only when a sum moved.
  if (!(old == m_totals))
    for (const auto& callback : m_totalsChanged) callback();
}

}  // namespace bench
