// The assembled player's shared objects: a movie's classic SharedObject
// natives (ASnative 2106) called through the host's own classic side write
// under the application's container, and a second player on the same
// container reads back what the first one left. The first player never
// flushes: its teardown writes the changed object.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/net/ClassicPeerCalls.h"
#include "binding/net/PlayerNetConnections.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/HeadlessPlayer.h"
#include "net/media/connection/NetConnection.h"
#include "net/media/transport/NetMessageChannel.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityScopes.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "services/files/ZVFileManager.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace fs = std::filesystem;
namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kSharedObjectNative = 2106;
constexpr int32_t kConnectionNative = 2100;
constexpr int32_t kArrayNative = 252;
enum : int32_t { kConnect = 0, kFlush = 2, kGetLocal = 202, kGetRemote = 203 };
enum : int32_t { kConnectionConnect = 0, kConnectionConstruct = 200 };
enum : int32_t { kArrayPush = 1 };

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

// A TCP listener on the loopback that accepts nothing: a client connecting
// to it waits in its RTMP handshake, and its transport pulls nothing from
// the connection's channel.
class SilentListener {
 public:
  SilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 4) != 0)
      return;
    socklen_t size = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      m_port = ntohs(address.sin_port);
  }
  ~SilentListener() {
    if (m_fd >= 0) ::close(m_fd);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return m_port; }

 private:
  int m_fd = -1;
  int m_port = 0;
};

// Shared-object messages as the server writes them: header, then events
// of u8 type, u32 length and payload, big-endian.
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
Bytes messageHeader(const std::string& name) {
  Bytes out;
  putText(out, name);
  putU32(out, 0);  // version
  putU32(out, 0);  // flags: neither persistent nor secure
  putU32(out, 0);  // reserved
  return out;
}
void addEvent(Bytes& message, uint8_t type, const Bytes& payload) {
  message.push_back(type);
  putU32(message, payload.size());
  message.insert(message.end(), payload.begin(), payload.end());
}
// "list" holding an ECMA array of one element, the number 1.
Bytes listOfOne() {
  Bytes out;
  putText(out, "list");
  out.push_back(0x08);
  putU32(out, 1);
  putText(out, "0");
  out.push_back(0x00);
  for (uint8_t b : {0x3f, 0xf0, 0, 0, 0, 0, 0, 0}) out.push_back(b);
  putU16(out, 0);
  out.push_back(0x09);
  return out;
}

using Messages = std::vector<std::pair<uint8_t, Bytes>>;

// What the connection queued for its transport.
Messages pullAll(net::NetConnection& connection) {
  Messages out;
  for (;;) {
    uint32_t streamId = 0, timestamp = 0;
    std::unique_ptr<net::TCMessage> m(
        net::NetMessageChannel::pull(&connection.connectionChannel(), 2, &streamId, &timestamp));
    if (!m) return out;
    out.push_back({m->type(), Bytes(m->payload(), m->payload() + m->length())});
  }
}

// The server's answer to the connect command (transaction 1): "_result",
// no properties, an information object of the success.
Bytes connectAnswer() {
  Bytes out{0x02};
  putText(out, "_result");
  out.push_back(0x00);
  for (uint8_t b : {0x3f, 0xf0, 0, 0, 0, 0, 0, 0}) out.push_back(b);
  out.push_back(0x05);
  out.push_back(0x03);
  const std::pair<const char*, const char*> fields[] = {{"level", "status"},
                                                        {"code", "NetConnection.Connect.Success"}};
  for (const auto& [name, value] : fields) {
    putText(out, name);
    out.push_back(0x02);
    putText(out, value);
  }
  putU16(out, 0);
  out.push_back(0x09);
  return out;
}

std::vector<std::string>* g_syncs = nullptr;  // the running test's

std::string variableText(classic::ClassicCalls& calls, ScriptObject* object, const char* name) {
  ScriptAtom value;
  std::string text;
  if (object && calls.getVariableNamed(object, name, value, 0, nullptr)) {
    char* converted = calls.atomToNewText(value);
    text = converted ? converted : "";
    gc::freeIfNotNull(converted);
  }
  ScriptAtom::setUndefined(value);
  return text;
}

// onSync: "code name" of each entry of the list.
void recordSync(ScriptObject*, void* record) {
  auto* call = static_cast<classic::NativeCallInfo*>(record);
  classic::ClassicCalls& calls = *call->player;
  ScriptObject* list = call->argc > 0 ? calls.toObject(call->args[0]) : nullptr;
  const int32_t count = list ? list->getLength() : 0;
  for (int32_t i = 0; i < count; ++i) {
    classic::HeldAtom entry;
    list->getElement(i, entry.atom);
    ScriptObject* item = calls.toObject(entry.atom);
    g_syncs->push_back(variableText(calls, item, "code") + " " + variableText(calls, item, "name"));
  }
}

// One player of the movie on the container, with the classic side's
// natives and a rooted slot for the shared object the script holds.
class SharedObjectRun {
 public:
  SharedObjectRun(const std::string& containerRoot, const std::string& movieUrl,
                  const std::string& storageName = "") {
    host::ApplicationFiles files;
    files.container = services::FileContainer::at(containerRoot, containerRoot + "/app");
    files.storageName = storageName;
    played.setApplicationFiles(files);
    played.setMovieUrl(movieUrl);
    std::string error;
    EXPECT_TRUE(played.load(oneBoxMovie(), &error)) << error;
    EXPECT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      side = velmora::classicPeerCallsOf(player.requests());
      root = std::make_unique<gc::GCRoot>(player.collector(), &held, sizeof held);
      keptRoot = std::make_unique<gc::GCRoot>(player.collector(), kept, sizeof kept);
    });
  }
  ~SharedObjectRun() {
    played.usePlayer([&](CorePlayer&) {
      ScriptAtom::setUndefined(held);
      for (ScriptAtom& atom : kept) ScriptAtom::setUndefined(atom);
      root.reset();
      keptRoot.reset();
    });
  }

  // Inside usePlayer: the object stays for the run (as a movie's
  // variables keep theirs).
  ScriptObject* keep(ScriptObject* object) {
    EXPECT_LT(keptCount, std::size(kept));
    ScriptAtom::setObject(kept[keptCount++], object, side->services());
    return object;
  }
  ScriptAtom objectAtom(ScriptObject* object) { return classicObjectAtom(*side, object); }
  // A kept native function as the object's handler of that name.
  void setHandler(ScriptObject* on, const char* name, classic::ScriptNativeFunction code) {
    ScriptObject* function = keep(classic::newScriptObject(side->services(), 0));
    function->setNativeFunction(code);
    set(on, name, objectAtom(function));
  }

  // Inside usePlayer: SharedObject.getLocal(name), held by the run.
  ScriptObject* getLocal(const char* name) {
    ScriptAtom::setUndefined(held);
    held = call(kGetLocal, nullptr, {text(name)});
    return held.kind() == classic::kAtomObject ? classic::objectOfAtom(held) : nullptr;
  }
  static void release(ScriptAtom result) { ScriptAtom::setUndefined(result); }
  // An object result kept for the run; null for anything else.
  ScriptObject* keepResult(ScriptAtom result) {
    ScriptObject* object = result.kind() == classic::kAtomObject ? classic::objectOfAtom(result) : nullptr;
    if (object) keep(object);
    ScriptAtom::setUndefined(result);
    return object;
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
  ScriptAtom text(const std::string& value) { return classicText(*side, value); }
  ScriptAtom number(double value) { return classicNumber(*side, value); }
  // ASnative(2106, index) on the receiver; the result (owned by the caller).
  ScriptAtom call(int32_t index, ScriptObject* self, std::vector<ScriptAtom> args) {
    return native(kSharedObjectNative, index, self, std::move(args));
  }
  // ASnative(id, index) on the receiver; the result (owned by the caller).
  ScriptAtom native(int32_t id, int32_t index, ScriptObject* self, std::vector<ScriptAtom> args) {
    return callClassicNative(*side, id, index, self, std::move(args));
  }

  HeadlessPlayer played;
  velmora::ClassicPeerCalls* side = nullptr;
  ScriptAtom held = {};
  std::unique_ptr<gc::GCRoot> root;
  ScriptAtom kept[8] = {};
  size_t keptCount = 0;
  std::unique_ptr<gc::GCRoot> keptRoot;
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

// The files a flush writes, below the installation folder: the domain
// folder of the movie's URL, its path, then the cleaned name; a refused
// name writes nothing. Application content, whose security domain names
// its storage folder, stores in that folder, not under its URL's host.
TEST_F(SharedObjectPlay, FlushedFilesLieInTheirDomainAndPathFolders) {
  const std::string long62 = std::string(57, 'a') + "b";
  const struct {
    const char* movieUrl;
    std::string name;
    std::string file;  // "": refused
  } cases[] = {
      {"http://example.com/games/m.swf?v=2", "score", "example.com/games/m.swf/score.sol"},
      {"http://example.com/games/m.swf", "/./level/one", "example.com/games/m.swf/#level/one.sol"},
      {"http://example.com/games/m.swf", "a b", ""},
      {"http://example.com/games/m.swf", "up/../../x", ""},
      {"http://example.com/m.swf", long62,
       "example.com/m.swf/a#/" + std::string(30, 'a') + "#/" + std::string(26, 'a') + "b.sol"},
      {"http://localhost/m.swf", "s", "#localhost/m.swf/s.sol"},
      {"file:///home/ann/m.swf", "s", "localhost/ann/m.swf/s.sol"},
      {"app:/movie.swf", "s", "tidewell.store/s.sol"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.movieUrl) + " " + c.name);
    fs::remove_all(containerRoot);
    // The application's own folder name, as the runtime gives it.
    SharedObjectRun run(containerRoot, c.movieUrl, "tidewell.store");
    ASSERT_NE(run.side, nullptr);
    run.played.usePlayer([&](CorePlayer& player) {
      // The movie's code runs under the movie's own context.
      SecurityContext* context = player.securityContexts().getContextForUrl(c.movieUrl, 10);
      ASSERT_NE(context, nullptr);
      if (std::string_view(c.movieUrl).substr(0, 4) == "app:") {
        ASSERT_TRUE(context->isApplicationSandbox());
      }
      SecurityContextScope scope(&player, context);
      ScriptObject* so = run.getLocal(c.name.c_str());
      if (c.file.empty()) {
        EXPECT_EQ(so, nullptr);
      } else {
        ASSERT_NE(so, nullptr);
        run.set(run.data(so), "x", run.number(1));
        SharedObjectRun::release(run.call(kFlush, so, {}));
      }
    });
    const std::vector<std::string> stored = filesBelow(storedRoot());
    if (c.file.empty()) {
      EXPECT_TRUE(stored.empty()) << ::testing::PrintToString(stored);
      continue;
    }
    ASSERT_EQ(stored.size(), 1u) << ::testing::PrintToString(filesBelow(containerRoot));
    const fs::path file(stored[0]);
    EXPECT_EQ((*file.begin()).string().size(), 8u) << "the installation folder";
    EXPECT_EQ(file.lexically_relative(*file.begin()).string(), c.file);
  }
}

// getRemote connected over a classic NetConnection, the test answering as
// the server on the core connection's channel: the connect command is
// answered, the use message goes out, the server's use success and change
// reach onSync in the frame's service pass, a push onto the array the
// server sent marks "list" changed, so the frame's pass sends it, and the
// server's acknowledgement reports success.
TEST_F(SharedObjectPlay, ARemoteObjectSynchronisesOverItsConnectionsChannel) {
  SilentListener server;
  ASSERT_GT(server.port(), 0);
  const std::string uri = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/app";
  std::vector<std::string> syncs;
  g_syncs = &syncs;
  SharedObjectRun run(containerRoot, "http://example.com/m.swf");
  ASSERT_NE(run.side, nullptr);
  std::unique_ptr<TestSecurityContexts> contexts;
  net::NetConnection* media = nullptr;
  ScriptObject* nc = nullptr;
  run.played.usePlayer([&](CorePlayer& player) {
    contexts = std::make_unique<TestSecurityContexts>(player);
    nc = run.keep(classic::newScriptObject(run.side->services(), 0));
    run.release(run.native(kConnectionNative, kConnectionConstruct, nullptr, {run.objectAtom(nc)}));
    // As the classic class's constructor leaves it; the connect's answer
    // sets it.
    ScriptAtom no;
    ScriptAtom::setBoolean(no, 0);
    nc->setVariableNamed("isConnected", no, 0);
    // A movie of the server's own host connects there.
    nc->setSecurityContext(contexts->make("http://127.0.0.1/movie.swf"));
    ScriptAtom started = run.native(kConnectionNative, kConnectionConnect, nc, {run.text(uri)});
    EXPECT_EQ(started.booleanValue(), 1);
    ScriptAtom::setUndefined(started);
    media = dynamic_cast<velmora::PlayerNetConnections&>(player.mediaConnections()).connections().front();
  });
  ASSERT_NE(media, nullptr);
  // Plays frames until the connection queued a message of the type; what
  // was queued meanwhile.
  const auto queued = [&](uint8_t type) {
    Messages all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      run.played.usePlayer([&](CorePlayer&) {
        for (auto& message : pullAll(*media)) all.push_back(std::move(message));
      });
      if (std::any_of(all.begin(), all.end(), [&](const auto& m) { return m.first == type; })) break;
      EXPECT_TRUE(run.played.playFrame());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return all;
  };
  const auto fromServer = [&](uint8_t type, const Bytes& message) {
    run.played.usePlayer([&](CorePlayer&) {
      net::NetMessageChannel& channel = media->connectionChannel();
      channel.deliver(channel.makeMessage(type, message.data(), int32_t(message.size()), 0));
    });
    EXPECT_TRUE(run.played.playFrame());
  };
  const Messages connect = queued(20);
  ASSERT_EQ(connect.size(), 1u);
  EXPECT_EQ(Bytes(connect[0].second.begin(), connect[0].second.begin() + 10),
            (Bytes{0x02, 0, 7, 'c', 'o', 'n', 'n', 'e', 'c', 't'}));
  fromServer(20, connectAnswer());
  run.played.usePlayer([&](CorePlayer&) {
    ScriptAtom connected;
    EXPECT_TRUE(run.side->variableNamed(nc, "isConnected", connected));
    EXPECT_EQ(connected.booleanValue(), 1);
    ScriptAtom::setUndefined(connected);
  });

  ScriptObject* so = nullptr;
  run.played.usePlayer([&](CorePlayer&) {
    so = run.keepResult(run.call(kGetRemote, nullptr, {run.text("room"), run.text(uri)}));
    ASSERT_NE(so, nullptr);
    run.setHandler(so, "onSync", recordSync);
    run.release(run.call(kConnect, so, {run.objectAtom(nc)}));
  });
  Bytes use = messageHeader("room");
  addEvent(use, 1, {});
  EXPECT_EQ(queued(19), (Messages{{19, use}}));

  Bytes welcome = messageHeader("room");
  addEvent(welcome, 11, {});
  addEvent(welcome, 4, listOfOne());
  fromServer(19, welcome);
  EXPECT_EQ(syncs, (std::vector<std::string>{"change list"}));

  run.played.usePlayer([&](CorePlayer&) {
    ScriptAtom list;
    ASSERT_TRUE(run.side->variableNamed(run.data(so), "list", list));
    ASSERT_EQ(list.kind(), classic::kAtomObject);
    run.release(run.native(kArrayNative, kArrayPush, classic::objectOfAtom(list), {run.number(2)}));
    ScriptAtom::setUndefined(list);
  });
  // Within a send interval (a frame's time) the frame pass sends the
  // change request: "list" as an array of two.
  const Messages sent = queued(19);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, 19);
  Bytes expected = messageHeader("room");
  expected.push_back(3);
  const Bytes& request = sent[0].second;
  ASSERT_GT(request.size(), expected.size() + 4 + 11);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), request.begin()));
  const size_t payload = expected.size() + 4;
  EXPECT_EQ(Bytes(request.begin() + long(payload), request.begin() + long(payload + 11)),
            (Bytes{0, 4, 'l', 'i', 's', 't', 0x08, 0, 0, 0, 2}));

  Bytes ack = messageHeader("room");
  Bytes names;
  putText(names, "list");
  addEvent(ack, 5, names);
  fromServer(19, ack);
  EXPECT_EQ(syncs, (std::vector<std::string>{"change list", "success list"}));
  g_syncs = nullptr;
  run.played.usePlayer([&](CorePlayer&) { contexts.reset(); });
}

}  // namespace
}  // namespace player::test
