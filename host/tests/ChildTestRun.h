// A second assembled player for the tests that need two (a process has
// one heap, so one player): one test of the same test program run in a
// child process, the two sharing a fresh folder whose path the child reads
// from an environment variable. The files they exchange there are written
// whole (a partial file is renamed into place), so a reader never sees
// half of one.
//
// Invariant: the child is reaped and the folder removed when the run goes;
// a child still running then is killed first.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace player::test {

inline bool writeFileAtomically(const std::string& path, const std::string& text) {
  const std::string partial = path + ".part";
  {
    std::ofstream out(partial);
    out << text;
    if (!out) return false;
  }
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

class ChildTestRun {
 public:
  // Makes the folder from the template ("/tmp/name-XXXXXX") and starts
  // the test the filter names with folderVariable=folder in its
  // environment; started() says whether both worked.
  ChildTestRun(const char* folderTemplate, const char* folderVariable, const char* testName) {
    std::string name = folderTemplate;
    if (!mkdtemp(name.data())) return;
    m_folder = name;
    const std::string filter = std::string("--gtest_filter=") + testName;
    const std::string variable = std::string(folderVariable) + "=" + m_folder;
    char* const argv[] = {const_cast<char*>("child"), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    if (posix_spawn(&m_pid, "/proc/self/exe", nullptr, nullptr, argv, environment.data()) != 0) m_pid = 0;
  }
  ~ChildTestRun() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      wait();
    }
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
  }
  ChildTestRun(const ChildTestRun&) = delete;
  ChildTestRun& operator=(const ChildTestRun&) = delete;

  bool started() const { return m_pid > 0; }
  const std::string& folder() const { return m_folder; }
  // Waits for the child's end; its wait status, -1 when there is none.
  int wait() {
    if (m_pid > 0 && waitpid(m_pid, &m_status, 0) == m_pid) m_pid = 0;
    return m_status;
  }

 private:
  std::string m_folder;
  pid_t m_pid = 0;
  int m_status = -1;
};

}  // namespace player::test
