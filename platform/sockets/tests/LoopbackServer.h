// A python3 socketserver on 127.0.0.1 for the socket tests: started with a
// mode of loopback_servers.py (or of another script that prints its port), stopped (it exits on its own after
// 60 s too) when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace net::test {

class LoopbackServer {
 public:
  explicit LoopbackServer(const char* mode, int count = 0)
      : LoopbackServer(std::string(NET_SOCKETS_TEST_DIR) + "/loopback_servers.py", mode, count) {}
  // A server script of another test with the same start-up line.
  LoopbackServer(const std::string& script, const char* mode, int count) {
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    const std::string countText = std::to_string(count);
    m_pid = fork();
    if (m_pid == 0) {
      dup2(input[0], 0);
      dup2(output[1], 1);
      // The system's interpreter first: a version manager's shim takes seconds to start.
      execl("/usr/bin/python3", "python3", script.c_str(), mode, countText.c_str(),
            static_cast<char*>(nullptr));
      execlp("python3", "python3", script.c_str(), mode, countText.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    m_input = input[1];
    char line[32] = {};
    size_t used = 0;
    while (used + 1 < sizeof line && read(output[0], line + used, 1) == 1 && line[used] != '\n') ++used;
    close(output[0]);
    m_port = std::atoi(line);
  }
  ~LoopbackServer() {
    if (m_input != -1) close(m_input);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_input = -1;
  int m_port = 0;
};

// Byte i of the servers' pattern.
inline uint8_t patternByte(size_t i) { return static_cast<uint8_t>(i % 251); }

}  // namespace net::test
