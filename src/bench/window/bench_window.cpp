/*
 * The window's side of the bench. It keeps its own BenchModel, filled with the copies of rows that
 * the bench thread posts through ShowRow, and shows them through BenchTableModel and the totals
 * label. Closing is tied to the bench's end. A close first asks the bench to stop through the
 * askStop hook, BenchStopping and BenchEnded record how the bench stands, and the window accepts a
 * close only once BenchEnded has run.
 */
#include "bench/window/bench_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "bench/terminal_table.h"
#include "bench/window/bench_table_model.h"
#include "bench/window/progress_delegate.h"
#include "bench/window/report_file.h"

namespace bench::window {

bool WritesModem(const LaneRow& row) {
  return row.phase == Phase::kUpdating || row.phase == Phase::kRecovering;
}

BenchWindow::BenchWindow(Hooks hooks, QWidget* parent)
    : QMainWindow(parent), m_hooks(std::move(hooks)) {
  setWindowTitle(QStringLiteral("VKM-310 Bench"));
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  m_totals = new QLabel(central);
  m_totals->setObjectName(QStringLiteral("totals"));
  layout->addWidget(m_totals);

  m_model = new BenchTableModel(m_rows, m_hooks.now, this);
  m_table = new QTableView(central);
  m_table->setObjectName(QStringLiteral("lanes"));
  m_table->setModel(m_model);
  // The progress column is painted as a bar by its delegate, from the bare percent that data
  // returns.
  m_table->setItemDelegateForColumn(kProgress, new ProgressDelegate(m_table));
  m_table->setSelectionMode(QAbstractItemView::NoSelection);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->verticalHeader()->hide();
  m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The step column takes the width left over, while the progress column is fixed at 120 pixels.
  m_table->horizontalHeader()->setSectionResizeMode(kStep, QHeaderView::Stretch);
  m_table->horizontalHeader()->setMinimumSectionSize(60);
  m_table->setColumnWidth(kProgress, 120);
  m_table->horizontalHeader()->setSectionResizeMode(kProgress, QHeaderView::Fixed);
  layout->addWidget(m_table);
  setCentralWidget(central);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* save = file->addAction(QStringLiteral("&Save report..."));
  save->setObjectName(QStringLiteral("saveReport"));
  connect(save, &QAction::triggered, this, [this] { AskReportPath(); });
  QAction* quit = file->addAction(QStringLiteral("&Close"));
  connect(quit, &QAction::triggered, this, [this] { close(); });

  // The running attempts' elapsed times move on every second.
  m_clock = new QTimer(this);
  // Each tick asks the model to signal the elapsed cells of running rows.
  connect(m_clock, &QTimer::timeout, this, [this] { m_model->Tick(); });
  m_clock->start(1000);

  // Registered before the first ShowTotals, so every later change of the sums reaches the label.
  m_rows.OnTotalsChanged([this] { ShowTotals(); });
  ShowTotals();
  statusBar()->showMessage(QStringLiteral("Serving the bench's ports"));
  resize(1000, 420);
}

// The table model reads m_rows, which goes before the window's child objects do: the view and
// the model go first.
BenchWindow::~BenchWindow() {
  m_table->setModel(nullptr);
  delete m_model;
}

// Rows arrive in the order told: an index equal to the row count appends, a smaller one replaces,
// and any other index is dropped.
void BenchWindow::ShowRow(int index, const LaneRow& row) {
  const int rows = static_cast<int>(m_rows.Rows().size());
  if (index == rows) {
    m_rows.AddRow(row);
  } else if (index >= 0 && index < rows) {
    m_rows.Update(index, row);
  }
}

void BenchWindow::BenchStopping(const std::string& note) {
  // Once the bench has said it stops, its end closes the window.
  m_closeWhenEnded = true;
  statusBar()->showMessage(QString::fromStdString(note));
}

void BenchWindow::BenchEnded(int status) {
  m_ended = true;
  m_status = status;
  // With the bench over, the elapsed times are no longer refreshed.
  m_clock->stop();
  if (m_closeWhenEnded) {
    close();
    return;
  }
  // Ended by itself (--once, or a record store it could not open): the table stays to be read.
  statusBar()->showMessage(
      QStringLiteral("The bench has ended (exit status %1): close the window").arg(status));
}

bool BenchWindow::SaveReport(const QString& path) {
  std::string error;
  // The report is read from the record store found through its backup path, not from the rows on
  // screen.
  if (!SaveCsvReport(m_hooks.storeBackupPath, path.toStdString(), error)) {
    statusBar()->showMessage(QStringLiteral("The report was not saved: ") +
                             QString::fromStdString(error));
    return false;
  }
  statusBar()->showMessage(QStringLiteral("Report saved to ") + path);
  return true;
}

void BenchWindow::AskReportPath() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Save report"), QStringLiteral("vkm310-bench-report.csv"),
      QStringLiteral("CSV files (*.csv);;All files (*)"));
  // A cancelled dialog returns an empty path, and nothing is saved.
  if (!path.isEmpty()) SaveReport(path);
}

QString BenchWindow::TotalsText() const {
  return m_totals->text();
}

QString BenchWindow::StatusText() const {
  return statusBar()->currentMessage();
}

void BenchWindow::ShowTotals() {
  m_totals->setText(QString::fromStdString(TerminalTable::TotalsText(m_rows.Sums())));
}

void BenchWindow::closeEvent(QCloseEvent* event) {
  if (m_ended) {
    event->accept();
    return;
  }
  // The window closes when the bench has ended, never before: its children are ours to wait for.
  event->ignore();
  // Lists, comma-separated, every port whose lane writes a modem, such as "COM3, COM7".
  QString writing;
  for (const LaneRow& row : m_rows.Rows())
    if (WritesModem(row))
      writing += (writing.isEmpty() ? "" : ", ") + QStringLiteral("COM%1").arg(row.port);
  if (!writing.isEmpty()) {
    statusBar()->showMessage(QStringLiteral("Not closed: a modem is being written (") + writing +
                             QStringLiteral("); close again once its update has finished"));
    return;
  }
  // A further close while the stop is under way changes nothing, so askStop is called at most
  // once.
  if (m_stopAsked) return;
  m_stopAsked = true;
  m_closeWhenEnded = true;
  statusBar()->showMessage(QStringLiteral("Closing: the bench ends its idle lanes"));
  // The hook is optional; without it the window waits for the bench to end by itself.
  if (m_hooks.askStop) m_hooks.askStop();
}

}  // namespace bench::window
