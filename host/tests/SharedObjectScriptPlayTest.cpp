// The script SharedObject in a compiled movie on the assembled player: its
// getLocal, data and flush write under the application's container (and
// the player's teardown what changed since), and a second player on the
// same container reads back, with the encoding in
// the file's data-version word (3 for AMF3, 0 for AMF0); an AMF0 file of
// the script side is read by the classic natives (ASnative 2106) and the
// reverse; a remote object's server events (over a scripted connection)
// as "sync" change lists and "netStatus"; the site's disk usage and
// deleteAll, for the movie's own site only; and the class's error table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/ClassicPeerCalls.h"
#include "binding/net/SharedObjectClasses.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/sharedobjects/SharedObjectConnection.h"
#include "classic/sharedobjects/SharedObjectStore.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "player/core/CorePlayer.h"
#include "services/files/ZVFileManager.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace shared_object_script_play {
namespace {

namespace fs = std::filesystem;
namespace mw = moviewriter;
namespace fx = velmora::abc::sharedobjectplayfixtures;
using classic::ScriptAtom;
using velmora::Atom;

constexpr const char* kMovieUrl = "http://fixtures.plumo.invalid/movie.swf";

std::vector<uint8_t> documentMovie() {
  mw::Movie m(10, {0, 2000, 0, 1000}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, "fx.sharedobject.Document"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// A connection the test plays the server on: it records what is sent.
struct ScriptedConnection final : classic::SharedObjectConnection {
  bool connected() override { return true; }
  std::string uri() override { return "rtmp://fixtures.plumo.invalid/app"; }
  double clock() override { return 0; }
  int32_t objectEncoding() override { return encoding; }
  void sendMessage(uint8_t, const uint8_t* bytes, size_t length, double) override {
    ++sent;
    last.assign(bytes, bytes + length);
  }
  void registerSharedObject(classic::SharedObject*) override {}
  void unregisterSharedObject(classic::SharedObject*) override {}
  void reportStatus(std::string_view, std::string_view) override {}
  void dispatchCall(classic::ScriptObject*, const uint8_t*, size_t, int32_t) override {}
  int32_t encoding = 0;
  int sent = 0;
  std::vector<uint8_t> last;
};

using Bytes = std::vector<uint8_t>;
void putU16(Bytes& out, size_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}
void putU32(Bytes& out, size_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}
void putText(Bytes& out, const std::string& text) {
  putU16(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}
// The message header of the object "room" (version, flags and reserved 0).
Bytes roomMessage() {
  Bytes out;
  putText(out, "room");
  putU32(out, 0);
  putU32(out, 0);
  putU32(out, 0);
  return out;
}
void addEvent(Bytes& message, uint8_t type, const Bytes& payload) {
  message.push_back(type);
  putU32(message, payload.size());
  message.insert(message.end(), payload.begin(), payload.end());
}
// A name and an AMF0 number.
Bytes numberChange(const std::string& name, double value) {
  Bytes out;
  putText(out, name);
  out.push_back(0x00);
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(uint8_t(bits >> shift));
  return out;
}

class SharedObjectScriptPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    containerRoot = base::test::scratchPath("shared_object_script_play");
    fs::remove_all(containerRoot);
    files.container = services::FileContainer::at(containerRoot, containerRoot + "/app");
  }
  void TearDown() override { fs::remove_all(containerRoot); }

  std::unique_ptr<ScriptHarness> movie() {
    auto made = std::make_unique<ScriptHarness>(&fx::kDescriptor, documentMovie(), Content::kRemote, nullptr,
                                                kMovieUrl, nullptr, &files);
    EXPECT_TRUE(made->step(1));
    return made;
  }
  // The one stored file of the name, read whole; empty when there is none.
  std::vector<uint8_t> storedFile(const std::string& name) {
    const std::string root = containerRoot + "/Documents/#SharedObjects";
    if (!fs::exists(root)) return {};
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      if (!item.is_regular_file() || item.path().filename() != name) continue;
      std::ifstream in(item.path(), std::ios::binary);
      return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    return {};
  }
  // The data-version word: after "TCSO", the format version, the reserved
  // word and the name.
  static int64_t dataVersionWord(const std::vector<uint8_t>& file, const std::string& name) {
    const std::string magic = "TCSO";
    auto at = std::search(file.begin(), file.end(), magic.begin(), magic.end());
    if (at == file.end()) return -1;
    size_t p = size_t(at - file.begin()) + 4 + 2 + 4 + 2 + name.size();
    if (p + 4 > file.size()) return -1;
    return int64_t(file[p]) << 24 | int64_t(file[p + 1]) << 16 | int64_t(file[p + 2]) << 8 | file[p + 3];
  }

  // Inside script: SharedObject.getLocal(name).
  static Atom getLocal(ScriptAccess& s, const char* name) {
    return s.call(s.classNamed("plumo.net.SharedObject"), "getLocal", {s.string(name)});
  }

  // The classic side: ASnative(2106, 202)(name)'s data variable as text,
  // or sets one when value is given; "undefined" for a missing one.
  static std::string classicData(ScriptHarness& run, const char* soName, const char* variable,
                                 const char* value = nullptr) {
    std::string out = "undefined";
    run.player.usePlayer([&](CorePlayer& player) {
      velmora::ClassicPeerCalls* side = velmora::classicPeerCallsOf(player.requests());
      ASSERT_NE(side, nullptr);
      classic::ClassicPlayerServices& services = side->services();
      ScriptAtom name, so, data, found;
      ScriptAtom::initStringFromText(name, services, soName, services.codeVersion());
      side->push(name);
      side->callEventHandler(nullptr, nullptr, "", 1, false, side->nativeFunction(2106, 202));
      side->pop(so);
      classic::ScriptObject* object = so.kind() == classic::kAtomObject ? classic::objectOfAtom(so) : nullptr;
      if (object && side->variableNamed(object, "data", data) && data.kind() == classic::kAtomObject) {
        classic::ScriptObject* bag = classic::objectOfAtom(data);
        if (value) {
          ScriptAtom text;
          ScriptAtom::initStringFromText(text, services, value, services.codeVersion());
          bag->setVariableNamed(variable, text, 0);
          ScriptAtom::setUndefined(text);
          // Flushed at once, as the script side's reader will find it.
          ScriptAtom flushed;
          side->callEventHandler(object, nullptr, "", 0, false, side->nativeFunction(2106, 2));
          side->pop(flushed);
          ScriptAtom::setUndefined(flushed);
        } else if (side->variableNamed(bag, variable, found) && classic::isStringKind(found)) {
          char* converted = ScriptAtom::toUtf8Copy(found);
          out = converted ? converted : "";
          gc::freeIfNotNull(converted);
        }
      }
      for (ScriptAtom* atom : {&name, &so, &data, &found}) ScriptAtom::setUndefined(*atom);
    });
    return out;
  }

  std::string containerRoot;
  host::ApplicationFiles files;
};

TEST_F(SharedObjectScriptPlay, GetLocalFlushAndASecondPlayerReadBackInBothEncodings) {
  for (const uint32_t encoding : {3u, 0u}) {
    SCOPED_TRACE(encoding);
    const std::string name = "prefs" + std::to_string(encoding);
    {
      auto run = movie();
      ASSERT_TRUE(run->script([&](ScriptAccess& s) {
        const Atom so = getLocal(s, name.c_str());
        EXPECT_EQ(s.text(s.get(so, "objectEncoding")), "3") << "the class's default";
        s.set(so, "objectEncoding", s.number(encoding));
        const Atom data = s.get(so, "data");
        s.set(data, "score", s.number(42));
        s.set(data, "title", s.string("tide"));
        EXPECT_EQ(s.text(s.call(so, "flush")), "flushed");
        EXPECT_EQ(getLocal(s, name.c_str()), so) << "the same name gives the same object";
        // Kept by the movie and changed after the flush: the player's
        // teardown writes it.
        s.set(s.document(), "kept", so);
        s.set(data, "late", s.string("at the end"));
      })) << run->trace();
    }
    const std::vector<uint8_t> file = storedFile(name + ".sol");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(dataVersionWord(file, name), int64_t(encoding));
    auto again = movie();
    ASSERT_TRUE(again->script([&](ScriptAccess& s) {
      const Atom data = s.get(getLocal(s, name.c_str()), "data");
      EXPECT_EQ(s.text(s.get(data, "score")), "42");
      EXPECT_EQ(s.text(s.get(data, "title")), "tide");
      EXPECT_EQ(s.text(s.get(data, "late")), "at the end");
    })) << again->trace();
  }
}

// The classic path's file is AMF0 with a zero version word, which the
// script side reads as its AMF0; the script side's AMF0 file the classic
// natives read.
TEST_F(SharedObjectScriptPlay, TheClassicAndScriptPathsReadEachOthersFiles) {
  {
    auto run = movie();
    classicData(*run, "classic", "title", "from classic");
  }
  ASSERT_FALSE(storedFile("classic.sol").empty());
  {
    auto run = movie();
    ASSERT_TRUE(run->script([&](ScriptAccess& s) {
      const Atom so = getLocal(s, "classic");
      EXPECT_EQ(s.text(s.get(s.get(so, "data"), "title")), "from classic");
      const Atom other = getLocal(s, "script");
      s.set(other, "objectEncoding", s.number(0));
      s.set(s.get(other, "data"), "title", s.string("from script"));
      EXPECT_EQ(s.text(s.call(other, "flush")), "flushed");
    })) << run->trace();
  }
  auto run = movie();
  EXPECT_EQ(classicData(*run, "script", "title"), "from script");
}

// The server's events on a script remote object: use success, then a
// change (an entry "change"); the script's marked change sent as a change
// request; the server's change of it before the acknowledgement (a
// "reject" with the local value as "oldValue", the server's value kept),
// a status (a "netStatus" event) and a clear.
TEST_F(SharedObjectScriptPlay, ServerEventsBecomeSyncChangeListsAndStatusEvents) {
  ScriptedConnection connection;
  auto run = movie();
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    const Atom so = s.call(s.classNamed("plumo.net.SharedObject"), "getRemote",
                           {s.string("room"), s.string("rtmp://fixtures.plumo.invalid/app")});
    auto* object = static_cast<velmora::SharedObjectObject*>(velmora::atomPtr(so));
    velmora::AS3SharedObject* core = object->coreObject();
    ASSERT_NE(core, nullptr);
    // The document's record method keeps each event heard.
    const Atom events = s.construct("Array");
    s.set(s.document(), "events", events);
    s.call(so, "addEventListener", {s.string("sync"), s.get(s.document(), "record")});
    s.call(so, "addEventListener", {s.string("netStatus"), s.get(s.document(), "record")});
    const auto heard = [&] {
      std::vector<std::string> out;
      const int32_t n = int32_t(std::stod(s.text(s.get(events, "length"))));
      for (int32_t i = 0; i < n; ++i)
        out.push_back(s.text(s.get(s.get(events, std::to_string(i).c_str()), "type")));
      return out;
    };
    core->connect(&connection, nullptr);
    EXPECT_EQ(connection.sent, 1) << "the use message";
    const auto deliver = [&](const Bytes& message) {
      core->store().dispatchMessage(19, message.data(), message.size(), &connection);
    };
    const auto changes = [&](int32_t index) {
      const Atom list = s.get(s.get(events, std::to_string(index).c_str()), "changeList");
      std::string out;
      const int32_t n = int32_t(std::stod(s.text(s.get(list, "length"))));
      for (int32_t i = 0; i < n; ++i) {
        const Atom item = s.get(list, std::to_string(i).c_str());
        out += (i ? "; " : "") + s.text(s.get(item, "code")) + " " + s.text(s.get(item, "name")) + " " +
               s.text(s.get(item, "oldValue"));
      }
      return out;
    };

    Bytes early = roomMessage();
    addEvent(early, 4, numberChange("skipped", 1));
    addEvent(early, 11, {});
    addEvent(early, 4, numberChange("score", 9));
    deliver(early);
    EXPECT_EQ(heard(), (std::vector<std::string>{"sync"}));
    EXPECT_EQ(changes(0), "change score undefined");
    const Atom data = s.get(so, "data");
    EXPECT_EQ(s.text(s.get(data, "score")), "9");
    EXPECT_EQ(s.text(s.get(data, "skipped")), "undefined") << "events before the use success are skipped";

    // A change the script marks goes to the server as a change request.
    s.set(data, "score", s.number(10));
    s.call(so, "setDirty", {s.string("score")});
    core->sendChanges(true);
    Bytes request = roomMessage();
    addEvent(request, 3, numberChange("score", 10));
    EXPECT_EQ(connection.last, request);
    Bytes rival = roomMessage();
    addEvent(rival, 4, numberChange("score", 11));
    Bytes status;
    putText(status, "SharedObject.BadPersistence");
    putText(status, "error");
    addEvent(rival, 7, status);
    deliver(rival);
    // The status is dispatched as it is read, the message's list after.
    EXPECT_EQ(heard(), (std::vector<std::string>{"sync", "netStatus", "sync"}));
    EXPECT_EQ(changes(2), "reject score 10");
    EXPECT_EQ(s.text(s.get(data, "score")), "11") << "the server's value wins";
    EXPECT_EQ(s.text(s.get(s.get(s.get(events, "1"), "info"), "code")), "SharedObject.BadPersistence");

    Bytes clear = roomMessage();
    addEvent(clear, 8, {});
    deliver(clear);
    EXPECT_EQ(heard().size(), 4u);
    EXPECT_EQ(changes(3), "clear undefined undefined");
    EXPECT_EQ(s.text(s.get(s.get(so, "data"), "score")), "undefined");
    core->onConnectionLost();
  })) << run->trace();
}

// On a connection of AMF3 encoding, a change's value behind the 0x11
// marker is AMF3 only in a message of the AMF3 kind (type 16, after its
// zero byte); in an AMF0 message (type 19) the marker is no AMF0 value, so
// the name is stored undefined.
TEST_F(SharedObjectScriptPlay, AChangesAmf3IsChosenByTheMessagesType) {
  ScriptedConnection connection;
  connection.encoding = 3;
  auto run = movie();
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    const Atom so = s.call(s.classNamed("plumo.net.SharedObject"), "getRemote",
                           {s.string("room"), s.string("rtmp://fixtures.plumo.invalid/app")});
    velmora::AS3SharedObject* core =
        static_cast<velmora::SharedObjectObject*>(velmora::atomPtr(so))->coreObject();
    ASSERT_NE(core, nullptr);
    core->connect(&connection, nullptr);
    EXPECT_EQ(s.text(s.get(so, "objectEncoding")), "3") << "the connection's";
    const struct {
      uint8_t type;
      const char* stored;
    } rows[] = {{19, "undefined"}, {16, "5"}};
    for (const auto& row : rows) {
      Bytes message = row.type == 16 ? Bytes{0} : Bytes{};
      const Bytes header = roomMessage();
      message.insert(message.end(), header.begin(), header.end());
      addEvent(message, 11, {});
      Bytes change;
      putText(change, "score");
      change.insert(change.end(), {0x11, 0x04, 0x05});  // the marker, then the AMF3 integer 5
      addEvent(message, 4, change);
      core->store().dispatchMessage(row.type, message.data(), message.size(), &connection);
      const Atom data = s.get(so, "data");
      EXPECT_EQ(s.text(s.get(data, "score")), row.stored) << "message type " << int(row.type);
    }
    core->onConnectionLost();
  })) << run->trace();
}

// setProperty compares with loose equality before it stores; flush of a
// local object answers "flushed"; send with no values and the other
// commands of a local object answer nothing.
TEST_F(SharedObjectScriptPlay, SetPropertyStoresOnlyAChangedValue) {
  auto run = movie();
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    const Atom so = getLocal(s, "props");
    const Atom data = s.get(so, "data");
    s.set(data, "a", s.string("1"));
    const struct {
      const char* what;
      std::initializer_list<Atom> arguments;
      const char* name;
      const char* stored;
    } rows[] = {
        {"\"1\" == 1 stores nothing", {s.string("a"), s.number(1)}, "a", "1 string"},
        {"2 is stored", {s.string("a"), s.number(2)}, "a", "2 number"},
        {"no value stores null", {s.string("a")}, "a", "null object"},
        {"undefined == null stores nothing", {s.string("b")}, "b", "undefined undefined"},
        {"a new name is stored", {s.string("c"), s.string("x")}, "c", "x string"},
    };
    for (const auto& row : rows) {
      EXPECT_EQ(s.thrown([&] { s.call(so, "setProperty", row.arguments); }).id, 0) << row.what;
      const Atom value = s.get(data, row.name);
      const std::string kind = velmora::atomIsNull(value)         ? "object"
                               : value == velmora::kUndefinedAtom ? "undefined"
                               : velmora::atomIsString(value)     ? "string"
                                                                  : "number";
      EXPECT_EQ(s.text(value) + " " + kind, row.stored) << row.what;
    }
    EXPECT_EQ(s.text(s.call(so, "flush")), "flushed");
    EXPECT_EQ(s.thrown([&] { s.call(so, "send"); }).id, 0);
    EXPECT_EQ(s.thrown([&] { s.call(so, "clear"); }).id, 0);
    EXPECT_EQ(s.text(s.get(s.get(so, "data"), "c")), "undefined") << "clear empties the data";
  })) << run->trace();
}

// getDiskUsage and deleteAll of the movie's own site: the files of its
// domain folder under the application's container, each under 1024 bytes
// counted as 1024; deleteAll removes them and a live object's next flush
// writes it again. Another site's folder is neither measured nor deleted
// (IllegalOperationError #2014, nothing answered).
TEST_F(SharedObjectScriptPlay, DiskUsageAndDeleteAllOfTheMoviesOwnSiteOnly) {
  const std::string root = containerRoot + "/Documents/#SharedObjects";
  // The folder two levels below the root's installation folder that holds
  // the named file: the domain folder.
  const auto domainFolderOf = [&](const std::string& file) -> fs::path {
    if (!fs::exists(root)) return {};
    for (const auto& item : fs::recursive_directory_iterator(root))
      if (item.is_regular_file() && item.path().filename() == file) {
        fs::path at = item.path();
        while (at.has_parent_path() && at.parent_path().parent_path() != fs::path(root))
          at = at.parent_path();
        return at;
      }
    return {};
  };
  const auto countedBytes = [](const fs::path& folder) {
    int64_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(folder))
      if (item.is_regular_file()) total += std::max<int64_t>(1024, int64_t(item.file_size()));
    return total;
  };
  auto run = movie();
  fs::path domain, other;
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    const Atom cls = s.classNamed("plumo.net.SharedObject");
    const Atom small = getLocal(s, "small");
    s.set(s.get(small, "data"), "x", s.number(1));
    EXPECT_EQ(s.text(s.call(small, "flush")), "flushed");
    const Atom big = getLocal(s, "big");
    s.set(s.get(big, "data"), "blob", s.string(std::string(3000, 'b').c_str()));
    EXPECT_EQ(s.text(s.call(big, "flush")), "flushed");

    domain = domainFolderOf("small.sol");
    ASSERT_FALSE(domain.empty());
    ASSERT_EQ(domainFolderOf("big.sol"), domain);
    // Another site's stored object beside this one's.
    other = domain.parent_path() / "other.plumo.invalid";
    fs::create_directories(other);
    std::ofstream(other / "theirs.sol", std::ios::binary) << std::string(5000, 't');

    const int64_t expected = countedBytes(domain);
    EXPECT_GE(expected, 1024 + 3000) << "the small file counts 1024, the big one its size";
    EXPECT_EQ(s.text(s.call(cls, "getDiskUsage", {s.string(kMovieUrl)})), std::to_string(expected));
    EXPECT_EQ(s.text(s.call(cls, "getDiskUsage", {s.string("http://fixtures.plumo.invalid/")})),
              std::to_string(expected))
        << "any URL of the same site";

    for (const char* operation : {"getDiskUsage", "deleteAll"}) {
      const ScriptAccess::Thrown refused =
          s.thrown([&] { s.call(cls, operation, {s.string("http://other.plumo.invalid/movie.swf")}); });
      EXPECT_EQ(refused.errorClass, "IllegalOperationError") << operation << ": " << refused.message;
      EXPECT_EQ(refused.id, 2014) << operation;
    }
    EXPECT_TRUE(fs::exists(other / "theirs.sol")) << "another site's object stays";

    EXPECT_EQ(s.text(s.call(cls, "deleteAll", {s.string(kMovieUrl)})), "0");
    EXPECT_TRUE(domainFolderOf("small.sol").empty()) << "the site's objects are gone";
    EXPECT_TRUE(domainFolderOf("big.sol").empty());
    EXPECT_TRUE(fs::exists(other / "theirs.sol"));
    EXPECT_EQ(s.text(s.call(cls, "getDiskUsage", {s.string(kMovieUrl)})), "0");
    // A live object needs its save again: its next flush writes it.
    EXPECT_EQ(s.text(s.call(big, "flush")), "flushed");
    EXPECT_EQ(domainFolderOf("big.sol"), domain);
  })) << run->trace();
}

TEST_F(SharedObjectScriptPlay, TheErrorTable) {
  auto run = movie();
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    const Atom cls = s.classNamed("plumo.net.SharedObject");
    const struct {
      const char* what;
      std::function<void()> call;
      const char* errorClass;
      int32_t id;
    } rows[] = {
        {"getLocal(null)", [&] { s.call(cls, "getLocal", {velmora::kNullObjectAtom}); }, "TypeError", 2007},
        {"getRemote(\"a\", null, 5)",
         [&] {
           s.call(cls, "getRemote", {s.string("a"), velmora::kNullObjectAtom, s.number(5)});
         },
         "ArgumentError", 2005},
        {"new SharedObject()", [&] { s.construct("plumo.net.SharedObject"); }, "ArgumentError", 2012},
        {"flush answered false (more than the domain may store)",
         [&] { s.call(getLocal(s, "full"), "flush", {s.number(200 * 1024)}); }, "Error", 2130},
        {"objectEncoding = 1", [&] { s.set(getLocal(s, "enc"), "objectEncoding", s.number(1)); },
         "ArgumentError", 2008},
        {"objectEncoding = 0 on a remote object",
         [&] {
           const Atom remote =
               s.call(cls, "getRemote", {s.string("room"), s.string("rtmp://fixtures.plumo.invalid/app")});
           s.set(remote, "objectEncoding", s.number(0));
         },
         "ReferenceError", 1074},
        {"client = null", [&] { s.set(getLocal(s, "client"), "client", velmora::kNullObjectAtom); },
         "TypeError", 2004},
        {"setDirty(null)", [&] { s.call(getLocal(s, "dirty"), "setDirty", {velmora::kNullObjectAtom}); },
         "TypeError", 2007},
        {"getDiskUsage(null)", [&] { s.call(cls, "getDiskUsage", {velmora::kNullObjectAtom}); }, "TypeError",
         2007},
    };
    for (const auto& row : rows) {
      const ScriptAccess::Thrown thrown = s.thrown(row.call);
      EXPECT_EQ(thrown.errorClass, row.errorClass) << row.what << ": " << thrown.message;
      EXPECT_EQ(thrown.id, row.id) << row.what;
    }
    // With the player's networking "none": SecurityError #2146.
    s.player().embedding().setAllowNetworking(2);
    const ScriptAccess::Thrown refused = s.thrown([&] { getLocal(s, "refused"); });
    s.player().embedding().setAllowNetworking(0);
    EXPECT_EQ(refused.errorClass, "SecurityError") << refused.message;
    EXPECT_EQ(refused.id, 2146);
    // A remote object reads its connection's encoding: none yet, so the
    // NetConnection class's default.
    const Atom remote =
        s.call(cls, "getRemote", {s.string("room"), s.string("rtmp://fixtures.plumo.invalid/app")});
    EXPECT_EQ(s.text(s.get(remote, "objectEncoding")), "3");
  })) << run->trace();
}

// An object the player makes without getLocal or getRemote has no core
// object (script's own new is refused above): every command answers
// undefined, so flush and connect raise, size is 0 and the rest do nothing.
TEST_F(SharedObjectScriptPlay, AnUnboundObjectsCommandsAnswerNothing) {
  auto run = movie();
  ASSERT_TRUE(run->script([&](ScriptAccess& s) {
    auto* cls = static_cast<velmora::ClassClosure*>(velmora::atomPtr(s.classNamed("plumo.net.SharedObject")));
    velmora::ScriptObject* made =
        velmora::PlayerAvmCore::of(s.toplevel()->core())->constructNative(s.toplevel(), cls);
    const Atom so = made->asAtom();
    const Atom connection = s.construct("plumo.net.NetConnection");
    const struct {
      const char* what;
      std::function<void()> call;
      int32_t id;
    } rows[] = {
        {"flush()", [&] { s.call(so, "flush"); }, 2130},
        {"connect(connection)", [&] { s.call(so, "connect", {connection}); }, 2139},
        {"close()", [&] { s.call(so, "close"); }, 0},
        {"clear()", [&] { s.call(so, "clear"); }, 0},
        {"send(1)", [&] { s.call(so, "send", {s.number(1)}); }, 0},
        {"fps = 5", [&] { s.set(so, "fps", s.number(5)); }, 0},
    };
    for (const auto& row : rows) {
      const ScriptAccess::Thrown thrown = s.thrown(row.call);
      EXPECT_EQ(thrown.id, row.id) << row.what << ": " << thrown.message;
      if (row.id) {
        EXPECT_EQ(thrown.errorClass, "Error") << row.what;
      }
    }
    EXPECT_EQ(s.text(s.get(so, "size")), "0");
  })) << run->trace();
}

}  // namespace
}  // namespace shared_object_script_play
}  // namespace player::test
