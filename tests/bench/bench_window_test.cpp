// vkm310-bench's window on Qt's offscreen platform: the rows and totals follow the rows the
// bench hands it, the outcome's colour, the progress column and its bar, the elapsed time, the
// close refused while a lane writes a modem and taken (the bench asked to stop) when none does,
// the CSV report saved, the disclaimer's answers, and the bench's loop on its own thread whose
// rows reach the window and which the window's close stops.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/report.h"
#include "bench/window/bench_table_model.h"
#include "bench/window/bench_thread.h"
#include "bench/window/bench_window.h"
#include "bench/window/disclaimer_box.h"
#include "bench/window/progress_delegate.h"
#include "ops/bench_attempts.h"
#include "platform/data_files.h"

namespace {

using bench::LaneRow;
using bench::Ms;
using bench::Phase;
using bench::Verdict;
using bench::window::BenchWindow;
using bench::window::Column;

LaneRow Row(int port, Phase phase, Verdict verdict = Verdict::kNone, const char* outcome = "") {
  LaneRow row;
  row.port = port;
  row.device = "/dev/ttyUSB" + std::to_string(port);
  row.present = true;
  row.phase = phase;
  row.outcome = {verdict, outcome};
  return row;
}

class BenchWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // As the program does: the bench's signals are held before Qt starts any thread.
    bench::HoldBenchSignals();
    char dir[] = "/tmp/vkm310-bench-window-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    s_dir = new std::string(dir);
    setenv("XDG_STATE_HOME", (*s_dir + "/state").c_str(), 1);
    static int argc = 1;
    static char name[] = "bench_window_test";
    static char* argv[] = {name, nullptr};
    s_app = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete s_app;
    (void)!std::system(("rm -rf '" + *s_dir + "'").c_str());
    delete s_dir;
  }

  BenchWindowTest() {
    BenchWindow::Hooks hooks;
    hooks.askStop = [this] { ++m_stopsAsked; };
    hooks.now = [this] { return m_now; };
    hooks.storeBackupPath = platform::StateFilePath("vkm_bkup.tmp");
    m_window = std::make_unique<BenchWindow>(std::move(hooks));
    m_window->show();
  }

  std::string Cell(int row, int column, int role = Qt::DisplayRole) {
    bench::window::BenchTableModel& model = m_window->TableModel();
    return model.data(model.index(row, column), role).toString().toStdString();
  }
  QVariant Value(int row, int column, int role = Qt::DisplayRole) {
    bench::window::BenchTableModel& model = m_window->TableModel();
    return model.data(model.index(row, column), role);
  }

  static QApplication* s_app;
  static std::string* s_dir;
  Ms m_now = 0;
  int m_stopsAsked = 0;
  std::unique_ptr<BenchWindow> m_window;
};
QApplication* BenchWindowTest::s_app = nullptr;
std::string* BenchWindowTest::s_dir = nullptr;

// One lane's attempt from idle to done beside a lane that finds its modem up to date: each
// step's table and totals, as the view shows them.
TEST_F(BenchWindowTest, RowsAndTotalsFollowTheRowsHandedIn) {
  struct Step {
    int index;
    LaneRow row;
    int rows;
    const char* totals;
    const char* outcome;  // row `index`'s outcome column
  };
  LaneRow found = Row(3, Phase::kFound);
  found.serial = "910A2DEC890";
  found.versionBefore = "TQZ0.2.9";
  found.step = "Searching ...";
  found.started = 1000;
  LaneRow updating = found;
  updating.phase = Phase::kUpdating;
  updating.step = "Downloading ...";
  updating.progress = 40;
  LaneRow done = updating;
  done.phase = Phase::kDone;
  done.versionAfter = "TQZ0.3.7";
  done.step = "Download OK!!!";
  done.progress = 100;
  done.ended = 600000;
  done.outcome = {Verdict::kDone, "done"};
  LaneRow current = Row(5, Phase::kUpToDate, Verdict::kUpToDate, "up to date");
  current.started = 2000;
  current.ended = 9000;
  const std::vector<Step> steps = {
      {0, Row(3, Phase::kIdle), 1, "running 0, done 0, failed 0, up to date 0", "idle"},
      {1, Row(5, Phase::kIdle), 2, "running 0, done 0, failed 0, up to date 0", "idle"},
      {0, found, 2, "running 1, done 0, failed 0, up to date 0", "found"},
      {0, updating, 2, "running 1, done 0, failed 0, up to date 0", "updating"},
      {1, current, 2, "running 1, done 0, failed 0, up to date 1", "up to date"},
      {0, done, 2, "running 0, done 1, failed 0, up to date 1", "done"},
  };
  for (const Step& s : steps) {
    m_window->ShowRow(s.index, s.row);
    SCOPED_TRACE(s.outcome);
    EXPECT_EQ(m_window->Table().model()->rowCount(), s.rows);
    EXPECT_EQ(m_window->TotalsText().toStdString(), s.totals);
    EXPECT_EQ(Cell(s.index, bench::window::kOutcome), s.outcome);
  }
  EXPECT_EQ(Cell(0, bench::window::kPort), "COM3  /dev/ttyUSB3");
  EXPECT_EQ(Cell(0, bench::window::kSerial), "910A2DEC890");
  EXPECT_EQ(Cell(0, bench::window::kVersions), "TQZ0.2.9 -> TQZ0.3.7");
  EXPECT_EQ(Cell(0, bench::window::kStep), "Download OK!!!");
  EXPECT_EQ(Cell(0, bench::window::kElapsed), "9:59");
  EXPECT_EQ(Cell(1, bench::window::kVersions), "");
  // A row handed in again unchanged counts nothing twice.
  m_window->ShowRow(0, done);
  EXPECT_EQ(m_window->TotalsText().toStdString(), "running 0, done 1, failed 0, up to date 1");
}

// Green for done, blue for up to date, red for failed, the view's own colour while nothing has
// ended; and the colour follows the outcome, not the phase.
TEST_F(BenchWindowTest, OutcomeInItsColour) {
  const std::vector<std::pair<LaneRow, const char*>> cases = {
      {Row(1, Phase::kWaitUnplug, Verdict::kDone, "done"), "green"},
      {Row(2, Phase::kWaitUnplug, Verdict::kDone, "recovered"), "green"},
      {Row(3, Phase::kUpToDate, Verdict::kUpToDate, "up to date"), "blue"},
      {Row(4, Phase::kWaitUnplug, Verdict::kFailed, "failed at NV Restore"), "red"},
      {Row(5, Phase::kIdle, Verdict::kFailed, "no modem"), "red"},
      {Row(6, Phase::kUpdating), "none"},
      {Row(7, Phase::kIdle), "none"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    m_window->ShowRow(static_cast<int>(i), cases[i].first);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string expected = cases[i].second;
    const QVariant colour = Value(static_cast<int>(i), bench::window::kOutcome, Qt::ForegroundRole);
    SCOPED_TRACE(cases[i].first.outcome.text + " on COM" + std::to_string(cases[i].first.port));
    if (expected == "none") {
      EXPECT_FALSE(colour.isValid());
      continue;
    }
    ASSERT_TRUE(colour.canConvert<QColor>());
    const QColor c = colour.value<QColor>();
    const int strongest = std::max({c.red(), c.green(), c.blue()});
    const std::string shown = strongest == c.red()     ? "red"
                              : strongest == c.green() ? "green"
                                                       : "blue";
    EXPECT_EQ(shown, expected);
    // Only the outcome is coloured.
    EXPECT_FALSE(Value(static_cast<int>(i), bench::window::kStep, Qt::ForegroundRole).isValid());
  }
}

// The progress column holds the percent (none while the child shows none; a child's figure past
// the end is the full bar) and is drawn as a bar by its delegate.
TEST_F(BenchWindowTest, ProgressColumnIsABar) {
  const std::vector<std::pair<int, QVariant>> cases = {
      {-1, QVariant()}, {0, 0}, {37, 37}, {100, 100}, {250, 100}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    LaneRow row = Row(static_cast<int>(i) + 1, Phase::kUpdating);
    row.progress = cases[i].first;
    m_window->ShowRow(static_cast<int>(i), row);
    EXPECT_EQ(Value(static_cast<int>(i), bench::window::kProgress), cases[i].second)
        << "progress " << cases[i].first;
  }
  auto* delegate = dynamic_cast<bench::window::ProgressDelegate*>(
      m_window->Table().itemDelegateForColumn(bench::window::kProgress));
  ASSERT_NE(delegate, nullptr);
  // Drawn: the empty cell, an empty bar and a full bar are three different pictures.
  auto draw = [&](int row) {
    QImage image(200, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.widget = &m_window->Table();
    option.palette = m_window->Table().palette();
    option.fontMetrics = m_window->Table().fontMetrics();
    delegate->paint(&painter, option, m_window->TableModel().index(row, bench::window::kProgress));
    return image;
  };
  const QImage none = draw(0), empty = draw(1), full = draw(3);
  EXPECT_NE(none, empty);
  EXPECT_NE(empty, full);
  EXPECT_EQ(full, draw(4));
}

// The elapsed time of a running attempt moves with the clock; an ended one stays.
TEST_F(BenchWindowTest, ElapsedTimeMovesWhileTheAttemptRuns) {
  LaneRow row = Row(2, Phase::kUpdating);
  row.started = 10'000;
  m_now = 10'000;
  m_window->ShowRow(0, row);
  EXPECT_EQ(Cell(0, bench::window::kElapsed), "0:00");
  m_now = 10'000 + 65'500;
  EXPECT_EQ(Cell(0, bench::window::kElapsed), "1:05");
  row.phase = Phase::kDone;
  row.ended = 10'000 + 70'000;
  m_window->ShowRow(0, row);
  m_now = 10'000 + 600'000;
  EXPECT_EQ(Cell(0, bench::window::kElapsed), "1:10");
  // No attempt yet: no time.
  m_window->ShowRow(1, Row(4, Phase::kIdle));
  EXPECT_EQ(Cell(1, bench::window::kElapsed), "");
}

// Closing is refused while any lane writes a modem (its update or its recovery runs); otherwise
// the bench is asked to stop, once, and the window closes when the bench has ended.
TEST_F(BenchWindowTest, CloseRefusedWhileALaneWritesTakenWhenNoneDoes) {
  struct Case {
    Phase phase;
    bool refused;
  };
  const std::vector<Case> cases = {
      {Phase::kUpdating, true}, {Phase::kRecovering, true},  {Phase::kIdle, false},
      {Phase::kFound, false},   {Phase::kUpToDate, false},   {Phase::kDone, false},
      {Phase::kFailed, false},  {Phase::kWaitUnplug, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bench::PhaseName(c.phase));
    m_stopsAsked = 0;
    BenchWindow::Hooks hooks;
    hooks.askStop = [this] { ++m_stopsAsked; };
    hooks.now = [this] { return m_now; };
    BenchWindow window(std::move(hooks));
    window.show();
    window.ShowRow(0, Row(1, Phase::kIdle));
    window.ShowRow(1, Row(7, c.phase));
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    if (c.refused) {
      EXPECT_EQ(m_stopsAsked, 0);
      EXPECT_TRUE(window.StatusText().contains("Not closed")) << window.StatusText().toStdString();
      EXPECT_TRUE(window.StatusText().contains("COM7")) << window.StatusText().toStdString();
      EXPECT_FALSE(window.StatusText().contains("COM1")) << window.StatusText().toStdString();
      // The lane's update ends: the next close is taken.
      window.ShowRow(1, Row(7, Phase::kDone, Verdict::kDone, "done"));
      EXPECT_FALSE(window.close());
    }
    EXPECT_EQ(m_stopsAsked, 1);
    EXPECT_TRUE(window.StopAsked());
    // Asked once: another close waits for the same stop.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(m_stopsAsked, 1);
    window.BenchEnded(0);
    EXPECT_FALSE(window.isVisible());
  }
}

// A signal stops the bench: the window shows why and closes once the bench has ended. A bench
// that ends by itself (--once) leaves the window open to be read, and then closes at once.
TEST_F(BenchWindowTest, BenchEndedBySignalClosesTheWindowEndedByItselfStays) {
  m_window->ShowRow(0, Row(1, Phase::kUpdating));
  m_window->BenchStopping(
      "SIGTERM received: the bench ends once the running updates have finished");
  EXPECT_TRUE(m_window->StatusText().startsWith("SIGTERM received"));
  EXPECT_TRUE(m_window->isVisible());
  m_window->BenchEnded(0);
  EXPECT_FALSE(m_window->isVisible());
  EXPECT_EQ(m_stopsAsked, 0);

  BenchWindow::Hooks hooks;
  hooks.askStop = [this] { ++m_stopsAsked; };
  hooks.now = [this] { return m_now; };
  BenchWindow once(std::move(hooks));
  once.show();
  once.BenchEnded(1);
  EXPECT_TRUE(once.isVisible());
  EXPECT_TRUE(once.StatusText().contains("exit status 1")) << once.StatusText().toStdString();
  EXPECT_EQ(once.ExitStatus(), 1);
  EXPECT_TRUE(once.close());
  EXPECT_EQ(m_stopsAsked, 0);
}

// "Save report..." writes the record store's attempts as the CSV `vkm310-bench report --csv`
// prints; a file that cannot be written says so and leaves nothing behind.
TEST_F(BenchWindowTest, ReportSavedAsCsv) {
  const std::string backup = platform::StateFilePath("vkm_bkup.tmp");
  ASSERT_FALSE(backup.empty()) << platform::StateFolderProblem();
  {
    nvrecord::Store store;
    ASSERT_TRUE(store.Open(backup));
    for (int port : {3, 4}) {
      nvrecord::Attempt a;
      a.port = port;
      a.serial = "=SUM(A" + std::to_string(port) + ")";
      a.started = 1'800'000'000 + port;
      a.ended = a.started + 600;
      a.outcome = port == 3 ? "done" : "failed at Download";
      a.program = "vkm310-bench 1.0.0.1";
      ASSERT_TRUE(nvrecord::InsertAttempt(store, a));
    }
  }
  nvrecord::Store store;
  std::vector<nvrecord::Attempt> attempts;
  ASSERT_TRUE(store.Open(backup) && nvrecord::Attempts(store, attempts));
  std::ostringstream expected;
  bench::PrintReport(expected, attempts, 0, bench::ReportForm::kCsv);

  const std::string path = *s_dir + "/report.csv";
  ASSERT_TRUE(m_window->SaveReport(QString::fromStdString(path)))
      << m_window->StatusText().toStdString();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream saved;
  saved << in.rdbuf();
  EXPECT_EQ(saved.str(), expected.str());
  EXPECT_NE(saved.str().find("'=SUM(A3)"), std::string::npos) << saved.str();
  EXPECT_NE(saved.str().find("failed at Download"), std::string::npos) << saved.str();
  EXPECT_TRUE(m_window->StatusText().contains("report.csv"));

  const std::string nowhere = *s_dir + "/no such folder/report.csv";
  EXPECT_FALSE(m_window->SaveReport(QString::fromStdString(nowhere)));
  EXPECT_TRUE(m_window->StatusText().startsWith("The report was not saved"));
  EXPECT_NE(access((*s_dir + "/no such folder").c_str(), F_OK), 0);
}

// The disclaimer holds the loader's notice, and only Accept accepts it: Cancel, Escape, Enter
// (Cancel is the default) and the close button refuse it.
TEST_F(BenchWindowTest, DisclaimerAcceptedOnlyByAccept) {
  struct Case {
    const char* name;
    std::function<void(QMessageBox&)> act;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"Accept", [](QMessageBox& b) { b.findChild<QAbstractButton*>("accept")->click(); }, true},
      {"Cancel", [](QMessageBox& b) { b.findChild<QAbstractButton*>("cancel")->click(); }, false},
      {"Escape", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Escape); }, false},
      {"Enter", [](QMessageBox& b) { QTest::keyClick(&b, Qt::Key_Return); }, false},
      {"close", [](QMessageBox& b) { b.close(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QMessageBox> box = bench::window::MakeDisclaimer();
    EXPECT_TRUE(box->text().contains("1. The maker is not responsible"));
    EXPECT_TRUE(box->text().contains("2. Pass this program on to others"));
    box->show();
    c.act(*box);
    EXPECT_EQ(bench::window::Accepted(*box), c.accepted);
  }
}

// The bench's own loop on its thread: its rows (two listed ports without a device) reach the
// window as copies, and the window's close stops the idle bench, which then ends the window.
TEST_F(BenchWindowTest, BenchOnItsThreadShowsItsRowsAndStopsOnClose) {
  const std::string com = *s_dir + "/com";
  ASSERT_EQ(mkdir(com.c_str(), 0700), 0);
  setenv("VKM310_COMDIR", com.c_str(), 1);
  bench::BenchOptions options;
  options.ports = {2, 6};
  options.loader = "/nonexistent/vkm310-loader";
  bench::window::BenchThread thread(options);
  BenchWindow::Hooks hooks;
  hooks.askStop = [&thread] { thread.AskStop(); };
  hooks.now = [] { return Ms{0}; };
  BenchWindow window(std::move(hooks));
  window.show();
  ASSERT_TRUE(thread.Start(window));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.Rows().Rows().size() == 2; }, 10000));
  ASSERT_EQ(window.Table().model()->rowCount(), 2);
  EXPECT_TRUE(
      window.TableModel().data(window.TableModel().index(1, 0)).toString().startsWith("COM6"));
  EXPECT_FALSE(window.close());
  const bool closed = QTest::qWaitFor([&] { return !window.isVisible(); }, 10000);
  EXPECT_TRUE(closed) << "the bench did not stop on the window's request";
  // A bench that missed the request still takes SIGTERM (this program holds it for the bench),
  // so the test ends either way.
  if (!closed) kill(getpid(), SIGTERM);
  EXPECT_EQ(thread.Finish(), 0);
  unsetenv("VKM310_COMDIR");
}

}  // namespace
