#include "platform/framework/handler_thread.h"

#include <atomic>
#include <condition_variable>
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

  void Start(WindowBackend& backend, HandlerOwner owner, std::function<void()> handler) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_thread.joinable()) m_thread = std::thread([this] { Loop(); });
    m_backend = &backend;
    m_owner = owner;
    m_job = std::move(handler);
    m_running = true;
    m_changed.notify_all();
  }

  bool Running() const { return m_running; }

  // Handler thread.
  void Carry(const std::function<void()>& operation) {
    Carried carried{&operation};
    WindowBackend* backend;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_carried.push_back(&carried);
      backend = m_backend;
      m_changed.notify_all();  // the UI thread may be waiting at the end of a modal loop
    }
    backend->PostToUiThread([] { HandlerThread::Instance().DoCarried(); });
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
      lock.unlock();
      job();
      lock.lock();
      m_running = false;
      m_owner = nullptr;
      m_changed.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::thread m_thread;
  WindowBackend* m_backend = nullptr;
  std::function<void()> m_job;
  std::atomic<bool> m_running{false};
  HandlerOwner m_owner = nullptr;
  std::deque<Carried*> m_carried;
};

// Handlers running inline (headless backend), counted on the user-interface thread.
std::atomic<int> g_inlineHandlers{0};

}  // namespace

void StartHandler(WindowBackend& backend, HandlerOwner owner,
                  const std::function<void()>& handler) {
  if (backend.HandlersOnWorker()) {
    HandlerThread::Instance().Start(backend, owner, handler);
    return;
  }
  ++g_inlineHandlers;
  handler();
  --g_inlineHandlers;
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

bool HandlerRunning() {
  return detail::g_inlineHandlers > 0 || detail::HandlerThread::Instance().Running();
}

}  // namespace framework
