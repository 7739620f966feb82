// Sets or clears one environment variable for the life of the object, then puts back what was
// there before.
#pragma once

#include <stdlib.h>

#include <string>

class ScopedEnv {
 public:
  // `value` null: the variable is cleared.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* previous = getenv(name);
    m_had = previous != nullptr;
    if (m_had) m_saved = previous;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_had) {
      setenv(m_name.c_str(), m_saved.c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  bool m_had = false;
  std::string m_saved;
};
