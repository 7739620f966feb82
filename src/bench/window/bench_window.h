// vkm310-bench's window: the totals above a table of the lanes, "Save report..." for the
// record store's attempts as CSV, and a status bar for what the bench and the window say.
// It shows copies of the bench's rows handed to it on its own thread; it never touches a lane.
// Closing is refused while a lane writes a modem; otherwise it asks the bench to stop, as
// SIGTERM would, and the window closes once the bench has ended.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <string>

#include "bench/bench_model.h"

class QLabel;
class QTableView;
class QTimer;

namespace bench::window {

class BenchTableModel;

// A lane that writes a modem: its update or its recovery runs. (A lane that has asked for the
// recovery while its loader still ends counts too: no close can come between the two.)
bool WritesModem(const LaneRow& row);

class BenchWindow : public QMainWindow {
 public:
  struct Hooks {
    std::function<void()> askStop;  // the bench is asked to stop, as SIGTERM would
    std::function<Ms()> now;        // the bench's clock, for the elapsed times
    std::string storeBackupPath;    // "vkm_bkup.tmp" in the state folder: the store beside it
  };
  explicit BenchWindow(Hooks hooks, QWidget* parent = nullptr);
  ~BenchWindow() override;

  // What the bench tells, carried to this window's thread in the order it was told.
  void ShowRow(int index, const LaneRow& row);
  void BenchStopping(const std::string& note);
  void BenchEnded(int status);

  // Writes the record store's attempts as CSV to `path`; false with the reason in the status bar.
  bool SaveReport(const QString& path);

  const BenchModel& Rows() const { return m_rows; }
  BenchTableModel& TableModel() { return *m_model; }
  QTableView& Table() { return *m_table; }
  QString TotalsText() const;
  QString StatusText() const;
  bool StopAsked() const { return m_stopAsked; }
  int ExitStatus() const { return m_status; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowTotals();
  void AskReportPath();

  Hooks m_hooks;
  BenchModel m_rows;
  BenchTableModel* m_model;
  QTableView* m_table;
  QLabel* m_totals;
  QTimer* m_clock;
  bool m_stopAsked = false;
  bool m_closeWhenEnded = false;
  bool m_ended = false;
  int m_status = 0;
};

}  // namespace bench::window
