#include "platform/framework/handler_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/framework/ui_thread.h"

namespace framework {

namespace detail {

namespace {

thread_local bool t_onHandlerThread = false;

// A window operation carried from the handler thread, done when `done` is set.
struct Carried {
  const std::function<void()>* operation;
  bool done = false;
};

class HandlerThread {
 public:
  // Never destroyed: the thread lives as long as the process and only ever waits when idle.
  static HandlerThread& Instance() {
    static HandlerThread* instance = new HandlerThread;
    return *instance;
  }

  // UI thread.
  void Start(HandlerOwner owner, std::function<void()> handler, std::function<void()> ended) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_thread.joinable()) m_thread = std::thread([this] { Loop(); });
    m_owner = owner;
    m_job = std::move(handler);
    m_running = true;
    ++m_generation;
    m_busy = true;
    m_busyOwner = owner;
    m_ended = std::move(ended);
    m_changed.notify_all();
  }

  bool Busy() const { return m_busy; }

  // Handler thread.
  void Carry(const std::function<void()>& operation) {
    Carried carried{&operation};
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_carried.push_back(&carried);
      m_changed.notify_all();  // the UI thread may be waiting at the end of a modal loop
    }
    PostToUiThread([] { HandlerThread::Instance().DoCarried(); });
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return carried.done; });
  }

  // UI thread.
  void DoCarried() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_carried.empty()) DoOne(lock);
  }

  // UI thread.
  void WaitFor(HandlerOwner owner) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_running && m_owner == owner) {
      if (!m_carried.empty()) {
        DoOne(lock);
      } else {
        m_changed.wait(lock);
      }
    }
    while (!m_carried.empty()) DoOne(lock);
    const bool ownEndWaits = m_busy && m_busyOwner == owner && !m_running;
    const std::uint64_t generation = m_generation;
    lock.unlock();
    if (ownEndWaits) TakeEnd(generation);
  }

  // UI thread: the end of handler `generation`, posted by the handler thread once it returned
  // (or taken by WaitFor before the post arrives; the later one finds nothing to do).
  void TakeEnd(std::uint64_t generation) {
    std::function<void()> ended;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_busy || generation != m_generation) return;
      m_busy = false;
      m_busyOwner = nullptr;
      ended = std::move(m_ended);
      m_ended = nullptr;
    }
    if (ended) ended();
  }

 private:
  HandlerThread() = default;

  void DoOne(std::unique_lock<std::mutex>& lock) {
    Carried* carried = m_carried.front();
    m_carried.pop_front();
    lock.unlock();
    (*carried->operation)();
    lock.lock();
    carried->done = true;
    m_changed.notify_all();
  }

  void Loop() {
    t_onHandlerThread = true;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [&] { return static_cast<bool>(m_job); });
      std::function<void()> job = std::move(m_job);
      m_job = nullptr;
      const std::uint64_t generation = m_generation;
      lock.unlock();
      job();
      lock.lock();
      // Posted before the handler counts as returned, so that the backend it wakes (which
      // outlives every dialog's modal loop, and so this handler) is still there.
      PostToUiThread([generation] { HandlerThread::Instance().TakeEnd(generation); });
      m_running = false;
      m_owner = nullptr;
      m_changed.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::thread m_thread;
  std::function<void()> m_job;
  // The handler thread's side: it runs a handler (of m_owner).
  bool m_running = false;
  HandlerOwner m_owner = nullptr;
  std::deque<Carried*> m_carried;
  // The user-interface thread's side: a handler started and its end not yet taken.
  std::uint64_t m_generation = 0;
  std::atomic<bool> m_busy{false};
  HandlerOwner m_busyOwner = nullptr;
  std::function<void()> m_ended;
};

}  // namespace

void StartHandler(HandlerOwner owner, std::function<void()> handler, std::function<void()> ended) {
  HandlerThread::Instance().Start(owner, std::move(handler), std::move(ended));
}

void WaitForHandlersOf(HandlerOwner owner) {
  HandlerThread::Instance().WaitFor(owner);
}

}  // namespace detail

void CallOnUiThread(const std::function<void()>& operation) {
  if (detail::t_onHandlerThread) {
    detail::HandlerThread::Instance().Carry(operation);
  } else {
    operation();
  }
}

bool OnHandlerThread() {
  return detail::t_onHandlerThread;
}

bool HandlerBusy() {
  return detail::HandlerThread::Instance().Busy();
}

}  // namespace framework
