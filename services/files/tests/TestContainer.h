// A container in a fresh temporary folder, removed with everything in it
// when the test ends, with a manager over it and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "services/files/ZVFileManager.h"

namespace services::test {

struct TestContainer {
  // Through the environment override, as a test run of the program would.
  TestContainer() : root(makeRoot()), files(overridden(root)) {}
  ~TestContainer() {
    player::PlumoFileString path(root.c_str());
    files.deleteDirectoryTree(path);
  }

  // Writes the file below the root and answers its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string path = root + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Writes the file at an absolute path and answers it.
  static std::string writeAt(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  static FileContainer overridden(const std::string& root) {
    setenv("PLUMO_CONTAINER_ROOT", root.c_str(), 1);
    FileContainer container = FileContainer::locate("org.plumo.test");
    unsetenv("PLUMO_CONTAINER_ROOT");
    return container;
  }
  static std::string makeRoot() {
    std::string pattern = ::testing::TempDir() + "plumo-files-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    return pattern;
  }

  std::string root;
  ZVFileManager files;
};

}  // namespace services::test
