// Loads the player's request queue carries out over its own libcurl road,
// played by the headless host against a python3 loopback server: a
// variables load into a clip (the server's log shows the player's default
// User-Agent, and the decoded pairs are python3's parse_qsl of the body;
// a body asking for the code page decodes as iconv reads Mac Roman; then
// through the host's own classic side, onto the clip's classic object; a
// loader's listener and a data object hearing a 404 through that side; a
// root field bound to the box's variable showing what the load set), and
// policy files whose HTTP loads end in the policy file manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/paths/UrlVariables.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/ZeroCountTable.h"
#include "gc/collector/GCObject.h"
#include "player/url/MovieClipLoader.h"
#include "player/url/URLStream.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/HeadlessPlayer.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "player/core/CorePlayer.h"
#include "player/core/PolicyFile.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/security/SecurityCallbackData.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "textfields/RichEdit.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::vector<uint8_t> oneBoxMovie() {
  mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
  m.frame().place(5, defineBoxSprite(m)).at(200, 100).name("box");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

std::string fromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// What python3's parse_qsl makes of the server's variables body (with
// "codepage": of the code-page body, as raw bytes).
Pairs pythonPairs(const std::string& body = "") {
  Pairs pairs;
  FILE* out = popen(("python3 " PLUMO_POLICY_SERVER " --pairs " + body).c_str(), "r");
  if (!out) return pairs;
  char line[512];
  while (fgets(line, sizeof line, out)) {
    const std::string text(line);
    const size_t space = text.find(' ');
    std::string value = text.substr(space + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    pairs.emplace_back(fromHex(text.substr(0, space)), fromHex(value));
  }
  pclose(out);
  return pairs;
}

// The bytes as iconv reads them from Mac Roman, the system code page, into
// UTF-8.
std::string macRomanToUtf8(const std::string& bytes) {
  std::string octal;
  char escape[8];
  for (unsigned char byte : bytes) {
    snprintf(escape, sizeof escape, "\\%03o", byte);
    octal += escape;
  }
  FILE* out = popen(("printf '" + octal + "' | iconv -f MACINTOSH -t UTF-8").c_str(), "r");
  if (!out) return "<iconv failed>";
  std::string text;
  char buffer[256];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, got);
  pclose(out);
  return text;
}

// The classic side's stand-in: the one clip by its instance name, and the
// variables a load hands it, decoded as the classic layer decodes them.
struct RecordingTargets : RequestTargets {
  explicit RecordingTargets(CorePlayer& player) : player(player) {}
  ScriptThread* findTargetClip(const char* path, SecurityContext*) override {
    if (std::string(path ? path : "") != "box") return nullptr;
    for (SObject* child = host::rootMovieNode(*player.displayList())->firstChild(); child;
         child = child->nextSibling())
      if (child->depth() == 5) return child->timeline();
    return nullptr;
  }
  void receiveVariables(const LoadedVariablesTarget& target, const char* text) override {
    ++deliveries;
    path = target.path;
    if (!text) return;
    classic::decodeUrlVariablePairs(
        text, false, target.movieVersion, false,
        [&](const std::string& n, const std::string& v) { pairs.emplace_back(n, v); });
  }
  CorePlayer& player;
  int deliveries = 0;
  std::string path;
  Pairs pairs;
};

class UrlLoadPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(played.load(movie(), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      if (useStandIn()) {
        targets = std::make_unique<RecordingTargets>(player);
        player.requests().setRequestTargets(targets.get());
      }
      contexts = std::make_unique<TestSecurityContexts>(player);
      requester = contexts->remote();
    });
  }
  void TearDown() override {
    played.usePlayer([&](CorePlayer& player) {
      player.policyFileManager().clear();
      if (targets) player.requests().setRequestTargets(nullptr);
      contexts.reset();
    });
  }
  virtual bool useStandIn() { return true; }
  virtual std::vector<uint8_t> movie() { return oneBoxMovie(); }
  void serve(const char* mode) {
    server = std::make_unique<platform::curl::test::LoopbackServer>(PLUMO_POLICY_SERVER, mode, log);
    ASSERT_GT(server->port(), 0);
  }
  // Ticks, with a little real time for the connection's thread, until the
  // condition holds or 30 seconds have gone (the collector's stress mode
  // makes ticks slow).
  bool tickUntil(const std::function<bool(CorePlayer&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      played.tick();
      bool reached = false;
      played.usePlayer([&](CorePlayer& player) { reached = done(player); });
      if (reached) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Queues a variables load of the server's /vars.txt into the clip "box"
  // from the remote requester and ticks until its target heard of it.
  bool loadVariablesIntoBox() {
    queueVariablesIntoBox();
    return tickUntil([&](CorePlayer&) { return targets->deliveries > 0; });
  }
  void queueVariablesIntoBox() {
    played.usePlayer([&](CorePlayer& player) {
      auto* request = new URLRequest(player.requests());
      request->setUrl(server->url("/vars.txt").c_str());
      request->setTarget("box");
      request->flags = kRequestDataLoad | kRequestTargetIsClip;
      request->securityContext = requester;
      EXPECT_TRUE(player.requests().queueUrlRequest(request));
    });
  }

  const std::string log = base::test::scratchPath("url_load_play_requests.txt");
  HeadlessPlayer played;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
  std::unique_ptr<RecordingTargets> targets;
  std::unique_ptr<TestSecurityContexts> contexts;
  SecurityContext* requester = nullptr;
};

TEST_F(UrlLoadPlay, AVariablesLoadSetsTheServersPairsOnItsClip) {
  std::remove(log.c_str());
  serve("variables");
  ASSERT_TRUE(loadVariablesIntoBox());
  EXPECT_EQ(targets->deliveries, 1);
  EXPECT_EQ(targets->path, "box");
  const Pairs expected = pythonPairs();
  ASSERT_EQ(expected.size(), 7u);
  EXPECT_EQ(targets->pairs, expected);
  const std::vector<std::string> requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("GET /vars.txt"), std::string::npos) << requests[0];
  EXPECT_NE(requests[0].find(std::string("User-Agent: ") + kDefaultUserAgent), std::string::npos)
      << requests[0];
}

// A body that asks for the code page itself: the escaped runs are Mac
// Roman text, converted as iconv converts it.
TEST_F(UrlLoadPlay, ACodePageVariablesLoadDecodesAsIconvDoes) {
  serve("codepage");
  ASSERT_TRUE(loadVariablesIntoBox());
  Pairs expected = pythonPairs("codepage");
  ASSERT_EQ(expected.size(), 4u);
  for (auto& [name, value] : expected) value = macRomanToUtf8(value);
  EXPECT_EQ(expected[1].second, "caf\xC3\xA9");
  EXPECT_EQ(targets->pairs, expected);
}

TEST_F(UrlLoadPlay, AVariablesLoadThatFailsTellsItsTargetOfNothing) {
  serve("missing");
  ASSERT_TRUE(loadVariablesIntoBox());
  EXPECT_TRUE(targets->pairs.empty());
}

// The host's own classic side: the clip "box" named by its target text
// gets the server's pairs as variables of its classic object, in order,
// with the values python3's parse_qsl reads.
class ClassicVariablesPlay : public UrlLoadPlay {
 protected:
  bool useStandIn() override { return false; }
  // The variables of the box's classic object, as UTF-8 pairs in order.
  Pairs boxVariables(CorePlayer& player) {
    Pairs out;
    SObject* box = nullptr;
    for (SObject* child = host::rootMovieNode(*player.displayList())->firstChild(); child;
         child = child->nextSibling())
      if (child->depth() == 5) box = child;
    auto* object = box && box->timeline()
                       ? dynamic_cast<classic::ScriptObject*>(box->timeline()->scriptObject())
                       : nullptr;
    if (!object) return out;
    classic::ScriptPropertyIterator it;
    it.init(object, false);
    while (classic::ScriptProperty* record = it.next()) {
      classic::ScriptAtom name;
      record->nameAtom(name);
      char* nameText = classic::ScriptAtom::toUtf8Copy(name);
      char* valueText = classic::ScriptAtom::toUtf8Copy(record->valueAtom());
      out.emplace_back(nameText ? nameText : "", valueText ? valueText : "");
      gc::freeIfNotNull(nameText);
      gc::freeIfNotNull(valueText);
    }
    return out;
  }
};

TEST_F(ClassicVariablesPlay, AVariablesLoadSetsTheClipsClassicVariables) {
  serve("variables");
  const Pairs expected = pythonPairs();
  ASSERT_EQ(expected.size(), 7u);
  queueVariablesIntoBox();
  Pairs got;
  ASSERT_TRUE(tickUntil([&](CorePlayer& player) {
    got = boxVariables(player);
    return got.size() >= expected.size();
  }));
  EXPECT_EQ(got, expected);
}

// A root field bound to the box's "greeting": the loaded variable shows in
// the field once a frame has gone by.
class BoundFieldPlay : public ClassicVariablesPlay {
 protected:
  std::vector<uint8_t> movie() override {
    mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
    mw::EditTextDef def;
    def.bounds = {0, 100 * 20, 0, 30 * 20};
    def.variableName = "box:greeting";
    const uint16_t field = m.takeId();
    m.add(mw::defineEditText(field, def));
    m.frame().place(5, defineBoxSprite(m)).at(200, 100).name("box");
    m.frame().place(6, field);
    for (int i = 0; i < 4; ++i) m.showFrame();
    return m.fws();
  }
  std::string shown(CorePlayer& player) {
    for (SObject* child = host::rootMovieNode(*player.displayList())->firstChild(); child;
         child = child->nextSibling())
      if (child->depth() == 6 && child->props().textEditor)
        return child->props().textEditor->getTextBytes(0, 0x7fffffff);
    return "<no field>";
  }
};

TEST_F(BoundFieldPlay, ALoadedVariableShowsInItsBoundField) {
  serve("variables");
  played.usePlayer([&](CorePlayer& player) { EXPECT_EQ(shown(player), ""); });
  queueVariablesIntoBox();
  std::string text;
  ASSERT_TRUE(tickUntil([&](CorePlayer& player) {
    text = shown(player);
    return text == "hello world";
  })) << text;
}

// The box's classic object as a loader's listener and as a variables
// object: native functions record what the classic side calls on it, one
// line each ("broadcastMessage onLoadError timeline URLNotFound 404").
class ClassicNoticesPlay : public ClassicVariablesPlay {
 protected:
  struct Recorder {
    std::vector<std::string>* heard;
    const char* name;
  };
  static std::string describe(const classic::ScriptAtom& atom) {
    switch (atom.kind()) {
      case classic::kAtomInteger:
        return std::to_string(atom.integerValue());
      case classic::kAtomString:
      case classic::kAtomName: {
        char* text = classic::ScriptAtom::toUtf8Copy(atom);
        const std::string out = text ? text : "";
        gc::freeIfNotNull(text);
        return out;
      }
      case classic::kAtomUndefined:
        return "undefined";
      default:
        return classic::ScriptAtom::toScriptThread(atom) ? "timeline" : "other";
    }
  }
  static void record(classic::ScriptObject*, void* call) {
    auto* info = static_cast<classic::NativeCallInfo*>(call);
    auto* recorder = static_cast<Recorder*>(info->nativeData);
    std::string line = recorder->name;
    for (int32_t i = 0; i < info->argc; ++i) line += " " + describe(info->args[i]);
    recorder->heard->push_back(line);
  }
  // The box's classic object, with the recorders defined on it.
  uintptr_t boxObject(CorePlayer& player) {
    SObject* box = nullptr;
    for (SObject* child = host::rootMovieNode(*player.displayList())->firstChild(); child;
         child = child->nextSibling())
      if (child->depth() == 5) box = child;
    player.requests().requestTargets().clipContext(box->timeline());  // makes the classic object
    auto* object = dynamic_cast<classic::ScriptObject*>(box->timeline()->scriptObject());
    if (!object) return 0;
    for (Recorder& recorder : recorders) object->defineNativeFunction(recorder.name, &record, &recorder);
    return classic::ScriptAtom::taggedWord(object, classic::kAtomObject);
  }
  std::vector<std::string> heard;
  Recorder recorders[3] = {{&heard, "broadcastMessage"}, {&heard, "onHTTPStatus"}, {&heard, "onData"}};
};

// A loadClip into a level whose server answers 404: the listener hears
// "onLoadError" with the level's timeline, "URLNotFound" and the status,
// and never "onLoadStart".
TEST_F(ClassicNoticesPlay, ALoadersListenerHearsNotFoundWithoutStart) {
  serve("missing");
  net::URLStream* stream = nullptr;
  played.usePlayer([&](CorePlayer& player) {
    const uintptr_t listener = boxObject(player);
    ASSERT_NE(listener, 0u);
    stream = player.requests().loadStreams()->newLoadStream();
    ASSERT_NE(stream, nullptr);
    net::URLStreamRequest request;
    request.location.resolve(server->url("/clip.swf").c_str(), nullptr, false);
    request.target.kind = net::StreamTarget::kNumber;
    request.target.number = 3;
    request.loader = new net::MovieClipLoader(listener, 3, nullptr);
    request.method = "GET";
    ASSERT_TRUE(stream->open(request));
    stream->startLoad();
  });
  ASSERT_TRUE(tickUntil([&](CorePlayer&) { return !heard.empty(); }));
  EXPECT_EQ(heard, std::vector<std::string>{"broadcastMessage onLoadError timeline URLNotFound 404"});
}

// A variables load into a variables object whose server answers 404: from
// version 8 the object's own handlers hear the status, then "onData" with
// undefined (the load brought nothing).
TEST_F(ClassicNoticesPlay, AVariablesObjectHearsTheStatusThenNoData) {
  serve("missing");
  played.usePlayer([&](CorePlayer& player) {
    const uintptr_t object = boxObject(player);
    ASSERT_NE(object, 0u);
    static_cast<classic::ScriptObject*>(classic::ScriptAtom{object}.untaggedPointer())
        ->setKind(uint8_t(kVariablesObjectKind));
    auto* request = new URLRequest(player.requests());
    request->setUrl(server->url("/vars.txt").c_str());
    request->targetObject = object;
    request->flags = kRequestDataLoad;
    request->securityContext = requester;
    EXPECT_TRUE(player.requests().queueUrlRequest(request));
  });
  ASSERT_TRUE(tickUntil([&](CorePlayer&) { return heard.size() >= 2; }));
  EXPECT_EQ(heard, (std::vector<std::string>{"onHTTPStatus 404", "onData undefined"}));
}

// A data load holds its target object while it runs: the object's count
// of references is one higher when its handler hears the load, and back
// where it was once the load has ended.
TEST_F(ClassicNoticesPlay, ALoadHoldsItsTargetObjectWhileItRuns) {
  serve("missing");
  struct Counts {
    classic::ScriptObject* object = nullptr;
    std::vector<uint32_t> heard;
  } counts;
  auto countOf = [](classic::ScriptObject* object) {
    return *gc::RCObject::countWordOf(object) & gc::kRCCountMask;
  };
  uint32_t before = 0;
  played.usePlayer([&](CorePlayer& player) {
    const uintptr_t word = boxObject(player);
    ASSERT_NE(word, 0u);
    counts.object = static_cast<classic::ScriptObject*>(classic::ScriptAtom{word}.untaggedPointer());
    counts.object->setKind(uint8_t(kVariablesObjectKind));
    counts.object->defineNativeFunction(
        "onData",
        [](classic::ScriptObject*, void* call) {
          auto* counted = static_cast<Counts*>(static_cast<classic::NativeCallInfo*>(call)->nativeData);
          counted->heard.push_back(*gc::RCObject::countWordOf(counted->object) & gc::kRCCountMask);
        },
        &counts);
    before = countOf(counts.object);
    auto* request = new URLRequest(player.requests());
    request->setUrl(server->url("/vars.txt").c_str());
    request->targetObject = word;
    request->flags = kRequestDataLoad;
    request->securityContext = requester;
    EXPECT_TRUE(player.requests().queueUrlRequest(request));
  });
  ASSERT_TRUE(tickUntil([&](CorePlayer&) { return !counts.heard.empty(); }));
  EXPECT_EQ(counts.heard[0], before + 1);
  EXPECT_TRUE(tickUntil([&](CorePlayer&) { return countOf(counts.object) == before; }))
      << countOf(counts.object) << " references, " << before << " before the load";
}

// A handler stored on a clip's classic object is known by its name's text
// among the player's clip-event names (ignoring case): "onEnterFrame" is
// clip event 1, "onload" 0, a load's "onHTTPStatus" none.
TEST_F(ClassicNoticesPlay, AStoredHandlerFindsItsClipEventByName) {
  const struct {
    const char* name;
    uint32_t mask;
  } cases[] = {{"onEnterFrame", 1u << 1}, {"onload", 1u << 0}, {"onHTTPStatus", 0}};
  for (const auto& c : cases) {
    played.usePlayer([&](CorePlayer& player) {
      const uintptr_t word = boxObject(player);
      ASSERT_NE(word, 0u);
      auto* object = static_cast<classic::ScriptObject*>(classic::ScriptAtom{word}.untaggedPointer());
      const uint32_t before = object->ownEventHandlerMask();
      object->defineNativeFunction(c.name, &record, &recorders[0]);
      EXPECT_EQ(object->ownEventHandlerMask() & ~before, c.mask) << c.name;
    });
  }
}

// A policy file named by script is loaded by the player's own fetcher, and
// the request parked on it is decided by what the server answered: a grant,
// nothing, the wrong content type, a redirect to another domain.
TEST_F(UrlLoadPlay, APolicyFileLoadEndsInTheManager) {
  const struct {
    const char* mode;
    int32_t state;
    int verdict;
  } cases[] = {{"shared", kPolicyInForce, 1},
               {"missing", kPolicyFailed, 0},
               {"html", kPolicyRefused, 0},
               // Redirected to "localhost", another domain: the stream
               // follows, and the manager refuses the file by its final URL.
               {"redirect", kPolicyRefused, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    serve(c.mode);
    int verdict = -1;
    const std::string policy = server->url("/crossdomain.xml");
    const std::string data = server->url("/data.txt");
    played.usePlayer([&](CorePlayer& player) {
      PolicyFileManager& manager = player.policyFileManager();
      manager.clear();
      manager.loadPolicyFile(policy.c_str(), requester);
      manager.checkRequest(new SecurityCallbackData(
          &player, requester, [&](SecurityCallbackData*, bool allowed) { verdict = allowed ? 1 : 0; },
          requester->urlText(), data.c_str(), requester->urlText(), data.c_str(),
          SecurityCallbackData::kDomainExact, false, false));
    });
    ASSERT_TRUE(tickUntil([&](CorePlayer&) { return verdict != -1; }));
    EXPECT_EQ(verdict, c.verdict);
    played.usePlayer([&](CorePlayer& player) {
      PolicyFile* file = player.policyFileManager().m_pFirstPolicy;
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->m_url, policy);
      EXPECT_EQ(file->m_state, c.state);
      if (std::string(c.mode) == "redirect") {
        EXPECT_EQ(file->m_finalUrl.rfind("http://localhost:", 0), 0u);
      }
    });
  }
}

}  // namespace
}  // namespace player::test
