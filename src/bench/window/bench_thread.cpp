/*
 * Runs RunBench on its own thread and passes its changes to a BenchWindow. Start sets the
 * BenchView callbacks, which post copies of rows and the stopping and end notes to the window's
 * thread as queued calls. AskStop writes to an eventfd that the bench polls, and Finish asks the
 * bench to stop and joins its thread.
 */
#include "bench/window/bench_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QMetaObject>
#include <cstdint>
#include <cstdio>

#include "bench/window/bench_window.h"

namespace bench::window {

BenchThread::BenchThread(BenchOptions options) : m_options(std::move(options)) {
  // Non-blocking, so a write never waits; on failure the value stays below zero and Start refuses
  // to run.
  m_stopRequests = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

BenchThread::~BenchThread() {
  Finish();
  if (m_stopRequests >= 0) close(m_stopRequests);
}

int BenchThread::Finish() {
  if (m_thread.joinable()) {
    AskStop();
    m_thread.join();
  }
  return m_status;
}

bool BenchThread::Start(BenchWindow& window) {
  if (m_stopRequests < 0) return false;
  BenchWindow* shown = &window;
  m_view.stopRequests = m_stopRequests;
  // The row is copied into the queued call, so the window reads its own copy whenever its thread
  // runs the call.
  m_view.rowChanged = [shown](int index, const LaneRow& row) {
    QMetaObject::invokeMethod(
        shown, [shown, index, copy = row] { shown->ShowRow(index, copy); }, Qt::QueuedConnection);
  };
  m_view.stopping = [shown](const std::string& note) {
    QMetaObject::invokeMethod(
        shown, [shown, note] { shown->BenchStopping(note); }, Qt::QueuedConnection);
  };
  m_thread = std::thread([this, shown] {
    const int status = RunBench(m_options, stdout, &m_view);
    // Stored before the end is posted; Finish returns it after the join.
    m_status = status;
    QMetaObject::invokeMethod(
        shown, [shown, status] { shown->BenchEnded(status); }, Qt::QueuedConnection);
  });
  return true;
}

void BenchThread::AskStop() {
  // An eventfd write adds to its counter, and any nonzero count wakes the poll, so repeated asks
  // merge into one.
  const std::uint64_t one = 1;
  (void)!write(m_stopRequests, &one, sizeof one);
}

}  // namespace bench::window
