// Held while an update of the modem's flash runs: from the moment it starts until its last
// status text. Termination signals are noted and acted on once it has ended, and the machine
// is kept from shutting down meanwhile (what each backend does: backend.h).
#pragma once

namespace platform {

class UpdateGuard {
 public:
  UpdateGuard();
  ~UpdateGuard();
  UpdateGuard(const UpdateGuard&) = delete;
  UpdateGuard& operator=(const UpdateGuard&) = delete;
};

}  // namespace platform
