/*
 * Exposes the BenchModel's lanes to a Qt view. Row changes from the model arrive through
 * RowChanged, which either grows the view's row count or signals that a row changed. data renders
 * each cell per role, and the progress column gives a bare number for its delegate. Tick signals
 * the elapsed cells of running rows so the view fetches their new times. m_shown bounds every row
 * index the view can ask for.
 */
#include "bench/window/bench_table_model.h"

#include <QColor>
#include <QFont>
#include <algorithm>

namespace bench::window {
namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// Minutes and zero-padded seconds, so 65000 ms gives "1:05"; a negative span shows as 0:00.
QString Clock(Ms ms) {
  if (ms < 0) ms = 0;
  const long long s = ms / 1000;
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The display text per column; the progress column never reaches here, because data answers it
// itself.
QString Display(const LaneRow& row, int column, Ms now) {
  switch (column) {
    case kPort:
      return QStringLiteral("COM%1").arg(row.port) +
             (row.device.empty() ? QString() : QStringLiteral("  ") + Text(row.device));
    case kSerial:
      return Text(row.serial);
    case kVersions:
      if (row.versionBefore.empty() && row.versionAfter.empty()) return QString();
      return Text(row.versionBefore) + QStringLiteral(" -> ") + Text(row.versionAfter);
    case kStep:
      return Text(row.step);
    case kElapsed:
      return row.started == 0 ? QString() : Clock((row.ended != 0 ? row.ended : now) - row.started);
    case kOutcome:
      // Until the attempt has an outcome text, the phase's name shows instead.
      return Text(row.outcome.text.empty() ? PhaseName(row.phase) : row.outcome.text);
    default:
      return QString();
  }
}

}  // namespace

// No verdict gives an invalid QColor, so data returns nothing and the view keeps its own colour.
QColor OutcomeColour(Verdict verdict) {
  switch (verdict) {
    case Verdict::kDone:
      return QColor(0x1b, 0x7f, 0x2a);
    case Verdict::kUpToDate:
      return QColor(0x1f, 0x5f, 0xbf);
    case Verdict::kFailed:
      return QColor(0xc0, 0x15, 0x1b);
    case Verdict::kNone:
      break;
  }
  return QColor();
}

BenchTableModel::BenchTableModel(BenchModel& rows, std::function<Ms()> now, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_now(std::move(now)) {
  // An empty clock reads 0, so a running row's elapsed time becomes negative, which Clock shows as
  // 0:00.
  if (!m_now) m_now = [] { return Ms{0}; };
  // Rows the model already holds count as shown from the start.
  m_shown = static_cast<int>(m_rows.Rows().size());
  m_rows.OnRowChanged([this](int row) { RowChanged(row); });
}

void BenchTableModel::RowChanged(int row) {
  // BenchModel tells of a row once it holds it; the view learns of it between the begin and
  // the end of its insertion, through m_shown.
  if (row >= m_shown) {
    // A jump past the next row inserts every row up to it at once, so m_shown stays a count of
    // consecutive rows.
    beginInsertRows(QModelIndex(), m_shown, row);
    m_shown = row + 1;
    endInsertRows();
    return;
  }
  // An existing row is refreshed across all its columns.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

int BenchTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_shown;
}

int BenchTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant BenchTableModel::data(const QModelIndex& index, int role) const {
  // Rows past m_shown are not yet inserted in the view and get nothing.
  if (!index.isValid() || index.row() >= m_shown) return QVariant();
  const LaneRow& row = m_rows.Rows()[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  if (column == kProgress) {
    // The percent for the bar; nothing while the lane's child shows none.
    if (role == Qt::DisplayRole && row.progress >= 0) return std::min(row.progress, 100);
    return QVariant();
  }
  switch (role) {
    case Qt::DisplayRole:
      return Display(row, column, m_now());
    case Qt::ToolTipRole:
      // The port and step columns also carry their text as a tooltip; the other columns give none.
      return column == kPort || column == kStep ? Display(row, column, m_now()) : QVariant();
    case Qt::ForegroundRole:
      if (column == kOutcome && OutcomeColour(row.outcome.verdict).isValid())
        return OutcomeColour(row.outcome.verdict);
      return QVariant();
    case Qt::FontRole:
      // Bold whenever a verdict exists, while the colour is set only where OutcomeColour gives a
      // valid one.
      if (column == kOutcome && row.outcome.verdict != Verdict::kNone) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return QVariant();
    default:
      return QVariant();
  }
}

QVariant BenchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case kPort:
      return QStringLiteral("Port");
    case kSerial:
      return QStringLiteral("Serial");
    case kVersions:
      return QStringLiteral("From -> to");
    case kStep:
      return QStringLiteral("Step");
    case kProgress:
      return QStringLiteral("Progress");
    case kElapsed:
      return QStringLiteral("Time");
    case kOutcome:
      return QStringLiteral("Outcome");
    default:
      return QVariant();
  }
}

void BenchTableModel::Tick() {
  for (int row = 0; row < m_shown; ++row) {
    const LaneRow& r = m_rows.Rows()[static_cast<std::size_t>(row)];
    // Only rows that have started but not ended: an ended row's time no longer changes.
    if (r.started != 0 && r.ended == 0)
      emit dataChanged(index(row, kElapsed), index(row, kElapsed));
  }
}

}  // namespace bench::window
