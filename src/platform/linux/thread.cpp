#include "platform/linux/thread.h"

#include <system_error>
#include <thread>

namespace platform::linux_backend {
namespace {

class RoutineThread : public KernelObject {
 public:
  explicit RoutineThread(std::thread thread) : m_thread(std::move(thread)) {}
  // The handle never waits for the routine: the thread goes on detached.
  ~RoutineThread() override {
    if (m_thread.joinable()) m_thread.detach();
  }

 private:
  std::thread m_thread;
};

}  // namespace

std::unique_ptr<KernelObject> StartRoutineThread(LPTHREAD_START_ROUTINE routine, void* parameter) {
  if (routine == nullptr) return nullptr;
  try {
    return std::make_unique<RoutineThread>(
        std::thread([routine, parameter] { routine(parameter); }));
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace platform::linux_backend
