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
#include <vector>

namespace net::test {

class LoopbackServer {
 public:
#ifdef NET_SOCKETS_TEST_DIR
  explicit LoopbackServer(const char* mode, int count = 0)
      : LoopbackServer(std::string(NET_SOCKETS_TEST_DIR) + "/loopback_servers.py",
                       {mode, std::to_string(count)}) {}
#endif
  // Another script's server started by mode and count, as the shared one is.
  LoopbackServer(const std::string& script, const char* mode, int count)
      : LoopbackServer(script, {mode, std::to_string(count)}) {}
  // Another script of the same protocol: it prints its port, then serves
  // until its standard input closes.
  LoopbackServer(const std::string& script, const std::vector<std::string>& arguments) {
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(script.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      dup2(input[0], 0);
      dup2(output[1], 1);
      // The system's interpreter first: a version manager's shim takes seconds to start.
      execv("/usr/bin/python3", argv.data());
      execvp("python3", argv.data());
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
