// Files through the runtime that plumo starts: the application's movie
// (the compiled FileDocument of the block "fileplayfixtures") plays with
// its container located by $XDG_DATA_HOME and its bundle id, reads a file
// of its app:/ folder, writes and reads back files of app-storage:/ with
// FileStream's open and openAsync, and loads an app:/, an app-storage:/
// and a file: URL with URLLoaders (the written files are on disk in the
// container's storage folder); its FileReferences save and load where the
// shell's chooser answers the dialogs, and a download is refused with the
// application's error alert; the runtime's invocation carries a
// File of the current directory, and the application object holds the
// descriptor's XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "host/HeadlessHostPlayer.h"
#include "host/ScriptedFileChooser.h"
#include "host/assembly/PlayerAssembly.h"
#include "host/runtime/Runtime.h"
#include "host/shell/ZVUtilities.h"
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
    auto* document = velmora::DisplayObject::ofNode(host::rootMovieNode(*core.displayList()));
    if (!document) return;
    auto* top = static_cast<velmora::PlayerToplevel*>(document->toplevel());
    const velmora::Atom log = top->getPublicProperty(document->asAtom(), "log");
    if (velmora::atomIsNullOrUndefined(log)) return;
    std::stringstream text(velmora::toUtf8String(velmora::atomToString(document->core(), log)));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
  });
  return lines;
}

// The lines that start with one of the words.
Lines withPrefix(const Lines& lines, std::initializer_list<const char*> words) {
  Lines kept;
  for (const std::string& line : lines)
    for (const char* word : words)
      if (line.rfind(std::string(word) + " ", 0) == 0) {
        kept.push_back(line);
        break;
      }
  return kept;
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
    if (Runtime* runtime = Runtime::existing(); runtime && runtime->moviePlayer())
      runtime->hostPlayer().usePlayer([](CorePlayer& core) { core.fileDialogs().setFileChooser(nullptr); });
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

  // Loads the movie as the application's, with the dialogs' answers, and
  // plays until done holds of its log (the asynchronous stream, the loaders
  // and the file references finish on threads of their own) or two minutes
  // passed; its log then.
  Lines play(const std::function<bool(const Lines&)>& done) {
    Runtime& runtime = started();
    std::string error;
    EXPECT_TRUE(runtime.loadRootContent(fileMovie(), "app:/m.swf", &error)) << error;
    host::HeadlessHostPlayer& player = runtime.hostPlayer();
    chooser = std::make_unique<plumohost::ScriptedFileChooser>(choices);
    player.usePlayer([&](CorePlayer& core) { core.fileDialogs().setFileChooser(chooser.get()); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done(documentLog(player)) && std::chrono::steady_clock::now() < deadline) {
      player.tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return documentLog(player);
  }

  std::string folder;
  std::string applicationFolder;
  FILE* trace = nullptr;
  std::vector<player::FileChoice> choices;
  std::unique_ptr<plumohost::ScriptedFileChooser> chooser;
};

// The movie's file lines, in the order they came: its own work first, then
// what its streams and loaders reported, sorted.
TEST_F(FilePlayTest, TheApplicationsMovieReadsAndWritesItsFolders) {
  const Lines log = play([](const Lines& lines) {
    return withPrefix(lines, {"app", "stored", "written", "async", "loaded", "failed"}).size() >= 8;
  });
  const Lines files = withPrefix(log, {"app", "stored", "written", "async", "loaded", "failed"});
  ASSERT_GE(files.size(), 3u) << traced();
  const Lines synchronous(files.begin(), files.begin() + 3);
  EXPECT_EQ(synchronous, (Lines{"app " + applicationFolder + "/greeting.txt",
                                "app read hello from the bundle", "stored read written in step"}))
      << traced();
  EXPECT_EQ(withPrefix(log, {"shared"}), (Lines{"shared flush flushed"})) << traced();
  Lines later(files.begin() + 3, files.end());
  std::sort(later.begin(), later.end());
  EXPECT_EQ(later, (Lines{"async read written later", "loaded hello from the bundle",
                          "loaded hello from the bundle", "loaded written in step", "written close"}))
      << traced();

  const std::string storage =
      folder + "/data/" + kBundleId + "/Library/Application Support/" + kBundleId + "/Local Store";
  EXPECT_EQ(contentsOf(storage + "/notes/saved.txt"), "written in step");
  EXPECT_EQ(contentsOf(storage + "/async.txt"), "written later");
  // The application's shared object lies in its own folder, named by its id.
  std::vector<std::filesystem::path> stored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().filename() == "day.sol") stored.push_back(entry.path());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].parent_path().filename(), kBundleId);
  EXPECT_EQ(traced(), "");
}

// A FileReference's save writes where the save dialog answers and another's
// browse and load read the file the open dialog answers, the dialogs
// answered by the chooser the shell gives the player.
TEST_F(FilePlayTest, FileReferencesSaveAndLoadWhereTheDialogsAnswer) {
  const std::string target = folder + "/chosen/note.txt";
  std::filesystem::create_directories(folder + "/chosen");
  for (const std::string& answer : {"save:" + target, "open:" + applicationFolder + "/greeting.txt"})
    ASSERT_TRUE(plumohost::ScriptedFileChooser::parseAnswer(answer, choices, nullptr)) << answer;
  const Lines log = play([](const Lines& lines) { return withPrefix(lines, {"reference"}).size() >= 3; });
  EXPECT_EQ(withPrefix(log, {"reference"}),
            (Lines{"reference saved note.txt", "reference picked greeting.txt",
                   "reference loaded hello from the bundle"}))
      << traced();
  EXPECT_EQ(contentsOf(target), "saved by reference");
}

// A download asks nothing of the chooser: the platform refuses it with one
// error alert, and the movie goes on.
TEST_F(FilePlayTest, ADownloadIsRefusedWithOneAlert) {
  const Lines log = play([](const Lines& lines) { return !withPrefix(lines, {"download"}).empty(); });
  EXPECT_EQ(withPrefix(log, {"download"}), (Lines{"download asked"})) << traced();
  const auto& alerts = Runtime::instance().hostPlayer().alerts().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Download Error");
  EXPECT_EQ(alerts[0].message, "File downloads not supported.");
  EXPECT_EQ(alerts[0].button, "Thanks");
}

// The runtime's invocation reaches the movie's listener with a File of the
// current directory, which the application's "file" capability lets it make.
TEST_F(FilePlayTest, AnInvocationCarriesTheCurrentDirectoryAsAFile) {
  play([](const Lines& lines) { return !lines.empty(); });
  EXPECT_TRUE(Runtime::instance().dispatchInvokeEvent(folder, {"one", "two"}, "standard"));
  EXPECT_EQ(withPrefix(documentLog(Runtime::instance().hostPlayer()), {"invoke"}),
            (Lines{"invoke " + folder + " one,two"}))
      << traced();
}

// The application object holds the runtime's descriptor as XML: its
// namespace, its id and its initial window's content.
TEST_F(FilePlayTest, TheApplicationObjectHoldsTheDescriptor) {
  const Lines descriptor = withPrefix(
      play([](const Lines& lines) { return !withPrefix(lines, {"descriptor"}).empty(); }), {"descriptor"});
  ASSERT_EQ(descriptor.size(), 1u) << traced();
  for (const std::string& part :
       {std::string("xmlns=\"") + shell::kDefaultNamespaceURI + "\"",
        std::string("<id>") + kBundleId + "</id>", std::string("<content>Demo.app/initialContent</content>")})
    EXPECT_NE(descriptor[0].find(part), std::string::npos) << part << " in " << descriptor[0];
}

}  // namespace
}  // namespace runtime
