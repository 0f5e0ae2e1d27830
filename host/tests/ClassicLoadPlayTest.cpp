// The classic send-and-load natives (ASnative 301) on the assembled player
// against a python3 http.server on 127.0.0.1 that logs every request: a
// GET sends the receiver's text after a second "?" ('page?x=1?a=1') and no
// header text; a POST sends it as the body with the receiver's content
// type; custom headers go only with a POST and only after the policy
// decision allowed them; header text of 8192 bytes never leaves; a load
// and decode put 'a=1&b=x%20y' on the receiver as a = '1', b = 'x y'. A
// movie-clip loader (ASnative 112) hears a 404 as "URLNotFound" without
// "onLoadStart", and a body cut short as "onLoadStart", "onLoadProgress"
// and "LoadNeverCompleted", a remote movie's loader asking for a local
// file as "IllegalRequest", and a whole movie loaded into a clip as
// "onLoadStart", "onLoadComplete" and then, once the movie's first frame
// ran, one "onLoadInit" with the loaded movie as its target; a movie loaded
// into a level plays its frames under its node on the stage until an
// unload takes it, and a level given as 3 or as "_level3" hears the same
// events once each. A URL
// permission request (ASnative 15) answers
// its object once, and an object collected before the answer hears nothing.
// A send with no window reaches the server and its answer goes nowhere;
// loads still arriving when the player goes leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerRequests.h"
#include "player/core/TreeRole.h"
#include "player/core/UrlRequests.h"
#include "player/runtime/ZVGlobals.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "tools/moviewriter/Movie.h"
#include "host/tests/scriptplayfixturesAbc.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/core/PlayerToplevel.h"
#include "player/display/DisplayRoles.h"
#include "player/display/WorkQueueHost.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
namespace fxs = velmora::abc::scriptplayfixtures;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kSendAndLoad = 301;
enum : int32_t { kLoad = 0, kSend = 1, kSendAndReceive = 2, kDecode = 3 };

// The receiver's text, as a LoadVars object's toString gives it.
void variablesText(ScriptObject*, void* record) {
  auto* call = static_cast<classic::NativeCallInfo*>(record);
  ScriptAtom::initStringFromText(call->result, call->player->services(), "a=1", 8);
}

// What the loader's and the asker's handlers heard, in order.
std::vector<std::string>* g_heard = nullptr;
constexpr const char* kHandlerNames[] = {"onResolveSuccess", "onResolveFailure", "broadcastMessage",
                                         "onData"};
constexpr int32_t kBroadcast = 2;
constexpr int32_t kOnData = 3;

// The target timelines of the "onLoadInit" events heard, with the frame
// each stood on at the call.
struct LoadInitHeard {
  ScriptThread* target;
  int32_t frame;
};
std::vector<LoadInitHeard>* g_loadInits = nullptr;

// "name(a,b)": a resolve handler's name and its one argument; for the
// loader's broadcast (its events reach the content's broadcaster, as the
// classic MovieClipLoader class inherits it), the event's name and its
// arguments after the target.
void recordHandler(ScriptObject* function, void* record) {
  auto* call = static_cast<classic::NativeCallInfo*>(record);
  const bool broadcast = function->nativeIndex() == kBroadcast;
  if (broadcast && call->argc > 1 && g_loadInits) {
    char* name = call->player->atomToNewText(call->args[0]);
    if (name && std::string(name) == "onLoadInit") {
      ScriptThread* target = ScriptAtom::toScriptThread(call->args[1]);
      g_loadInits->push_back({target, target ? target->currentFrame : -2});
    }
    gc::freeIfNotNull(name);
  }
  auto textOf = [&](int32_t i) {
    char* text = call->player->atomToNewText(call->args[i]);
    std::string out = text ? text : "";
    gc::freeIfNotNull(text);
    return out;
  };
  std::string line = broadcast ? (call->argc > 0 ? textOf(0) : "") : kHandlerNames[function->nativeIndex()];
  line += "(";
  for (int32_t i = broadcast ? 2 : 0; i < call->argc; ++i)
    line += (line.back() == '(' ? "" : ",") + textOf(i);
  if (g_heard) g_heard->push_back(line + ")");
}

class ClassicLoadPlay : public ::testing::Test {
 protected:
  // On the virtual clock, or on the frame clock's thread in real time.
  explicit ClassicLoadPlay(bool realtime = false) : played(realtime) {}
  void SetUp() override {
    g_heard = &events;
    g_loadInits = &loadInits;
    std::remove(log.c_str());
    mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
    m.frame().place(5, defineBoxSprite(m)).at(200, 100).name("box");
    m.showFrame();
    m.showFrame();
    std::string error;
    played.setStubDescriptor(&fxs::kDescriptor);
    ASSERT_TRUE(played.load(m.fws(), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      side = velmora::classicPeerCallsOf(player.requests());
      contexts = std::make_unique<TestSecurityContexts>(player);
      objectRoot = std::make_unique<gc::GCRoot>(player.collector(), objects, sizeof objects);
    });
    ASSERT_NE(side, nullptr);
  }
  void TearDown() override {
    played.usePlayer([&](CorePlayer& player) {
      player.policyFileManager().clear();
      player.setCurrentContext(nullptr);
      for (int i = 0; i < objectCount; ++i) ScriptAtom::setUndefined(objects[i]);
      objectRoot.reset();
      contexts.reset();
    });
    g_heard = nullptr;
    g_loadInits = nullptr;
  }
  void serve(const char* mode) {
    server = std::make_unique<platform::curl::test::LoopbackServer>(PLUMO_CLASSIC_LOAD_SERVER, mode, log);
    ASSERT_GT(server->port(), 0);
  }
  // Inside usePlayer: a variables object of a remote movie's context, held
  // until the test ends.
  ScriptObject* variables() {
    classic::ClassicPlayerServices& services = side->services();
    ScriptObject* made = classic::newScriptObject(services, 0);
    EXPECT_LT(objectCount, kObjectCapacity);
    ScriptAtom::setObject(objects[objectCount++], made, services);
    made->setSecurityContext(requester);
    ScriptObject* toString = classic::newScriptObject(services, 0);
    toString->setNativeFunction(variablesText);
    ScriptAtom function = classicObjectAtom(*side, toString);
    made->setVariableNamed("toString", function, 0);
    ScriptAtom::setUndefined(function);
    return made;
  }
  void setText(ScriptObject* on, const char* name, const std::string& value) {
    ScriptAtom text = classicText(*side, value);
    on->setVariableNamed(name, text, 0);
    ScriptAtom::setUndefined(text);
  }
  // An argument, made into a classic value inside the heap entry (values
  // made outside it would wait unrooted for the call).
  struct Arg {
    Arg(const char* value) : text(value) {}
    Arg(std::string value) : text(std::move(value)) {}
    Arg(ScriptObject* value) : object(value) {}
    static Arg number(double value) {
      Arg made("");
      made.numeric = value;
      return made;
    }
    std::string text;
    ScriptObject* object = nullptr;
    std::optional<double> numeric;
  };
  // Runs ASnative(id, index) on the object with the remote context as the
  // running code's, its arguments rooted until the call took them.
  std::string callNative(int32_t id, int32_t index, ScriptObject* self, const std::vector<Arg>& args) {
    std::string out;
    played.usePlayer([&](CorePlayer& player) {
      player.setCurrentContext(requester);
      std::vector<ScriptAtom> values(args.size());
      gc::GCRoot root(player.collector(), values.data(), values.size() * sizeof(ScriptAtom));
      for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].object) values[i] = atom(args[i].object);
        else if (args[i].numeric) values[i] = classicNumber(*side, *args[i].numeric);
        else values[i] = text(args[i].text);
      }
      out = booleanText(callClassicNative(*side, id, index, self, values), "undefined");
    });
    return out;
  }
  // getProgress's "bytesLoaded" and "bytesTotal" (-1 for a missing one).
  std::pair<double, double> progress(ScriptObject* loader, const Arg& target) {
    std::pair<double, double> out{-2, -2};
    played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths&) {
      player.setCurrentContext(requester);
      ScriptAtom value = target.numeric ? classicNumber(*side, *target.numeric) : text(target.text);
      ScriptAtom result = callClassicNative(*side, 112, 101, loader, {value});
      ScriptObject* object = result.kind() == classic::kAtomObject ? classic::objectOfAtom(result) : nullptr;
      const auto read = [&](const char* name) {
        classic::ScriptProperty* p = object ? object->findVariableNamed(name) : nullptr;
        return p ? p->valueAtom().numberValue() : -1.0;
      };
      out = {read("bytesLoaded"), read("bytesTotal")};
      ScriptAtom::setUndefined(result);
    });
    return out;
  }
  std::string native(int32_t index, ScriptObject* self, const std::vector<Arg>& args) {
    return callNative(kSendAndLoad, index, self, args);
  }
  // The variable's text as the classic conversion gives it; "<none>".
  std::string variable(ScriptObject* on, const char* name) {
    std::string out = "<none>";
    played.useClassicPaths([&](CorePlayer&, classic::TargetPaths& paths) {
      classic::ScriptProperty* p = on->findVariableNamed(name);
      if (!p) return;
      char* text = paths.calls().atomToNewText(p->valueAtom());
      out = text ? text : "";
      gc::freeIfNotNull(text);
    });
    return out;
  }
  // A timeline's classic _url as the running code (the remote context)
  // reads it.
  std::string clipUrl(ScriptThread* clip) {
    std::string out = "<none>";
    played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
      player.setCurrentContext(requester);
      ScriptAtom value;
      if (!paths.getMovieClipProperty(clip, 15, value)) return;
      char* text = paths.calls().atomToNewText(value);
      out = text ? text : "";
      gc::freeIfNotNull(text);
      ScriptAtom::setUndefined(value);
    });
    return out;
  }
  // The logged requests, each its request line, headers and BODY line.
  std::vector<std::string> requests() {
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> out;
    const std::string text = all.str();
    for (size_t at = 0, end; (end = text.find("=====\n", at)) != std::string::npos; at = end + 6)
      out.push_back(text.substr(at, end - at));
    return out;
  }
  // The logged request whose request line starts so, "" when none.
  std::string request(const std::string& line) {
    for (const std::string& r : requests())
      if (r.rfind(line, 0) == 0) return r;
    return "";
  }
  // In real time a stopped frame clock asks for no tick: the worker
  // messages are drained then, as the shell's main thread does for a
  // player that does not play.
  bool tickUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      played.tick();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  ScriptAtom text(const std::string& value) { return classicText(*side, value); }
  ScriptAtom atom(ScriptObject* object) { return classicObjectAtom(*side, object); }
  // Inside usePlayer: the handlers that record what they hear.
  // The resolve answers and the broadcast; "onData" only where asked.
  void recordHandlers(ScriptObject* on) {
    for (int32_t i = 0; i < kOnData; ++i) recordHandlerOn(on, i);
  }
  void recordHandlerOn(ScriptObject* on, int32_t index) {
    ScriptObject* handler = classic::newScriptObject(side->services(), 0);
    handler->setNativeFunction(recordHandler);
    handler->setNativeIndex(index);
    ScriptAtom function = atom(handler);
    on->setVariableNamed(kHandlerNames[index], function, 0);
    ScriptAtom::setUndefined(function);
  }
  // Inside useClassicPaths: new MovieClipLoader(), held until the test ends.
  ScriptObject* newLoader(classic::ClassicCalls& calls) {
    ScriptObject* function = calls.natives()->builtinFunction(112, 0, true);
    ScriptObject* self = variables();
    side->callEventHandler(self, nullptr, "", 0, true, function);
    ScriptAtom ignored;
    side->pop(ignored);
    ScriptAtom::setUndefined(ignored);
    recordHandlers(self);
    return self;
  }
  // Loaders made by a remote movie's code (the requester), which reaches
  // the movie's timelines: count new MovieClipLoader()s into out.
  void newRemoteLoaders(ScriptObject** out, int count = 1) {
    played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
      requester = contexts->remote();
      player.setCurrentContext(requester);
      for (int i = 0; i < count; ++i) out[i] = newLoader(paths.calls());
      holdTimelinesAsTheRequesters(player);
    });
  }
  // Inside usePlayer: the movie's timelines as the requester's movie, so
  // its code reaches them. Their objects are held, so no collection makes
  // them anew without it.
  void holdTimelinesAsTheRequesters(CorePlayer& player) {
    std::vector<ScriptThread*> timelines = {player.rootPlayer()};
    for (SObject* child = host::rootMovieNode(*player.displayList())->firstChild(); child;
         child = child->nextSibling())
      if (child->timeline()) timelines.push_back(child->timeline());
    for (ScriptThread* timeline : timelines) {
      ScriptObject* object = classic::timelineScriptObject(side->services(), timeline);
      object->setSecurityContext(requester);
      ScriptAtom::setObject(objects[objectCount++], object, side->services());
    }
  }
  // A movie of four frames whose box moves 300 twips a frame, written to
  // the file for the server to serve.
  static void writeLevelMovie(const std::string& file) {
    mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
    const uint16_t box = defineBoxSprite(m);
    m.frame().place(1, box).at(100, 800);
    m.showFrame();
    for (int32_t frame = 1; frame < 4; ++frame) {
      m.frame().modify(1).at(100 + 300 * frame, 800);
      m.showFrame();
    }
    const std::vector<uint8_t> bytes = m.fws();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  bool heard(const std::string& line) {
    return std::find(events.begin(), events.end(), line) != events.end();
  }
  std::vector<std::string> events;
  std::vector<LoadInitHeard> loadInits;

  const std::string log = base::test::scratchPath("classic_load_play_requests.txt");
  HeadlessPlayer played;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
  velmora::ClassicPeerCalls* side = nullptr;
  std::unique_ptr<TestSecurityContexts> contexts;
  SecurityContext* requester = nullptr;
  static constexpr int kObjectCapacity = 16;
  ScriptAtom objects[kObjectCapacity] = {};
  int objectCount = 0;
  std::unique_ptr<gc::GCRoot> objectRoot;
};

TEST_F(ClassicLoadPlay, GetAndPostCarryTheReceiversText) {
  serve("plain");
  ScriptObject *sender = nullptr, *answer = nullptr, *other = nullptr;
  played.usePlayer([&](CorePlayer&) {
    requester = contexts->remote();
    sender = variables();
    answer = variables();
    other = variables();
    setText(sender, "contentType", "text/xml");
  });
  // Each with its own answer object: a newer request replaces a queued one
  // for the same object.
  EXPECT_EQ(native(kSendAndReceive, sender, {server->url("/page?x=1"), answer, "GET"}), "true");
  EXPECT_EQ(native(kSendAndReceive, sender, {server->url("/post"), other}), "true");
  ASSERT_TRUE(tickUntil([&] { return !request("GET /page").empty() && !request("POST /post").empty(); }))
      << ::testing::PrintToString(requests());
  // The answers ("ok") arrive on their objects before the player goes.
  EXPECT_TRUE(
      tickUntil([&] { return variable(answer, "ok") != "<none>" && variable(other, "ok") != "<none>"; }));
  const std::string get = request("GET /page");
  EXPECT_EQ(get.rfind("GET /page?x=1?a=1 HTTP", 0), 0u) << get;
  EXPECT_EQ(get.find("text/xml"), std::string::npos) << get;
  EXPECT_NE(get.find("BODY \n"), std::string::npos) << get;
  const std::string post = request("POST /post");
  EXPECT_NE(post.find("Content-Type: text/xml"), std::string::npos) << post;
  EXPECT_NE(post.find("BODY 613d31"), std::string::npos) << post;  // "a=1"
}

TEST_F(ClassicLoadPlay, CustomHeadersGoOnlyWithAPostThePolicyAllowed) {
  serve("headers");
  ScriptObject *sender = nullptr, *answer = nullptr, *other = nullptr, *third = nullptr, *tooLong = nullptr;
  played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
    requester = contexts->remote();
    player.setCurrentContext(requester);  // the arrays' elements are stored as the movie's code stores them
    sender = variables();
    answer = variables();
    other = variables();
    third = variables();
    tooLong = variables();
    // The header arrays as the classic scripts make them: Arrays of names
    // and values.
    const std::pair<ScriptObject*, std::string> arrays[] = {{sender, "1"}, {tooLong, std::string(8192, 'v')}};
    for (const auto& [owner, value] : arrays) {
      ScriptObject* list = paths.calls().natives()->newArray();
      ScriptAtom held = atom(list);
      owner->setVariableNamed("_customHeaders", held, 0);
      ScriptAtom::setUndefined(held);
      for (const std::string& element : {std::string("X-A"), value}) {
        ScriptAtom item = text(element);
        list->pushValue(item, 0);
        ScriptAtom::setUndefined(item);
      }
    }
  });
  EXPECT_EQ(native(kSendAndReceive, sender, {server->url("/get"), answer, "GET"}), "true");
  EXPECT_EQ(native(kSendAndReceive, tooLong, {server->url("/long"), other}), "true");
  EXPECT_EQ(native(kSendAndReceive, sender, {server->url("/headed"), third}), "true");
  ASSERT_TRUE(tickUntil([&] { return !request("POST /headed").empty() && !request("GET /get").empty(); }))
      << ::testing::PrintToString(requests());
  EXPECT_TRUE(
      tickUntil([&] { return variable(answer, "ok") != "<none>" && variable(third, "ok") != "<none>"; }));
  EXPECT_NE(request("POST /headed").find("X-A: 1"), std::string::npos) << request("POST /headed");
  EXPECT_EQ(request("GET /get").find("X-A"), std::string::npos) << request("GET /get");
  for (int i = 0; i < 20; ++i) played.tick();
  EXPECT_EQ(request("POST /long"), "") << "the long header text is dropped unsent";
  // The policy file came first: the header decision asked for it.
  const std::vector<std::string> all = requests();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().rfind("GET /crossdomain.xml", 0), 0u) << all.front();
}

TEST_F(ClassicLoadPlay, LoadAndDecodePutThePairsOnTheReceiver) {
  serve("plain");
  ScriptObject *loaded = nullptr, *decoded = nullptr;
  played.usePlayer([&](CorePlayer&) {
    requester = contexts->remote();
    loaded = variables();
    decoded = variables();
  });
  EXPECT_EQ(native(kDecode, decoded, {"a=1&b=x%20y"}), "undefined");
  EXPECT_EQ(variable(decoded, "a"), "1");
  EXPECT_EQ(variable(decoded, "b"), "x y");
  // With the player's code-page switch on, escaped bytes are system
  // code-page text: %8E is "\xC3\xA9" (e acute) in Mac Roman.
  played.usePlayer([&](CorePlayer& player) { player.scriptRun().setUseCodePage(true); });
  EXPECT_EQ(native(kDecode, decoded, {"c=caf%8E"}), "undefined");
  played.usePlayer([&](CorePlayer& player) { player.scriptRun().setUseCodePage(false); });
  EXPECT_EQ(variable(decoded, "c"), "caf\xC3\xA9");
  EXPECT_EQ(native(kLoad, loaded, {"asfunction:trace,x"}), "false");
  EXPECT_EQ(native(kLoad, loaded, {server->url("/vars.txt")}), "true");
  EXPECT_EQ(variable(loaded, "loaded"), "false");
  ASSERT_TRUE(tickUntil([&] { return variable(loaded, "b") == "x y"; }))
      << ::testing::PrintToString(requests());
  EXPECT_EQ(variable(loaded, "a"), "1");
}

TEST_F(ClassicLoadPlay, AMovieClipLoaderHearsNotFoundAndNeverCompleted) {
  serve("plain");
  ScriptObject *missing = nullptr, *cut = nullptr;
  played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
    requester = contexts->remote();
    player.setCurrentContext(requester);
    missing = newLoader(paths.calls());
    cut = newLoader(paths.calls());
    holdTimelinesAsTheRequesters(player);
  });
  EXPECT_EQ(callNative(112, 100, missing, {server->url("/missing"), "box"}), "true");
  ASSERT_TRUE(tickUntil([&] { return heard("onLoadError(URLNotFound,404)"); }))
      << ::testing::PrintToString(events) << ::testing::PrintToString(requests());
  EXPECT_FALSE(heard("onLoadStart()")) << ::testing::PrintToString(events);
  events.clear();
  EXPECT_EQ(callNative(112, 100, cut, {server->url("/cut"), "box"}), "true");
  ASSERT_TRUE(tickUntil([&] { return heard("onLoadError(LoadNeverCompleted,200)"); }))
      << ::testing::PrintToString(events);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "onLoadStart()") << ::testing::PrintToString(events);
  EXPECT_NE(std::find_if(events.begin(), events.end(),
                         [](const std::string& e) { return e.rfind("onLoadProgress(", 0) == 0; }),
            events.end())
      << ::testing::PrintToString(events);
  EXPECT_FALSE(heard("onLoadComplete(200)"));
}

// A remote movie's loader asking for a local file is refused before any
// stream opens: it hears "IllegalRequest" and nothing else.
TEST_F(ClassicLoadPlay, AMovieClipLoaderOfARemoteMovieIsRefusedALocalFile) {
  ScriptObject* loader = nullptr;
  newRemoteLoaders(&loader);
  EXPECT_EQ(callNative(112, 100, loader, {"file:///etc/hostname", "box"}), "true");
  ASSERT_TRUE(tickUntil([&] { return !events.empty(); })) << "no answer";
  for (int i = 0; i < 10; ++i) played.tick();
  EXPECT_EQ(events, std::vector<std::string>{"onLoadError(IllegalRequest,0)"});
}

// A movie of three frames with a box, served whole: its load into the
// clip completes, and its first frame runs before "onLoadInit" comes, once.
TEST_F(ClassicLoadPlay, AWholeMovieInAClipHearsOnLoadInitOnceAfterItsFirstFrame) {
  serve("plain");
  const std::string file = base::test::scratchPath("classic_load_clip.swf");
  std::string size;  // the file's length
  {
    mw::Movie m(8, mw::Rect{0, 400, 0, 400}, 12.0);
    m.frame().place(1, defineBoxSprite(m)).at(20, 20);
    for (int i = 0; i < 3; ++i) m.showFrame();
    const std::vector<uint8_t> bytes = m.fws();
    size = std::to_string(bytes.size());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ScriptObject* loader = nullptr;
  played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
    requester = contexts->remote();
    player.setCurrentContext(requester);
    loader = newLoader(paths.calls());
    ASSERT_NE(host::rootMovieNode(*player.displayList())->firstChild(), nullptr);
    holdTimelinesAsTheRequesters(player);
  });
  const std::string name = file.substr(file.rfind('/') + 1);
  EXPECT_EQ(callNative(112, 100, loader, {server->url("/file/" + name), "box"}), "true");
  ASSERT_TRUE(tickUntil([&] { return !loadInits.empty(); }))
      << ::testing::PrintToString(events) << ::testing::PrintToString(requests());
  for (int i = 0; i < 20; ++i) played.tick();
  std::remove(file.c_str());
  ASSERT_EQ(loadInits.size(), 1u) << ::testing::PrintToString(events);
  EXPECT_GE(loadInits[0].frame, 0) << "the loaded movie's first frame ran before";
  played.usePlayer([&](CorePlayer& player) {
    SObject* shown = host::rootMovieNode(*player.displayList())->firstChild();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->kind(), kLoadedMovieRoot);
    EXPECT_EQ(loadInits[0].target, shown->timeline()) << "the target is the loaded movie in the clip";
  });
  const auto at = [&](const std::string& line) {
    return std::find(events.begin(), events.end(), line) - events.begin();
  };
  EXPECT_EQ(at("onLoadStart()"), 0) << ::testing::PrintToString(events);
  EXPECT_LT(at("onLoadComplete(200)"), at("onLoadInit()")) << ::testing::PrintToString(events);
  EXPECT_EQ(std::count(events.begin(), events.end(), "onLoadInit()"), 1) << ::testing::PrintToString(events);
  // The last progress counted the whole file, the loaded movie's own bytes.
  const auto last = std::find_if(events.rbegin(), events.rend(),
                                 [](const std::string& e) { return e.rfind("onLoadProgress(", 0) == 0; });
  ASSERT_NE(last, events.rend()) << ::testing::PrintToString(events);
  EXPECT_EQ(*last, "onLoadProgress(" + size + "," + size + ")");
  EXPECT_EQ(progress(loader, Arg("box")), (std::pair<double, double>(std::stod(size), std::stod(size))));
}

// A movie of four frames loaded into level 1, given as a number: once its header is
// read it gets its node on the stage at depth 1, plays a frame after the
// root's each frame (its box moves 300 twips a frame, and is drawn
// there), hears one "onLoadInit" after its first frame, and an unload
// takes its node and stops it.
TEST_F(ClassicLoadPlay, AMovieLoadedIntoALevelPlaysItsFramesUntilItIsUnloaded) {
  serve("plain");
  const std::string file = base::test::scratchPath("classic_load_level.swf");
  writeLevelMovie(file);
  ScriptObject* loader = nullptr;
  newRemoteLoaders(&loader);
  const std::string name = file.substr(file.rfind('/') + 1);
  EXPECT_EQ(callNative(112, 100, loader, {server->url("/file/" + name), Arg::number(1)}), "true");
  ASSERT_TRUE(tickUntil([&] { return !loadInits.empty(); }))
      << ::testing::PrintToString(events) << ::testing::PrintToString(requests());
  std::remove(file.c_str());
  ScriptPlayer* level = nullptr;
  played.usePlayer([&](CorePlayer& player) { level = player.rootPlayer()->nextLevel; });
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(loadInits.size(), 1u) << ::testing::PrintToString(events);
  EXPECT_EQ(loadInits[0].target, level) << "the target is the level's movie";
  EXPECT_GE(loadInits[0].frame, 0) << "the level's first frame ran before";
  const std::string url = server->url("/file/" + name);
  EXPECT_EQ(clipUrl(level), url) << "the level's movie knows where it came from";

  // Each played frame steps the level once: its box stands where the
  // level's current frame put it, and is drawn there.
  int32_t previous = -1;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(played.playFrame());
    int32_t frame = -1;
    int32_t boxX = -1;
    played.usePlayer([&](CorePlayer& player) {
      SObject* node = nullptr;
      for (SObject* child = player.displayList()->root()->firstChild(); child; child = child->nextSibling())
        if (child->depth() == 1) node = child;
      ASSERT_NE(node, nullptr) << "the level's node at depth 1";
      EXPECT_EQ(node->timeline(), level);
      ASSERT_NE(node->firstChild(), nullptr);
      frame = level->currentFrame;
      boxX = node->firstChild()->matrix().tx;
    });
    if (previous >= 0) {
      EXPECT_EQ(frame, (previous + 1) % 4) << "played frame " << i;
    }
    EXPECT_EQ(boxX, 100 + 300 * frame);
    const std::vector<uint32_t> pixels = played.redrawnFrame();
    const int32_t width = played.width();
    const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
    const uint32_t blue = at(17, 12);  // the root movie's box, of the same sprite
    EXPECT_EQ(at(12 + 15 * frame, 47), blue) << "the level's box is drawn where it stands";
    EXPECT_NE(at(12 + 15 * ((frame + 2) % 4), 47), blue);
    previous = frame;
  }
  EXPECT_EQ(loadInits.size(), 1u) << "onLoadInit comes once";

  // The unload takes the level's node and movie; the stage plays on without it.
  EXPECT_EQ(callNative(112, 102, loader, {Arg::number(1)}), "true");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(played.playFrame());
  played.usePlayer([&](CorePlayer& player) {
    EXPECT_EQ(player.rootPlayer()->nextLevel, nullptr);
    for (SObject* child = player.displayList()->root()->firstChild(); child; child = child->nextSibling())
      EXPECT_EQ(child->depth(), 0) << "only the root movie's node stays";
  });
  const std::vector<uint32_t> pixels = played.redrawnFrame();
  const int32_t width = played.width();
  for (int32_t frame = 0; frame < 4; ++frame)
    EXPECT_NE(pixels[47 * size_t(width) + size_t(12 + 15 * frame)], pixels[12 * size_t(width) + 17]);
}

// A level named by its number (3) or by its name ("_level3") is one
// target: either load hears "onLoadStart", "onLoadComplete" and, after the
// level's first frame, "onLoadInit" with the level's movie, each once.
TEST_F(ClassicLoadPlay, ALevelByNumberOrByNameHearsTheSameEventsOnce) {
  serve("plain");
  const std::string file = base::test::scratchPath("classic_load_named_level.swf");
  writeLevelMovie(file);
  const std::string url = server->url("/file/" + file.substr(file.rfind('/') + 1));
  ScriptObject* loaders[2] = {};
  newRemoteLoaders(loaders, 2);
  const Arg targets[] = {Arg::number(3), Arg("_level3")};
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "level 3" : "\"_level3\"");
    events.clear();
    loadInits.clear();
    EXPECT_EQ(callNative(112, 100, loaders[i], {url, targets[i]}), "true");
    ASSERT_TRUE(tickUntil([&] { return !loadInits.empty(); }))
        << ::testing::PrintToString(events) << ::testing::PrintToString(requests());
    for (int tick = 0; tick < 10; ++tick) played.tick();
    ScriptPlayer* level = nullptr;
    played.usePlayer([&](CorePlayer& player) {
      level = player.rootPlayer()->nextLevel;
      SObject* node = nullptr;
      for (SObject* child = player.displayList()->root()->firstChild(); child; child = child->nextSibling())
        if (child->depth() == 3) node = child;
      ASSERT_NE(node, nullptr) << "the level's node at depth 3";
      EXPECT_EQ(node->timeline(), level);
    });
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(loadInits.size(), 1u) << ::testing::PrintToString(events);
    EXPECT_EQ(loadInits[0].target, level) << "the target is the level's movie";
    std::vector<std::string> withoutProgress;
    for (const std::string& e : events)
      if (e.rfind("onLoadProgress(", 0) != 0) withoutProgress.push_back(e);
    EXPECT_EQ(withoutProgress,
              (std::vector<std::string>{"onLoadStart()", "onLoadComplete(200)", "onLoadInit()"}));
    EXPECT_NE(withoutProgress.size(), events.size()) << "progress was heard";

    EXPECT_EQ(callNative(112, 102, loaders[i], {Arg::number(3)}), "true");
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) { EXPECT_EQ(player.rootPlayer()->nextLevel, nullptr); });
  }
  std::remove(file.c_str());
}

// How a load names level 0: a movie-clip loader's target as the number 0,
// the level's name or "_root", or a plain load request for "_level0" (the
// classic loadMovieNum), which has no listener.
enum class LevelZeroNaming { kLoaderNumber, kLoaderLevelName, kLoaderRoot, kRequest };

class ClassicLevelZeroLoad : public ClassicLoadPlay, public ::testing::WithParamInterface<LevelZeroNaming> {};

// A movie of four frames loaded into level 0 while a movie plays in level 1:
// the load resets the player, the stream that carries the new root goes on
// through the reset, and the new root replaces the old one. Its node is
// the stage's only one, its box moves 300 twips a frame and is drawn
// there; the old root's box and level 1 are gone. A loader's listener,
// which its record holds through the reset, hears the load's events once
// each with the new root as the target; a plain request hears nothing.
TEST_P(ClassicLevelZeroLoad, AMovieLoadedIntoLevelZeroReplacesTheRootAndPlays) {
  serve("plain");
  const std::string file = base::test::scratchPath("classic_load_level_zero.swf");
  writeLevelMovie(file);
  const std::string url = server->url("/file/" + file.substr(file.rfind('/') + 1));
  ScriptObject* loader = nullptr;
  newRemoteLoaders(&loader);
  EXPECT_EQ(callNative(112, 100, loader, {url, Arg::number(1)}), "true");
  ASSERT_TRUE(tickUntil([&] { return !loadInits.empty(); }))
      << ::testing::PrintToString(events) << ::testing::PrintToString(requests());
  played.usePlayer([&](CorePlayer& player) { EXPECT_NE(player.rootPlayer()->nextLevel, nullptr); });
  std::vector<uint32_t> pixels = played.redrawnFrame();
  int32_t width = played.width();
  const uint32_t blue = pixels[12 * size_t(width) + 17];  // the old root's box
  events.clear();
  loadInits.clear();

  switch (GetParam()) {
    case LevelZeroNaming::kLoaderNumber:
      EXPECT_EQ(callNative(112, 100, loader, {url, Arg::number(0)}), "true");
      break;
    case LevelZeroNaming::kLoaderLevelName:
      EXPECT_EQ(callNative(112, 100, loader, {url, "_level0"}), "true");
      break;
    case LevelZeroNaming::kLoaderRoot:
      EXPECT_EQ(callNative(112, 100, loader, {url, "_root"}), "true");
      break;
    case LevelZeroNaming::kRequest:
      played.usePlayer([&](CorePlayer& player) {
        auto* request = new URLRequest(player.requests());
        request->setUrl(url.c_str());
        request->setTarget("_level0");
        request->securityContext = requester;
        EXPECT_TRUE(player.requests().queueUrlRequest(request));
      });
      break;
  }
  const bool listened = GetParam() != LevelZeroNaming::kRequest;
  ASSERT_TRUE(tickUntil([&] {
    bool replaced = false;
    played.usePlayer([&](CorePlayer& player) {
      replaced = player.rootPlayer()->frameCount == 4 && player.rootPlayer()->currentFrame >= 0;
    });
    return replaced && (!listened || !loadInits.empty());
  })) << ::testing::PrintToString(events)
      << ::testing::PrintToString(requests());
  std::remove(file.c_str());
  ScriptThread* newRoot = nullptr;
  played.usePlayer([&](CorePlayer& player) { newRoot = player.rootPlayer(); });
  EXPECT_EQ(clipUrl(newRoot), url) << "_level0._url";

  ScriptPlayer* root = nullptr;
  int32_t previous = -1;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(played.playFrame());
    int32_t frame = -1;
    int32_t boxX = -1;
    played.usePlayer([&](CorePlayer& player) {
      root = player.rootPlayer();
      EXPECT_EQ(root->nextLevel, nullptr) << "level 1 went with the old root";
      SObject* node = player.displayList()->root()->firstChild();
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->nextSibling(), nullptr) << "the new root's node is the stage's only one";
      EXPECT_EQ(node->timeline(), root);
      ASSERT_NE(node->firstChild(), nullptr);
      EXPECT_EQ(node->firstChild()->depth(), 1) << "the new root's box, not the old one at depth 5";
      frame = root->currentFrame;
      boxX = node->firstChild()->matrix().tx;
    });
    if (previous >= 0) {
      EXPECT_EQ(frame, (previous + 1) % 4) << "played frame " << i;
    }
    EXPECT_EQ(boxX, 100 + 300 * frame);
    pixels = played.redrawnFrame();
    width = played.width();
    const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
    EXPECT_EQ(at(12 + 15 * frame, 47), blue) << "the new root's box is drawn where it stands";
    EXPECT_NE(at(12 + 15 * ((frame + 2) % 4), 47), blue);
    EXPECT_NE(at(17, 12), blue) << "the old root's box is gone";
    previous = frame;
  }

  std::vector<std::string> withoutProgress;
  for (const std::string& e : events)
    if (e.rfind("onLoadProgress(", 0) != 0) withoutProgress.push_back(e);
  if (!listened) {
    EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
    return;
  }
  EXPECT_EQ(withoutProgress,
            (std::vector<std::string>{"onLoadStart()", "onLoadComplete(200)", "onLoadInit()"}));
  EXPECT_NE(withoutProgress.size(), events.size()) << "progress was heard";
  ASSERT_EQ(loadInits.size(), 1u) << ::testing::PrintToString(events);
  EXPECT_EQ(loadInits[0].target, root) << "the target is the new root";
  EXPECT_GE(loadInits[0].frame, 0) << "the new root's first frame ran before";
}

std::string levelZeroNamingName(const ::testing::TestParamInfo<LevelZeroNaming>& info) {
  constexpr const char* kNames[] = {"LoaderNumber", "LoaderLevelName", "LoaderRoot", "Request"};
  return kNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Namings, ClassicLevelZeroLoad,
                         ::testing::Values(LevelZeroNaming::kLoaderNumber, LevelZeroNaming::kLoaderLevelName,
                                           LevelZeroNaming::kLoaderRoot, LevelZeroNaming::kRequest),
                         levelZeroNamingName);

// Played in real time: the frame clock the player's reset stops must run
// again for the new root.
class ClassicLevelZeroRealtime : public ClassicLoadPlay {
 protected:
  ClassicLevelZeroRealtime() : ClassicLoadPlay(true) {}
  // An ActionScript 3 movie of 150 x 50 pixels at 24 frames a second whose
  // document class is the fixture's class named, with a square of 20
  // pixels named "go" at 170, 10 of its frame (which starts 50 pixels
  // right); answers its URL on the loopback server.
  std::string serveActionScript3Movie(const std::string& file, const char* documentClass) {
    writeActionScript3Movie(file, documentClass, mw::ActionScript3);
    return server->url("/file/" + file.substr(file.rfind('/') + 1));
  }
  void writeActionScript3Movie(const std::string& file, const char* documentClass, uint8_t attributes) {
    mw::Movie m(10, mw::Rect{1000, 4000, 0, 1000}, 24.0);
    m.add(mw::fileAttributes(attributes));
    mw::ShapeDef shape;
    shape.rectangle({0, 400, 0, 400}, shape.addFill(mw::FillStyle::solid({255, 0, 0, 255})));
    const uint16_t square = m.defineShape(shape, 3);
    m.add(mw::doAbc2(0, "", fxs::kStub));
    const mw::Symbol document[] = {{0, documentClass}};
    m.add(mw::symbolClass(document));
    m.frame().place(1, square).at(3400, 200).name("go");
    m.showFrame();
    m.showFrame();
    const std::vector<uint8_t> bytes = m.fws();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Loads the URL into level 0 as the classic loadMovieNum does, from the
  // code of a movie of the URL given (a remote one's by default), and
  // plays until the new root's first frame ran.
  bool loadIntoLevelZero(const std::string& url, const char* requesterUrl = nullptr,
                         int32_t requesterSandbox = kLocalWithoutNetwork) {
    queueLevelZeroLoad(url, requesterUrl, requesterSandbox);
    return tickUntil([&] {
      bool replaced = false;
      played.usePlayer([&](CorePlayer& player) {
        replaced = player.rootPlayer()->version == 10 && player.rootPlayer()->currentFrame >= 0;
      });
      return replaced;
    });
  }
  // Holds file URLs to their local sandboxes (not trusted) and writes a
  // local compiled root of the attributes at the scratch name; its path.
  std::string writeLocalRoot(const std::string& name, uint8_t attributes) {
    played.usePlayer([&](CorePlayer& player) {
      player.globals()->localSecurityEnforcement = LocalSecurityEnforcement();
      player.globals()->localSecurityEnforcement.set(true);
    });
    const std::string file = base::test::scratchPath(name);
    writeActionScript3Movie(file, "fx.scriptplay.SandboxDocument", attributes);
    return file;
  }
  // The request alone, its requester made for its URL with the local
  // sandbox request given.
  void queueLevelZeroLoad(const std::string& url, const char* requesterUrl, int32_t requesterSandbox) {
    played.usePlayer([&](CorePlayer& player) {
      auto* request = new URLRequest(player.requests());
      request->setUrl(url.c_str());
      request->setTarget("_level0");
      request->securityContext =
          requesterUrl ? contexts->make(requesterUrl, 10, requesterSandbox) : contexts->remote();
      EXPECT_TRUE(player.requests().queueUrlRequest(request));
    });
  }
  // Inside usePlayer: the sandbox of the context the root timeline's
  // classic work runs under.
  static int32_t rootWorkSandbox(CorePlayer& player) {
    ScriptPlayer* root = player.rootPlayer();
    SecurityContext* context =
        playerOfGCObject(player.displayList()->root())->queueRole().timelineSecurityContext(root);
    return context ? context->sandboxType() : -1;
  }
  // The root document's public variable as text.
  std::string documentVariable(const char* name) {
    std::string out = "<none>";
    played.inspectStage([&](DisplayList& list) {
      SObject* node = host::rootMovieNode(list);
      velmora::DisplayObject* object = node ? velmora::DisplayObject::ofNode(node) : nullptr;
      if (!object) return;
      auto* top = static_cast<velmora::PlayerToplevel*>(object->toplevel());
      const velmora::Atom value = top->getPublicProperty(object->asAtom(), name);
      const velmora::Utf8StringCopy utf8(velmora::atomToString(object->core(), value));
      out.assign(utf8.c_str(), size_t(utf8.length()));
    });
    return out;
  }
};

// An ActionScript 3 movie of 150 x 50 pixels at 24 frames a second (the
// classic root's stage is 96 x 64 at 12) loaded into level 0 as the
// classic loadMovieNum does. The new root is not hosted by classic
// content: its code runs in the player's script world, which the reset
// keeps, and its document class's constructor adds its five children to
// the timeline's one. The stage takes the new root's frame, which starts
// 50 pixels right: the stage view's content and the canvas are 150 x 50,
// and the square at 170 pixels of the frame is drawn at 120 of the stage;
// the frame clock, which the reset stopped, runs again at the new rate.
TEST_F(ClassicLevelZeroRealtime, AnActionScript3MovieLoadedIntoLevelZeroRunsItsCodeOnItsOwnStage) {
  serve("plain");
  const std::string file = base::test::scratchPath("classic_load_level_zero_as3.swf");
  const std::string url = serveActionScript3Movie(file, "fx.scriptplay.PlayDocument");
  ASSERT_TRUE(played.playFrame());
  const uint32_t background = pixelAt(*played.frame(), 90, 60);
  ASSERT_TRUE(loadIntoLevelZero(url)) << ::testing::PrintToString(requests());
  std::remove(file.c_str());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(played.playFrame());

  played.usePlayer([&](CorePlayer& player) {
    ScriptPlayer* root = player.rootPlayer();
    EXPECT_EQ(root->isActionScript3, 1) << "the new root runs its own code";
    SObject* node = host::rootMovieNode(*player.displayList());
    ASSERT_NE(node, nullptr);
    ASSERT_NE(velmora::DisplayObject::ofNode(node), nullptr) << "the document class made the root's object";
    int32_t children = 0;
    for (SObject* child = node->firstChild(); child; child = child->nextSibling()) ++children;
    EXPECT_EQ(children, 6) << "the timeline's square and the five the document's constructor added";
    StageView* view = player.displays().stageView(player.displayList());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->contentWidth(), 150);
    EXPECT_EQ(view->contentHeight(), 50);
    EXPECT_TRUE(player.state().playing) << "the frame clock runs again";
    EXPECT_DOUBLE_EQ(player.clock().frameInterval(), 1000.0 / 24) << "the new root's rate";
  });
  EXPECT_EQ(played.width(), 150);
  EXPECT_EQ(played.height(), 50);
  render::Canvas* canvas = played.frame();
  ASSERT_EQ(canvas->width(), 150);
  ASSERT_EQ(canvas->height(), 50);
  const uint32_t red = pixelAt(*canvas, 121, 11);
  EXPECT_NE(red, background) << "the square's corner at (120, 10) of the stage";
  EXPECT_EQ(pixelAt(*canvas, 139, 29), red) << "and its far corner at (140, 30)";
  for (const auto& [x, y] : {std::pair{118, 20}, {142, 20}, {130, 8}, {130, 32}})
    EXPECT_EQ(pixelAt(*canvas, x, y), background) << "outside the square at " << x << ", " << y;
}

// The root that a load into level 0 brings plays under the security of
// its own URL, never under that of the content it replaced: the first
// root is a local movie, the new one an ActionScript 3 movie from the
// loopback server. Its code finds itself in the remote sandbox, its
// loaderInfo and its classic _url name its URL, and its read of a local
// file is refused (SecurityError 2148).
TEST_F(ClassicLevelZeroRealtime, ARemoteRootLoadedIntoLevelZeroPlaysUnderItsOwnUrlsSecurity) {
  serve("plain");
  const std::string file = base::test::scratchPath("classic_load_level_zero_sandbox.swf");
  const std::string url = serveActionScript3Movie(file, "fx.scriptplay.SandboxDocument");
  played.usePlayer([&](CorePlayer& player) {
    EXPECT_NE(rootWorkSandbox(player), kSandboxRemote) << "the first root is local";
  });
  ASSERT_TRUE(loadIntoLevelZero(url)) << ::testing::PrintToString(requests());
  std::remove(file.c_str());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(played.playFrame());

  EXPECT_EQ(documentVariable("sandbox"), "remote");
  EXPECT_EQ(documentVariable("url"), url);
  EXPECT_EQ(documentVariable("localRead"), "2148") << "a local file is out of a remote root's reach";
  ScriptPlayer* root = nullptr;
  played.usePlayer([&](CorePlayer& player) {
    root = player.rootPlayer();
    EXPECT_EQ(rootWorkSandbox(player), kSandboxRemote) << "its timeline's classic work too";
    EXPECT_STREQ(player.movies().url(root), url.c_str());
  });
}

// A compiled root loaded into level 0 over another compiled root: the old
// root's node goes with its content, and with it its document object; the
// new root plays on a node of its own (named by the next root number),
// whose document object is the new movie's class, made by the new code.
TEST_F(ClassicLevelZeroRealtime, ACompiledRootReplacingACompiledRootMakesItsOwnDocumentObject) {
  serve("plain");
  const std::string firstFile = base::test::scratchPath("classic_load_level_zero_first.swf");
  const std::string secondFile = base::test::scratchPath("classic_load_level_zero_second.swf");
  const std::string first = serveActionScript3Movie(firstFile, "fx.scriptplay.PlayDocument");
  const std::string second = serveActionScript3Movie(secondFile, "fx.scriptplay.SandboxDocument");
  // The stage root's document as the name of its class, and the node's name.
  const auto rootDocument = [&] {
    std::string documentClass, name;
    played.inspectStage([&](DisplayList& list) {
      SObject* node = host::rootMovieNode(list);
      velmora::DisplayObject* object = node ? velmora::DisplayObject::ofNode(node) : nullptr;
      if (object) {
        const velmora::Utf8StringCopy text(object->core()->formatTraitsName(object->traits()));
        documentClass.assign(text.c_str(), size_t(text.length()));
      }
      const std::string* nodeName = node ? TreeRole::nameText(node->name()) : nullptr;
      name = nodeName ? *nodeName : "";
    });
    return std::pair{documentClass, name};
  };
  const auto made = [](const std::string& documentClass, const char* name) {
    return documentClass.find(name) != std::string::npos;
  };
  ASSERT_TRUE(loadIntoLevelZero(first)) << ::testing::PrintToString(requests());
  ASSERT_TRUE(tickUntil([&] { return made(rootDocument().first, "PlayDocument"); }));
  EXPECT_EQ(rootDocument().second, "root1");

  loadIntoLevelZero(second);
  EXPECT_TRUE(tickUntil([&] { return made(rootDocument().first, "SandboxDocument"); }))
      << "the old document object went with its content, not " << rootDocument().first;
  std::remove(firstFile.c_str());
  std::remove(secondFile.c_str());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(played.playFrame());
  EXPECT_EQ(rootDocument().second, "root2");
  EXPECT_EQ(documentVariable("url"), second) << "the new movie's class made it";
  EXPECT_EQ(documentVariable("sandbox"), "remote");
  played.usePlayer([&](CorePlayer& player) {
    SObject* node = host::rootMovieNode(*player.displayList());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->timeline(), player.rootPlayer());
    EXPECT_EQ(node->nextSibling(), nullptr) << "the new root's node is the stage's only one";
  });
}

// A local root loaded into level 0 while local content is held to its
// sandbox: its FileAttributes' network flag chooses the local sandbox (the
// requesting movie is of that sandbox too: the two cannot load each other).
struct LocalSandboxCase {
  uint8_t attributes;
  const char* sandbox;
  int32_t requesterSandbox;
};

class ClassicLevelZeroLocalSandbox : public ClassicLevelZeroRealtime,
                                     public ::testing::WithParamInterface<LocalSandboxCase> {};

TEST_P(ClassicLevelZeroLocalSandbox, ALocalRootLoadedIntoLevelZeroTakesTheSandboxItsNetworkFlagAsks) {
  const std::string file = writeLocalRoot(
      std::string("classic_load_level_zero_") + GetParam().sandbox + ".swf", GetParam().attributes);
  const std::string url = "file://" + file;
  ASSERT_TRUE(loadIntoLevelZero(url, "file:///movies/loader.swf", GetParam().requesterSandbox));
  ASSERT_TRUE(tickUntil([&] { return documentVariable("url") == url; })) << "the new root's document";
  std::remove(file.c_str());
  EXPECT_EQ(documentVariable("sandbox"), GetParam().sandbox);
}

INSTANTIATE_TEST_SUITE_P(
    NetworkFlag, ClassicLevelZeroLocalSandbox,
    ::testing::Values(LocalSandboxCase{mw::ActionScript3, "localWithFile", kLocalWithoutNetwork},
                      LocalSandboxCase{mw::ActionScript3 | mw::UseNetwork, "localWithNetwork",
                                       kLocalWithNetwork}),
    [](const ::testing::TestParamInfo<LocalSandboxCase>& info) { return std::string(info.param.sandbox); });

// A local root loaded into level 0 by local content of the other local
// sandbox is refused (2140, the two cannot load each other): the root gets
// no context and never starts, and the stream that fed it is cancelled.
class ClassicLevelZeroLocalRefusal : public ClassicLevelZeroRealtime,
                                     public ::testing::WithParamInterface<LocalSandboxCase> {};

TEST_P(ClassicLevelZeroLocalRefusal, ALocalRootOfTheOtherLocalSandboxIsRefused) {
  const std::string file = writeLocalRoot(
      std::string("classic_load_level_zero_refused_") + GetParam().sandbox + ".swf", GetParam().attributes);
  queueLevelZeroLoad("file://" + file, "file:///movies/loader.swf", GetParam().requesterSandbox);
  ScriptPlayer* root = nullptr;
  ASSERT_TRUE(tickUntil([&] {
    played.usePlayer([&](CorePlayer& player) { root = player.rootPlayer(); });
    return root->loadState != 0;
  })) << ::testing::PrintToString(requests());
  std::remove(file.c_str());
  // Nothing renders: the player plays no frame without a started root.
  for (int i = 0; i < 20; ++i) played.tick();
  played.usePlayer([&](CorePlayer& player) {
    ASSERT_EQ(player.rootPlayer(), root);
    EXPECT_EQ(root->loadState, kLoadRefused);
    EXPECT_EQ(root->currentFrame, -1) << "the refused root never starts";
    EXPECT_EQ(root->attributesDone, 0);
    ASSERT_NE(root->streamTargetId, 0) << "the movie knows its stream";
    EXPECT_EQ(player.globals()->messageQueue()->findTarget(root->streamTargetId), nullptr)
        << "the stream that fed it is cancelled";
  });
  EXPECT_EQ(documentVariable("url"), "<none>") << "no document of the refused root";
}

INSTANTIATE_TEST_SUITE_P(
    OtherSandbox, ClassicLevelZeroLocalRefusal,
    ::testing::Values(LocalSandboxCase{mw::ActionScript3, "localWithFile", kLocalWithNetwork},
                      LocalSandboxCase{mw::ActionScript3 | mw::UseNetwork, "localWithNetwork",
                                       kLocalWithoutNetwork}),
    [](const ::testing::TestParamInfo<LocalSandboxCase>& info) { return std::string(info.param.sandbox); });

// getProgress (index 101): a clip's own tag data, the root movie's file,
// and an empty object for a target that names nothing.
TEST_F(ClassicLoadPlay, ProgressCountsTheTimelinesOwnBytes) {
  ScriptObject* loader = nullptr;
  double boxBytes = 0, movieBytes = 0;
  played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
    loader = newLoader(paths.calls());
    SObject* box = host::rootMovieNode(*player.displayList())->firstChild();
    ASSERT_NE(box, nullptr);
    boxBytes = box->character()->dataLength;
    movieBytes = player.rootPlayer()->declaredLength;
  });
  ASSERT_GT(boxBytes, 0);
  EXPECT_EQ(progress(loader, Arg("box")), (std::pair<double, double>(boxBytes, boxBytes)));
  EXPECT_EQ(progress(loader, Arg::number(0)), (std::pair<double, double>(movieBytes, movieBytes)));
  EXPECT_EQ(progress(loader, Arg("nothing")), (std::pair<double, double>(-1, -1))) << "an empty object";
}

TEST_F(ClassicLoadPlay, AResolveAnswersItsObjectOnceAndACollectedOneNever) {
  serve("plain");
  ScriptObject* asker = nullptr;
  played.usePlayer([&](CorePlayer& player) {
    requester = contexts->remote();
    player.setCurrentContext(requester);
    asker = variables();
    recordHandlers(asker);
    // One whose only hold is the question: the collection before the
    // answer takes it.
    classic::ScriptObject* dropped = classic::newScriptObject(side->services(), 0);
    dropped->setSecurityContext(requester);
    recordHandlers(dropped);
    ScriptAtom url = text(server->url("/other"));  // on the stack: scanned
    ScriptAtom result = callClassicNative(*side, 15, 0, dropped, {url});
    ScriptAtom::setUndefined(result);
  });
  played.usePlayer([&](CorePlayer& player) { player.collector()->collect(false); });
  const std::string url = server->url("/page");
  EXPECT_EQ(callNative(15, 0, asker, {url}), "undefined");
  EXPECT_EQ(callNative(15, 0, asker, {Arg::number(3)}), "undefined");
  ASSERT_TRUE(tickUntil([&] { return events.size() >= 1; })) << ::testing::PrintToString(requests());
  for (int i = 0; i < 20; ++i) played.tick();
  EXPECT_EQ(events, std::vector<std::string>{"onResolveSuccess(" + url + ")"});
}

// Without a policy file the decisions refuse: the POST whose custom
// header needed one is never sent and its receiving object hears "onData"
// with undefined; the resolve's asker hears "onResolveFailure" with the
// URL it asked about.
TEST_F(ClassicLoadPlay, RefusedDecisionsAnswerOnDataAndOnResolveFailure) {
  serve("deny");
  ScriptObject *sender = nullptr, *answer = nullptr, *asker = nullptr;
  played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
    requester = contexts->remote();
    player.setCurrentContext(requester);
    sender = variables();
    answer = variables();
    asker = variables();
    recordHandlerOn(answer, kOnData);
    recordHandlers(asker);
    ScriptObject* list = paths.calls().natives()->newArray();
    ScriptAtom held = atom(list);
    sender->setVariableNamed("_customHeaders", held, 0);
    ScriptAtom::setUndefined(held);
    for (const char* element : {"X-A", "1"}) {
      ScriptAtom item = text(element);
      list->pushValue(item, 0);
      ScriptAtom::setUndefined(item);
    }
  });
  const std::string url = server->url("/page");
  EXPECT_EQ(native(kSendAndReceive, sender, {server->url("/headed"), answer}), "true");
  EXPECT_EQ(callNative(15, 0, asker, {url}), "undefined");
  ASSERT_TRUE(tickUntil([&] { return events.size() >= 2; })) << ::testing::PrintToString(events);
  for (int i = 0; i < 20; ++i) played.tick();
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events, (std::vector<std::string>{"onData(undefined)", "onResolveFailure(" + url + ")"}));
  EXPECT_EQ(request("POST /headed"), "");
}

// A movie-clip loader that checks the policy file starts its load whatever
// the decision: with no policy the load still goes out and its clip hears
// the server's answer.
TEST_F(ClassicLoadPlay, AClipLoadThatChecksThePolicyStartsWhenThePolicyRefuses) {
  serve("deny");
  ScriptObject* loader = nullptr;
  played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
    requester = contexts->remote();
    player.setCurrentContext(requester);
    loader = newLoader(paths.calls());
    ScriptAtom yes{classic::kAtomTrue};
    loader->setVariableNamed("checkPolicyFile", yes, 0);
    holdTimelinesAsTheRequesters(player);
  });
  EXPECT_EQ(callNative(112, 100, loader, {server->url("/missing"), "box"}), "true");
  ASSERT_TRUE(tickUntil([&] { return heard("onLoadError(URLNotFound,404)"); }))
      << ::testing::PrintToString(events) << ::testing::PrintToString(requests());
  EXPECT_NE(request("GET /crossdomain.xml"), "") << "the policy was asked for";
  EXPECT_NE(request("GET /missing"), "");
}

// Loads whose answers are still arriving when the player goes: the
// teardown takes their streams and the movies that collect their text.
TEST_F(ClassicLoadPlay, LoadsStillArrivingAtTheTeardownLeaveNothing) {
  serve("plain");
  ScriptObject *loaded = nullptr, *sender = nullptr, *answer = nullptr;
  played.usePlayer([&](CorePlayer&) {
    requester = contexts->remote();
    loaded = variables();
    sender = variables();
    answer = variables();
  });
  EXPECT_EQ(native(kLoad, loaded, {server->url("/stall?load")}), "true");
  EXPECT_EQ(native(kSendAndReceive, sender, {server->url("/stall?send"), answer}), "true");
  ASSERT_TRUE(tickUntil([&] { return requests().size() >= 2; })) << ::testing::PrintToString(requests());
  // The first bytes reach their movies; the rest never comes.
  for (int i = 0; i < 40; ++i) {
    played.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(variable(loaded, "a"), "<none>") << "nothing is delivered before the end";
}

// A send with no window: the server gets the receiver's text, the answer
// goes nowhere (no movie is loaded in its place) and the movie plays on.
TEST_F(ClassicLoadPlay, ASendWithNoWindowReachesTheServerAndItsAnswerGoesNowhere) {
  serve("plain");
  ScriptObject* sender = nullptr;
  SObject* box = nullptr;
  played.usePlayer([&](CorePlayer& player) {
    requester = contexts->remote();
    sender = variables();
    box = host::rootMovieNode(*player.displayList())->firstChild();
  });
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(native(kSend, sender, {server->url("/nowhere")}), "true");
  ASSERT_TRUE(tickUntil([&] { return !request("POST /nowhere").empty(); }))
      << ::testing::PrintToString(requests());
  EXPECT_NE(request("POST /nowhere").find("BODY 613d31"), std::string::npos) << request("POST /nowhere");
  for (int i = 0; i < 40; ++i) {
    played.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  played.usePlayer([&](CorePlayer& player) {
    SObject* root = host::rootMovieNode(*player.displayList());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->firstChild(), box) << "the movie's clip is still there, nothing loaded over it";
  });
}

}  // namespace
}  // namespace player::test
