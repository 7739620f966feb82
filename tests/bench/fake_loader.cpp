// A stand-in for vkm310-loader --port N --json in the bench's tests. It plays a script from the
// environment: VKM310_FAKE_SCRIPT_<N> for the update, VKM310_FAKE_RECOVER_<N> for the
// recovery, one step a line:
//   emit <text>   writes the text as a line (an event, or garbage)
//   key <k>       reads a line from its input; it must be <k>
//   eof           reads its input to its end
//   exit <n>      ends with status n
//   kill          ends by SIGKILL
// Before the script it checks what the bench owes every child: a session of its own, and a COM
// folder of its own whose COM<N> is a link to a device. A broken promise, a key it did not
// expect or a missing script end it with a result that says so and status 97.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

[[noreturn]] void Refuse(const std::string& why) {
  std::printf("{\"schema\":1,\"event\":\"result\",\"exit\":97,\"status\":\"fake: %s\"}\n",
              why.c_str());
  std::fflush(stdout);
  std::exit(97);
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  bool recover = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) port = std::atoi(argv[++i]);
    if (arg == "--recover") recover = true;
  }
  if (getsid(0) != getpid()) Refuse("not in a session of its own");
  const char* comDir = std::getenv("VKM310_COMDIR");
  struct stat link {};
  const std::string com =
      std::string(comDir != nullptr ? comDir : "") + "/COM" + std::to_string(port);
  if (comDir == nullptr || lstat(com.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
    Refuse("no COM folder of its own with COM" + std::to_string(port));
  const std::string name =
      std::string(recover ? "VKM310_FAKE_RECOVER_" : "VKM310_FAKE_SCRIPT_") + std::to_string(port);
  const char* script = std::getenv(name.c_str());
  if (script == nullptr) Refuse("no script " + name);

  std::istringstream steps(script);
  std::string step;
  while (std::getline(steps, step)) {
    if (step.rfind("emit ", 0) == 0) {
      std::printf("%s\n", step.substr(5).c_str());
      std::fflush(stdout);
    } else if (step.rfind("key ", 0) == 0) {
      std::string line;
      if (!std::getline(std::cin, line) || line != step.substr(4))
        Refuse("expected key " + step.substr(4) + ", got '" + line + "'");
    } else if (step == "eof") {
      std::string line;
      while (std::getline(std::cin, line)) {
      }
    } else if (step.rfind("exit ", 0) == 0) {
      return std::atoi(step.c_str() + 5);
    } else if (step == "kill") {
      std::fflush(stdout);
      raise(SIGKILL);
    }
  }
  return 0;
}
