// Test helper: a server program run in the foreground as a child process,
// its standard streams on /dev/null, killed and reaped with the object.
// The loopback servers of the media tests (nginx, tinyproxy) run on it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace net::rtmptest {

class ForegroundServer {
 public:
  ForegroundServer() = default;
  ~ForegroundServer() { stop(); }
  ForegroundServer(const ForegroundServer&) = delete;
  ForegroundServer& operator=(const ForegroundServer&) = delete;

  // Starts the program arguments[0] with the rest; false when it cannot be
  // spawned.
  bool start(const std::vector<std::string>& arguments) {
    stop();
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return m_pid > 0;
  }

  // Until ready() holds (true), the program has exited, for a taken port
  // say, or 20 s have passed (false).
  template <typename Ready>
  bool waitUntilReady(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
      if (ready()) return true;
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_pid = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
  }

 private:
  pid_t m_pid = 0;
};

}  // namespace net::rtmptest
