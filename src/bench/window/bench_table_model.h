// The bench's rows as a Qt table model: one row per lane (port and device, serial, versions,
// step, progress, elapsed time, outcome), over a BenchModel that lives on the window's thread.
// The outcome carries its colour; the progress column its percent for the bar's delegate.
#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "bench/bench_model.h"

namespace bench::window {

enum Column { kPort, kSerial, kVersions, kStep, kProgress, kElapsed, kOutcome, kColumnCount };

// The outcome's colour: green for done, blue for up to date, red for failed; invalid (the
// view's own) while there is none.
QColor OutcomeColour(Verdict verdict);

class BenchTableModel : public QAbstractTableModel {
 public:
  // `now` is the bench's clock (ms), for the elapsed times of running attempts.
  BenchTableModel(BenchModel& rows, std::function<Ms()> now, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // The elapsed times of the attempts that run have moved on.
  void Tick();

 private:
  void RowChanged(int row);

  BenchModel& m_rows;
  std::function<Ms()> m_now;
  int m_shown = 0;  // rows the view knows of; rows are only ever added
};

}  // namespace bench::window
