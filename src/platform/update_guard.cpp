/*
 * Brackets an update with the backend's UpdateStarted and UpdateEnded, tied to the guard's scope.
 */
#include "platform/update_guard.h"

#include "platform/backend.h"

namespace platform {

UpdateGuard::UpdateGuard() {
  Current().UpdateStarted();
}

UpdateGuard::~UpdateGuard() {
  Current().UpdateEnded();
}

}  // namespace platform
