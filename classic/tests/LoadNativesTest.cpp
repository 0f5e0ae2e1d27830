// The classic send-and-load natives (id 301) and the URL permission
// request (id 15) over a load host of the test's own: the requests they
// build (URL, flags, window, body, header text, target) as a table, the
// up-front refusals that leave nothing behind, the progress properties of
// the receiving object, decode handed on with its text, and the resolve
// question asked only for a string URL on an object with a context.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "classic/natives/ClassicLoadHost.h"
#include "classic/tests/ClassicNativesFixture.h"

namespace classic::test {
namespace {

// Records each call instead of loading anything. Requests are stored by value and texts as
// std::string, so a test can inspect them after the native has returned.
struct FakeLoadHost final : ClassicLoadHost {
  void submitDataRequest(ClassicDataRequest& request) override { requests.push_back(request); }
  void decodeVariables(ScriptObject* object, const char* text) override {
    decoded.emplace_back(object, text);
  }
  void resolveUrl(ScriptObject* object, const char* url) override { questions.emplace_back(object, url); }
  std::vector<ClassicDataRequest> requests;
  std::vector<std::pair<ScriptObject*, std::string>> decoded, questions;
};

struct LoadTestHost final : TestHost {
  ClassicLoadHost* loads() override { return &load; }
  // Read at each call, so a test can change codePage between two calls on the same natives.
  bool useCodePage() override { return codePage; }
  FakeLoadHost load;
  bool codePage = false;
};

class LoadNativesTest : public NativesTest {
 protected:
  // The base fixture is set up first; makeNatives then ties the natives to this test's host, whose
  // records the tests read.
  void SetUp() override {
    NativesTest::SetUp();
    makeNatives(loadHost);
  }
  FakeLoadHost& host() { return loadHost.load; }
  // A variables object whose text is "a=1".
  ScriptObject* variables() {
    ScriptObject* o = object();
    ScriptObject* toString = native([](ScriptObject*, void* record) {
      auto* c = static_cast<NativeCallInfo*>(record);
      ScriptAtom::initStringFromText(c->result, c->player->services(), "a=1", 8);
    });
    set(o, "toString", value(toString));
    return o;
  }
  // Runs a native of the send-and-load family and reduces its result to a word, so a table can
  // tell "false" from "undefined". A null receiver is passed as a default ScriptAtom. Both
  // booleans are recognised by the kind kAtomFalse; booleanValue then tells them apart.
  std::string result(int32_t index, ScriptObject* receiver, std::vector<ScriptAtom> args) {
    const ScriptAtom& r =
        direct(classicSendAndLoadNative, index, receiver ? value(receiver) : ScriptAtom(), args);
    if (r.kind() == kAtomUndefined) return "undefined";
    return r.kind() == kAtomFalse ? (r.booleanValue() ? "true" : "false") : text(r);
  }
  LoadTestHost loadHost;
};

TEST_F(LoadNativesTest, TheRequestsTheMethodsBuild) {
  // A POST without a content type of its own is sent as form data.
  const std::string kForm = "application/x-www-form-urlencoded";
  // One answer object serves all rows, while the receiver is made anew for each, so the target
  // check can tell the two apart.
  ScriptObject* answer = object();
  // The rows fix how arguments are read. The method matches in either case ("get", "GET"), and "x"
  // is sent as a post. An undefined or null window gives no window, but an empty string gives an
  // empty one. By GET the variables follow a "?" even when the URL already has one: "page?x=1"
  // becomes "page?x=1?a=1".
  const struct {
    const char* what;
    int32_t index;
    std::vector<ScriptAtom> args;
    std::string url;
    uint32_t flags;
    std::optional<std::string> window, body, headers;
    bool targetIsReceiver = false, targetIsAnswer = false;
  } cases[] = {
      {"load", 0, {string("data.txt")}, "data.txt", 0xC0, {}, {}, {}, true, false},
      {"send by get", 1, {string("page?x=1"), ScriptAtom(), string("get")}, "page?x=1?a=1", 0x41, {}, {}, {}},
      {"send by post",
       1,
       {string("page"), ScriptAtom{kAtomNull}, string("POST")},
       "page",
       0x42,
       {},
       "a=1",
       kForm},
      {"send without method", 1, {string("page"), string("")}, "page", 0x02, "", "a=1", kForm},
      {"send to a window",
       1,
       {string("page"), string("_blank"), string("x")},
       "page",
       0x02,
       "_blank",
       "a=1",
       kForm},
      {"sendAndReceive", 2, {string("page"), value(answer)}, "page", 0xC2, {}, "a=1", kForm, false, true},
      {"sendAndReceive by get",
       2,
       {string("p"), value(answer), string("GET")},
       "p?a=1",
       0xC1,
       {},
       {},
       {},
       false,
       true},
      {"a plain request", 7, {string("ping"), string("ignored")}, "ping", 0x02, {}, {}, {}},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so that the single request found below belongs to this row.
    host().requests.clear();
    // A new object each time, because a load leaves progress properties on its receiver.
    ScriptObject* receiver = variables();
    EXPECT_EQ(result(c.index, receiver, c.args), "true") << c.what;
    ASSERT_EQ(host().requests.size(), 1u) << c.what;
    const ClassicDataRequest& r = host().requests[0];
    EXPECT_EQ(r.url, c.url) << c.what;
    EXPECT_EQ(r.flags, c.flags) << c.what;
    EXPECT_EQ(r.window, c.window) << c.what;
    EXPECT_EQ(r.body, c.body) << c.what;
    // Here a missing header text and an empty one count as equal. Window and body are compared as
    // optionals, where the two differ.
    EXPECT_EQ(r.headerText.value_or(""), c.headers.value_or("")) << c.what;
    EXPECT_FALSE(r.customHeaders) << c.what;
    // With neither flag set, the request must carry no target object at all.
    ScriptObject* expected = c.targetIsReceiver ? receiver : c.targetIsAnswer ? answer : nullptr;
    EXPECT_EQ(r.target, expected) << c.what;
  }
}

// A receiver whose text is in the system code page ("caf\x8E=1", "café"
// in Mac Roman, a string of old rules) is sent as UTF-8 by a code-page
// player from version 6; otherwise its bytes go as they are.
TEST_F(LoadNativesTest, CodePageTextIsSentAsUtf8FromVersion6) {
  ScriptObject* o = object();
  ScriptObject* toString = native([](ScriptObject*, void* record) {
    auto* c = static_cast<NativeCallInfo*>(record);
    ScriptAtom::initStringFromText(c->result, c->player->services(), "caf\x8E=1", 5);
  });
  set(o, "toString", value(toString));
  // The byte 0x8E becomes the two bytes 0xC3 0xA9 only when both conditions hold: version 6 and a
  // code-page player. The other two rows each drop one condition and keep the byte.
  const struct {
    int32_t version;
    bool codePage;
    const char* body;
  } cases[] = {
      {6, true, "caf\xC3\xA9=1"},
      {6, false, "caf\x8E=1"},
      {5, true, "caf\x8E=1"},
  };
  for (const auto& c : cases) {
    // Version and code-page switch are set before the calls, and the same object is used
    // throughout, so only these two settings can change the bytes.
    names->version = c.version;
    loadHost.codePage = c.codePage;
    EXPECT_EQ(result(1, o, {string("page")}), "true");
    // Requests pile up over the rows, so the newest is read with back(), which needs a list that
    // is not empty.
    ASSERT_FALSE(host().requests.empty());
    EXPECT_EQ(host().requests.back().body.value_or("<none>"), c.body) << c.version << " " << c.codePage;
    // By GET the same text travels in the URL, and it must be converted, or left alone, just as in
    // the body.
    result(1, o, {string("page"), ScriptAtom(), string("GET")});
    EXPECT_EQ(host().requests.back().url, std::string("page?") + c.body) << c.version << " " << c.codePage;
  }
}

TEST_F(LoadNativesTest, AReceivingObjectStartsWithItsProgressProperties) {
  ScriptObject* receiver = variables();
  EXPECT_EQ(result(0, receiver, {string("data.txt")}), "true");
  // The kind is checked first, so that an undefined value cannot pass for the boolean false.
  EXPECT_EQ(get(receiver, "loaded").kind(), kAtomFalse);
  EXPECT_FALSE(get(receiver, "loaded").booleanValue());
  EXPECT_EQ(numberOf(receiver, "_bytesLoaded"), 0);
  // The property itself is looked up, since its value is undefined and reading the value alone
  // would not show that the property exists.
  ScriptProperty* total = receiver->findVariableNamed("_bytesTotal");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->value.kind(), kAtomUndefined);
  // Both of the lowest two flag bits must be set; other bits are left open.
  EXPECT_EQ(total->flags() & 3, 3u);
}

TEST_F(LoadNativesTest, RefusalsUpFrontLeaveNoRequest) {
  ScriptObject* receiver = variables();
  // The scripting prefix is refused in either letter case. The last row passes no receiver, so
  // there is no object whose variables could be sent.
  const struct {
    const char* what;
    int32_t index;
    std::vector<ScriptAtom> args;
    bool objectReceiver;
  } cases[] = {
      {"a scripting URL", 0, {string("asfunction:foo")}, true},
      {"a scripting URL in capitals", 1, {string("ASFunction:foo,bar")}, true},
      {"no URL", 0, {}, true},
      {"a string as the answer object", 2, {string("page"), string("answer")}, true},
      {"one argument for sendAndReceive", 2, {string("page")}, true},
      {"a post without an object", 1, {string("page")}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(result(c.index, c.objectReceiver ? receiver : nullptr, c.args), "false") << c.what;
    // The list is not cleared between rows: it must still be empty after each one.
    EXPECT_TRUE(host().requests.empty()) << c.what;
  }
  // The refused loads must also stop before the progress properties are put on the receiver.
  EXPECT_EQ(receiver->findVariableNamed("loaded"), nullptr);
}

TEST_F(LoadNativesTest, APostCarriesItsContentTypeAndCustomHeaders) {
  ScriptObject* receiver = variables();
  set(receiver, "contentType", string("text/xml"));
  // Names and values alternate. The pair X-A and 1 becomes the line "X-A: 1" after the content
  // type, with no line break at the end, while the Referer pair is left out.
  ScriptObject* headers = arrayOf({string("X-A"), string("1"), string("Referer"), string("refused")});
  set(receiver, "_customHeaders", value(headers));
  EXPECT_EQ(result(1, receiver, {string("page")}), "true");
  ASSERT_EQ(host().requests.size(), 1u);
  EXPECT_EQ(host().requests[0].headerText, "text/xml\r\nX-A: 1");
  EXPECT_TRUE(host().requests[0].customHeaders);
  // By GET the same object sends no header text at all.
  EXPECT_EQ(result(1, receiver, {string("page"), ScriptAtom(), string("GET")}), "true");
  ASSERT_EQ(host().requests.size(), 2u);
  // Checked as an optional, so an empty header text would fail here, unlike in the table test.
  EXPECT_FALSE(host().requests[1].headerText);
  EXPECT_FALSE(host().requests[1].customHeaders);
}

TEST_F(LoadNativesTest, DecodeHandsTheTextOnAndAnswersNothing) {
  ScriptObject* receiver = variables();
  // The answer is undefined even though the text was handed on. The host receives it still
  // encoded, with "%20" as it came.
  EXPECT_EQ(result(3, receiver, {string("a=1&b=x%20y")}), "undefined");
  ASSERT_EQ(host().decoded.size(), 1u);
  EXPECT_EQ(host().decoded[0].first, receiver);
  EXPECT_EQ(host().decoded[0].second, "a=1&b=x%20y");
  EXPECT_TRUE(host().requests.empty());
}

TEST_F(LoadNativesTest, ResolveAsksOnlyForAStringUrlOfAnObjectWithAContext) {
  ScriptObject* asker = object();
  // Returns the total number of questions so far, not whether this call asked one. The zeros below
  // therefore also show that no earlier call asked.
  auto ask = [&](int32_t index, ScriptObject* receiver, std::vector<ScriptAtom> args) {
    direct(classicUrlResolveNative, index, receiver ? value(receiver) : ScriptAtom(), std::move(args));
    return host().questions.size();
  };
  EXPECT_EQ(ask(0, asker, {string("http://example.org/")}), 0u) << "no context";
  // Set only after the first call, which needs an object without a context. From here on, each
  // refused call differs from the accepted last one in a single point: the argument, the index or
  // the receiver.
  asker->setSecurityContext(contexts->remote(1));
  EXPECT_EQ(ask(0, asker, {number(3)}), 0u);
  EXPECT_EQ(ask(1, asker, {string("http://example.org/")}), 0u);
  EXPECT_EQ(ask(0, nullptr, {string("http://example.org/")}), 0u);
  EXPECT_EQ(ask(0, asker, {string("http://example.org/")}), 1u);
  EXPECT_EQ(host().questions[0].first, asker);
  EXPECT_EQ(host().questions[0].second, "http://example.org/");
}

}  // namespace
}  // namespace classic::test

namespace classic::test {
namespace {

// The movie-clip loader over a load host that resolves every text to
// itself and whose root access a test sets.
struct ClipLoadHost final : ClassicLoadHost {
  // Stores a copy of the load, so its fields can be checked after the native returns.
  void submitClipLoad(ClassicClipLoad& load) override { loads.push_back(load); }
  void submitUnload(const std::string& target, uint32_t) override { unloads.push_back(target); }
  std::optional<std::string> resolveLoadTarget(const char* text, player::ScriptThread*, uint32_t*) override {
    // The one text that resolves to nothing, which lets a test name a missing target.
    if (std::string(text) == "nowhere") return std::nullopt;
    return std::string(text);
  }
  bool mayAccessRoot() override { return rootAccess; }
  std::vector<ClassicClipLoad> loads;
  std::vector<std::string> unloads;
  bool rootAccess = true;
};

struct ClipTestHost final : TestHost {
  ClassicLoadHost* loads() override { return &load; }
  ClipLoadHost load;
};

class ClipLoaderNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    makeNatives(clipHost);
  }
  // The context goes on before the constructor runs, because the version reaches the native only
  // through it.
  ScriptObject* newLoader(int32_t version) {
    ScriptObject* loader = object();
    loader->setSecurityContext(contexts->make("http://example.org/movie.swf", version));
    direct(movieClipLoaderNatives, 0, value(loader), {}, true);
    return loader;
  }
  // Like the helper for the load natives, with "object" as a further word. The object itself has
  // to be fetched separately.
  std::string call(ScriptObject* loader, int32_t index, std::vector<ScriptAtom> args) {
    const ScriptAtom& r = direct(movieClipLoaderNatives, index, value(loader), std::move(args));
    if (r.kind() == kAtomUndefined) return "undefined";
    if (r.kind() == kAtomObject) return "object";
    return r.kind() == kAtomFalse ? (r.booleanValue() ? "true" : "false") : text(r);
  }
  ClipLoadHost& host() { return clipHost.load; }
  ClipTestHost clipHost;
};

TEST_F(ClipLoaderNativesTest, TheConstructorGivesListenersAndFromVersion9ThePolicyFlag) {
  for (int32_t version : {8, 9}) {
    ScriptObject* loader = newLoader(version);
    EXPECT_EQ(loader->kind(), kMovieClipLoaderObjectKind);
    ScriptObject* listeners = objectOfAtom(get(loader, "_listeners"));
    ASSERT_NE(listeners, nullptr);
    ASSERT_EQ(listeners->getLength(), 1);
    // The loader is its own first listener.
    EXPECT_EQ(objectOfAtom(get(listeners, "0")), loader);
    // The property must exist for version 9 and be absent for version 8.
    EXPECT_EQ(loader->findVariableNamed("checkPolicyFile") != nullptr, version == 9) << version;
  }
}

TEST_F(ClipLoaderNativesTest, LevelsByNumberAndByNameAndTheRefusals) {
  ScriptObject* loader = newLoader(9);
  // A number is turned into a level name: 3 gives the request target "_level3" and level 3,
  // without a target path. The same level given as a string fills the target path too.
  EXPECT_EQ(call(loader, 100, {string("a.swf"), number(3)}), "true");
  ASSERT_EQ(host().loads.size(), 1u);
  EXPECT_EQ(host().loads[0].requestTarget, "_level3");
  EXPECT_EQ(host().loads[0].level, 3);
  EXPECT_FALSE(host().loads[0].targetPath);
  EXPECT_EQ(host().loads[0].loader, loader);
  EXPECT_EQ(host().loads[0].flags & 0x40, 0x40u);
  EXPECT_EQ(call(loader, 100, {string("a.swf"), string("_level3")}), "true");
  ASSERT_EQ(host().loads.size(), 2u);
  EXPECT_EQ(host().loads[1].targetPath, "_level3");
  EXPECT_EQ(host().loads[1].requestTarget, "_level3");
  // The last two rows repeat the arguments accepted above, so the missing root access alone makes
  // them fail.
  const struct {
    const char* what;
    std::vector<ScriptAtom> args;
    bool rootAccess;
  } refused[] = {
      {"a scripting URL", {string("ASFunction:foo"), string("box")}, true},
      {"a number as the URL", {number(7), string("box")}, true},
      {"a target that names nothing", {string("a.swf"), string("nowhere")}, true},
      {"a boolean target", {string("a.swf"), ScriptAtom{kAtomTrue}}, true},
      {"a level number without root access", {string("a.swf"), number(3)}, false},
      {"a level name without root access", {string("a.swf"), string("_level3")}, false},
  };
  for (const auto& r : refused) {
    host().rootAccess = r.rootAccess;
    EXPECT_EQ(call(loader, 100, r.args), "false") << r.what;
  }
  // Still the two accepted loads: no refused row submitted anything.
  EXPECT_EQ(host().loads.size(), 2u);
  // The last row left root access off. It is restored so that the missing argument is the only
  // reason for the result below, which is undefined rather than false.
  host().rootAccess = true;
  EXPECT_EQ(call(loader, 100, {string("a.swf")}), "undefined") << "one argument";
}

TEST_F(ClipLoaderNativesTest, ProgressOfNothingIsAnEmptyObjectAndUnloadTakesItsKinds) {
  ScriptObject* loader = newLoader(9);
  EXPECT_EQ(call(loader, 101, {string("nowhere")}), "object");
  // The helper returned only a word, so the object is taken from the fixture's last result before
  // another call is made.
  ScriptObject* progress = objectOfAtom(last);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->findVariableNamed("bytesLoaded"), nullptr);
  // A target of the wrong kind answers undefined for progress but false for unload.
  EXPECT_EQ(call(loader, 101, {ScriptAtom{kAtomTrue}}), "undefined");
  EXPECT_EQ(call(loader, 102, {ScriptAtom{kAtomTrue}}), "false");
  EXPECT_EQ(call(loader, 102, {number(2)}), "true");
  EXPECT_EQ(call(loader, 102, {string("box")}), "true");
  // The number 2 arrives as "_level2" and the string as it was. The exact list also shows that the
  // boolean target submitted no unload.
  EXPECT_EQ(host().unloads, (std::vector<std::string>{"_level2", "box"}));
  // This object never went through the loader's constructor, so arguments that worked on a loader
  // give undefined here.
  ScriptObject* plain = object();
  EXPECT_EQ(call(plain, 102, {number(2)}), "undefined") << "not a loader";
}

}  // namespace
}  // namespace classic::test
