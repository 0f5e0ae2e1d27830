// Files through the runtime that plumo starts: the application's movie
// (the compiled FileDocument of the block "fileplayfixtures") plays with
// its container located by $XDG_DATA_HOME and its bundle id, reads a file
// of its app:/ folder, writes and reads back files of app-storage:/ with
// FileStream's open and openAsync, and loads an app:/, an app-storage:/
// and a file: URL with URLLoaders; the written files are on disk in the
// container's storage folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "host/HeadlessHostPlayer.h"
#include "host/runtime/Runtime.h"
#include "host/tests/fileplayfixturesAbc.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/testsupport/FixtureMovies.h"
#include "tools/moviewriter/Movie.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

namespace runtime {
namespace {

namespace fx = velmora::abc::fileplayfixtures;
using Lines = std::vector<std::string>;

constexpr char kBundleId[] = "dev.plumo.fileplay";

std::vector<uint8_t> fileMovie() {
  moviewriter::Movie m(10, {0, 2000, 0, 2000}, 50);
  m.add(moviewriter::fileAttributes(moviewriter::ActionScript3));
  m.add(moviewriter::doAbc2(0, "", fx::kStub));
  const moviewriter::Symbol symbols[] = {{0, "fx.fileplay.FileDocument"}};
  m.add(moviewriter::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The document's log lines (none before it exists).
Lines documentLog(host::HeadlessHostPlayer& player) {
  Lines lines;
  player.usePlayer([&](CorePlayer& core) {
    auto* document = velmora::DisplayObject::ofNode(core.displayList()->root());
    if (!document) return;
    auto* top = static_cast<velmora::PlayerToplevel*>(document->toplevel());
    const velmora::Atom log = top->getPublicProperty(document->asAtom(), "log");
    if (velmora::atomIsNullOrUndefined(log)) return;
    std::stringstream text(velmora::toUtf8String(velmora::atomToString(document->core(), log)));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
  });
  return lines;
}

class FilePlayTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = player::test::makeTestFolder("file-play");
    applicationFolder = folder + "/Demo.app";
    std::filesystem::create_directories(applicationFolder);
    std::ofstream(applicationFolder + "/greeting.txt") << "hello from the bundle";
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    unsetenv("PLUMO_CONTAINER_ROOT");
  }
  void TearDown() override {
    Runtime::tearDown();
    unsetenv("XDG_DATA_HOME");
  }

  // The runtime as plumo starts it for the application of the bundle id.
  Runtime& started() {
    shell::PlistValue info = shell::PlistValue::dictionary();
    info.set("CFBundleIdentifier", shell::PlistValue::string(kBundleId));
    const shell::ZVAppDescriptor descriptor(info, applicationFolder);
    Runtime& runtime = Runtime::instance();
    runtime.start(applicationFolder, "app:/m.swf", false);
    runtime.setApplication(descriptor, services::FileContainer::locate(descriptor.appID()));
    runtime.hostPlayer().setStubDescriptor(&fx::kDescriptor);
    trace = tmpfile();
    runtime.hostPlayer().setTraceLog(trace);
    return runtime;
  }
  std::string traced() {
    if (!trace) return "";
    fflush(trace);
    rewind(trace);
    std::string text;
    for (int c; (c = fgetc(trace)) != EOF;) text.push_back(char(c));
    return text;
  }

  std::string folder;
  std::string applicationFolder;
  FILE* trace = nullptr;
};

TEST_F(FilePlayTest, TheApplicationsMovieReadsAndWritesItsFolders) {
  Runtime& runtime = started();
  std::string error;
  ASSERT_TRUE(runtime.loadRootContent(fileMovie(), "app:/m.swf", &error)) << error;
  host::HeadlessHostPlayer& player = runtime.hostPlayer();
  // The asynchronous stream and the loaders finish on threads of their own.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (documentLog(player).size() < 8 && std::chrono::steady_clock::now() < deadline) {
    player.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Lines log = documentLog(player);
  ASSERT_GE(log.size(), 5u) << traced();
  const Lines synchronous(log.begin(), log.begin() + 3);
  EXPECT_EQ(synchronous, (Lines{"app " + applicationFolder + "/greeting.txt", "app read hello from the bundle",
                                "stored read written in step"}))
      << traced();
  Lines later(log.begin() + 3, log.end());
  std::sort(later.begin(), later.end());
  EXPECT_EQ(later, (Lines{"async read written later", "loaded hello from the bundle", "loaded hello from the bundle",
                          "loaded written in step", "written close"}))
      << traced();

  const std::string storage =
      folder + "/data/" + kBundleId + "/Library/Application Support/" + kBundleId + "/Local Store";
  EXPECT_EQ(contentsOf(storage + "/notes/saved.txt"), "written in step");
  EXPECT_EQ(contentsOf(storage + "/async.txt"), "written later");
  EXPECT_EQ(traced(), "");
}

}  // namespace
}  // namespace runtime
