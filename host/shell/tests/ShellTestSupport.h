// Test helpers of the shell: a fresh temporary folder removed with what it
// holds, a file writer, run-loop timers that fire when the test says, and a
// system window that records what the host's window asks of it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/shell/ZVUtilities.h"
#include "host/shell/ZVWindow.h"

namespace shell::test {

struct TempFolder {
  TempFolder() {
    std::string pattern = ::testing::TempDir() + "plumo-shell-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    path = pattern;
  }
  ~TempFolder() { std::filesystem::remove_all(path); }

  // Writes the file (its folders made) and answers its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = std::filesystem::path(path) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }

  std::string path;
};

class ManualTimers final : public RunLoopTimers {
 public:
  void scheduleOnce(double seconds, std::function<void()> action) override {
    delays.push_back(seconds);
    m_pending.push_back(std::move(action));
  }
  // One pass of the run loop: fires what is due (every pending timer).
  void runDue() {
    std::vector<std::function<void()>> due;
    due.swap(m_pending);
    for (auto& action : due) action();
  }
  size_t pending() const { return m_pending.size(); }
  std::vector<double> delays;

 private:
  std::vector<std::function<void()>> m_pending;
};

// A system window that records each call by name.
class RecordedSystemWindow final : public SystemWindow {
 public:
  void makeKeyAndVisible() override {
    calls.emplace_back("makeKeyAndVisible");
    key = true;
  }
  bool isKeyWindow() override { return key; }
  void setScreenSaverEnabled(bool enabled) override {
    calls.emplace_back(enabled ? "enableScreenSaver" : "disableScreenSaver");
  }

  std::vector<std::string> calls;
  bool key = false;
};

}  // namespace shell::test
