// The assembled player's shared objects: a movie's classic SharedObject
// natives (ASnative 2106) called through the host's own classic side write
// under the application's container, and a second player on the same
// container reads back what the first one left. The first player never
// flushes: its teardown writes the changed object.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "services/files/ZVFileManager.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace fs = std::filesystem;
namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kSharedObjectNative = 2106;
enum : int32_t { kFlush = 2, kGetLocal = 202 };

std::vector<uint8_t> oneBoxMovie() {
  mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
  m.frame().place(5, defineBoxSprite(m)).at(200, 100).name("box");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// Every file below the folder, relative to it.
std::vector<std::string> filesBelow(const std::string& root) {
  std::vector<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& item : fs::recursive_directory_iterator(root))
    if (item.is_regular_file()) out.push_back(fs::relative(item.path(), root).string());
  return out;
}

// One player of the movie on the container, with the classic side's
// natives and a rooted slot for the shared object the script holds.
class SharedObjectRun {
 public:
  SharedObjectRun(const std::string& containerRoot, const std::string& movieUrl) {
    host::ApplicationFiles files;
    files.container = services::FileContainer::at(containerRoot, containerRoot + "/app");
    played.setApplicationFiles(files);
    played.setMovieUrl(movieUrl);
    std::string error;
    EXPECT_TRUE(played.load(oneBoxMovie(), &error)) << error;
    EXPECT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      side = velmora::classicPeerCallsOf(player.requests());
      root = std::make_unique<gc::GCRoot>(player.collector(), &held, sizeof held);
    });
  }
  ~SharedObjectRun() {
    played.usePlayer([&](CorePlayer&) {
      ScriptAtom::setUndefined(held);
      root.reset();
    });
  }

  // Inside usePlayer: SharedObject.getLocal(name), held by the run.
  ScriptObject* getLocal(const char* name) {
    ScriptAtom::setUndefined(held);
    held = call(kGetLocal, nullptr, {text(name)});
    return held.kind() == classic::kAtomObject ? classic::objectOfAtom(held) : nullptr;
  }
  ScriptObject* data(ScriptObject* so) {
    ScriptAtom value;
    if (so) side->variableNamed(so, "data", value);
    ScriptObject* out = value.kind() == classic::kAtomObject ? classic::objectOfAtom(value) : nullptr;
    ScriptAtom::setUndefined(value);
    return out;
  }
  // A variable's number or text; "undefined" for anything else.
  std::string variable(ScriptObject* object, const char* name) {
    ScriptAtom value;
    std::string out = "undefined";
    if (object && side->variableNamed(object, name, value)) {
      if (classic::isStringKind(value)) {
        char* converted = ScriptAtom::toUtf8Copy(value);
        out = converted ? converted : "";
        gc::freeIfNotNull(converted);
      } else if (value.kind() == classic::kAtomInteger || value.kind() == classic::kAtomNumber) {
        out = std::to_string(value.numberValue());
      }
    }
    ScriptAtom::setUndefined(value);
    return out;
  }
  void set(ScriptObject* object, const char* name, ScriptAtom value) {
    object->setVariableNamed(name, value, 0);
    ScriptAtom::setUndefined(value);
  }
  ScriptAtom text(const std::string& value) {
    ScriptAtom atom;
    classic::ClassicPlayerServices& services = side->services();
    ScriptAtom::initStringFromText(atom, services, value.c_str(), services.codeVersion());
    return atom;
  }
  ScriptAtom number(double value) {
    ScriptAtom atom;
    ScriptAtom::setNumber(atom, value, side->services());
    return atom;
  }
  // ASnative(2106, index) on the receiver; the result (owned by the caller).
  ScriptAtom call(int32_t index, ScriptObject* self, std::vector<ScriptAtom> args) {
    ScriptObject* function = side->nativeFunction(kSharedObjectNative, index);
    EXPECT_NE(function, nullptr);
    for (size_t i = args.size(); i-- > 0;) side->push(args[i]);
    side->callEventHandler(self, nullptr, "", int32_t(args.size()), false, function);
    for (ScriptAtom& arg : args) ScriptAtom::setUndefined(arg);
    ScriptAtom result;
    side->pop(result);
    return result;
  }

  HeadlessPlayer played;
  velmora::ClassicPeerCalls* side = nullptr;
  ScriptAtom held = {};
  std::unique_ptr<gc::GCRoot> root;
};

class SharedObjectPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    containerRoot = base::test::scratchPath("shared_object_play");
    fs::remove_all(containerRoot);
  }
  void TearDown() override { fs::remove_all(containerRoot); }

  std::string storedRoot() const { return containerRoot + "/Documents/#SharedObjects"; }

  std::string containerRoot;
};

TEST_F(SharedObjectPlay, TheTeardownWritesWhatASecondPlayerReadsBack) {
  {
    SharedObjectRun first(containerRoot, "http://example.com/games/m.swf");
    ASSERT_NE(first.side, nullptr);
    first.played.usePlayer([&](CorePlayer& player) {
      ScriptObject* so = first.getLocal("prefs");
      ASSERT_NE(so, nullptr);
      ScriptObject* data = first.data(so);
      ASSERT_NE(data, nullptr);
      first.set(data, "score", first.number(42));
      first.set(data, "name", first.text("tide"));
      // The movie keeps the object in a variable of its main timeline;
      // an object the script let go would go unwritten.
      ScriptObject* timeline = classic::timelineScriptObject(first.side->services(), player.rootPlayer());
      ASSERT_NE(timeline, nullptr);
      timeline->setVariableNamed("prefs", first.held, 0);
    });
    EXPECT_TRUE(filesBelow(storedRoot()).empty());
  }
  // One file, in the installation folder's domain and movie folders.
  const std::vector<std::string> stored = filesBelow(storedRoot());
  ASSERT_EQ(stored.size(), 1u) << ::testing::PrintToString(filesBelow(containerRoot));
  const fs::path file(stored[0]);
  EXPECT_EQ(file.filename().string(), "prefs.sol");
  EXPECT_EQ(file.parent_path().lexically_relative(*file.begin()).string(), "example.com/games/m.swf");

  {
    SharedObjectRun second(containerRoot, "http://example.com/games/m.swf");
    second.played.usePlayer([&](CorePlayer&) {
      ScriptObject* data = second.data(second.getLocal("prefs"));
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(second.variable(data, "score"), std::to_string(42.0));
      EXPECT_EQ(second.variable(data, "name"), "tide");
    });
  }
  // Another domain's movie sees none of it (one player a thread at a time).
  SharedObjectRun other(containerRoot, "http://other.example.org/games/m.swf");
  ASSERT_NE(other.side, nullptr);
  other.played.usePlayer([&](CorePlayer&) {
    ScriptObject* data = other.data(other.getLocal("prefs"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(other.variable(data, "score"), "undefined");
  });
}

// While the player runs, a flush writes at once and the frame's pass
// writes what changed.
TEST_F(SharedObjectPlay, AFlushAndTheFramePassWriteWhileThePlayerRuns) {
  SharedObjectRun run(containerRoot, "http://example.com/m.swf");
  ASSERT_NE(run.side, nullptr);
  run.played.usePlayer([&](CorePlayer&) {
    ScriptObject* so = run.getLocal("flushed");
    ASSERT_NE(so, nullptr);
    run.set(run.data(so), "x", run.number(1));
    ScriptAtom flushed = run.call(kFlush, so, {});
    EXPECT_EQ(flushed.kind(), classic::kAtomFalse);
    EXPECT_EQ(flushed.booleanValue(), 1) << "true: written";
    ScriptAtom::setUndefined(flushed);
  });
  EXPECT_EQ(filesBelow(storedRoot()).size(), 1u);
  run.played.usePlayer([&](CorePlayer&) {
    ScriptObject* so = run.getLocal("framed");
    ASSERT_NE(so, nullptr);
    run.set(run.data(so), "y", run.number(2));
  });
  EXPECT_EQ(filesBelow(storedRoot()).size(), 1u);
  EXPECT_TRUE(run.played.playFrame());
  EXPECT_EQ(filesBelow(storedRoot()).size(), 2u);
}

}  // namespace
}  // namespace player::test
