// A python3 HTTP server of the test's own on 127.0.0.1 (the script is
// loopback_server.py beside this header):
// started with a mode and a log file of the raw requests, stopped when the
// object goes (its standard input closes, and it ends by itself when idle).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace platform::curl::test {

class LoopbackServer {
 public:
  LoopbackServer(std::string script, const std::string& mode, const std::string& log = "") : m_log(log) {
    int out[2];
    int in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    std::vector<char*> argv = {const_cast<char*>("python3"), script.data(), const_cast<char*>(mode.c_str())};
    if (!log.empty()) argv.push_back(const_cast<char*>(m_log.c_str()));
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    m_stdin = in[1];
    FILE* reader = fdopen(out[0], "r");
    char line[64] = {};
    if (reader && fgets(line, sizeof line, reader)) sscanf(line, "PORT %d", &m_port);
    if (reader) fclose(reader);
  }
  ~LoopbackServer() {
    if (m_stdin >= 0) close(m_stdin);
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return m_port; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  // The raw requests the server logged, in order.
  std::vector<std::string> requests() const {
    std::ifstream in(m_log, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> out;
    std::string text = all.str();
    const std::string marker = "\n=====\n";
    size_t start = 0;
    for (size_t at; (at = text.find(marker, start)) != std::string::npos; start = at + marker.size())
      out.push_back(text.substr(start, at - start));
    return out;
  }

 private:
  std::string m_log;
  pid_t m_pid = 0;
  int m_stdin = -1;
  int m_port = 0;
};

}  // namespace platform::curl::test
