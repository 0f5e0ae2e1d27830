// The classic SharedObject natives (id 2106) on a store over a temporary
// folder and a scripted connection: getLocal and getRemote (reuse after
// the collections, secure objects over HTTP, refused names, the networking
// permission, BadPersistence), flush with its minimum, getSize, clear,
// setFps, connect with a URI mismatch, close inside onSync, and the disk
// usage of a site.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "classic/natives/SharedObjectNatives.h"
#include "classic/sharedobjects/SharedObjectConnection.h"
#include "classic/sharedobjects/tests/SharedObjectFixture.h"

namespace classic::test {
namespace {

struct QuietConnection : SharedObjectConnection {
  bool connected() override { return true; }
  std::string uri() override { return "rtmp://media.example.com/app?session=1"; }
  double clock() override { return 0; }
  int32_t objectEncoding() override { return 0; }
  void sendMessage(uint8_t, const uint8_t*, size_t, double) override { ++messages; }
  void registerSharedObject(SharedObject*) override {}
  void unregisterSharedObject(SharedObject*) override {}
  void reportStatus(std::string_view, std::string_view) override {}
  void dispatchCall(ScriptObject*, const uint8_t*, size_t, int32_t) override {}
  int messages = 0;
};

// Calls the natives by index and collects the status codes they report. In these tests 0 is
// connect, 2 flush, 3 close, 4 getSize, 5 setFps and 6 clear, with a shared object as receiver;
// 202 is getLocal, 203 getRemote, and 204 and 302 getLocal into an object passed as first
// argument.
class SharedObjectNativesTest : public SharedObjectTest {
 protected:
  void SetUp() override {
    SharedObjectTest::SetUp();
    service.connection = &connection;
    // The class whose onStatus hears failures, recording the codes.
    soClass = object();
    set(global, "SharedObject", value(soClass));
    set(soClass, "prototype", value(object()));
    soHost.soClass = soClass;
    // Points the static recorder at this test's own list, which starts empty, so no codes carry
    // over from an earlier test.
    statusCodes = &codes;
    set(soClass, "onStatus", value(native(&recordStatus)));
  }
  // The store closes its objects while the references in `kept` still hold them; then those
  // references are dropped, and the base fixture goes last because both steps need what it set up.
  void TearDown() override {
    store->closeAll();
    for (ScriptObject* o : kept) gc::rcDecrement(o);
    SharedObjectTest::TearDown();
  }
  // A native is a plain function without captures, so it reaches the test's list through the
  // static pointer. An event without a readable code adds an empty string, which keeps the number
  // of reports right. The UTF-8 copy belongs to the caller and is freed here.
  static void recordStatus(ScriptObject*, void* record) {
    auto* info = static_cast<NativeCallInfo*>(record);
    ScriptObject* event = objectOfAtom(info->args[0]);
    ScriptProperty* code = event ? event->findVariableNamed("code") : nullptr;
    char* text = code ? ScriptAtom::toUtf8Copy(code->value) : nullptr;
    statusCodes->push_back(text ? text : "");
    gc::freeIfNotNull(text);
  }

  // A class operation; its result object is kept for the test's length.
  ScriptObject* call(int32_t index, std::vector<ScriptAtom> args) {
    const ScriptAtom& result = direct(sharedObjectNative, index, ScriptAtom(), std::move(args));
    // An answer that is no object becomes a null pointer, whether it was null or undefined. Tests
    // that care about the difference look at `last.kind()` as well.
    ScriptObject* made = result.kind() == kAtomObject ? objectOfAtom(result) : nullptr;
    if (made) {
      // The same object may be answered twice, as with getLocal of one name. Each answer then adds
      // a reference and an entry in `kept`, so TearDown's decrements match one for one.
      gc::rcIncrement(made);
      kept.push_back(made);
    }
    return made;
  }
  const ScriptAtom& method(ScriptObject* so, int32_t index, std::vector<ScriptAtom> args = {}) {
    return direct(sharedObjectNative, index, value(so), std::move(args));
  }
  ScriptAtom boolean(bool b) {
    ScriptAtom a;
    ScriptAtom::initBoolean(a, b);
    return a;
  }
  // Makes a remote object whose URI matches the QuietConnection and connects it. Each call puts a
  // new net connection object into the service, replacing the one a test may have set before.
  ScriptObject* connectedRemote(const char* soName) {
    service.netConnection = object();
    service.netConnection->setKind(kNetConnectionObjectKind);
    ScriptObject* so = call(203, {string(soName), string("rtmp://media.example.com/app")});
    method(so, 0, {value(service.netConnection)});
    return so;
  }

  ScriptObject* soClass = nullptr;
  QuietConnection connection;
  std::vector<ScriptObject*> kept;
  std::vector<std::string> codes;
  // The list that recordStatus fills. A test may point it at another list for a while, but must
  // point it back before that list goes out of scope.
  static inline std::vector<std::string>* statusCodes = nullptr;
};

TEST_F(SharedObjectNativesTest, GetLocalMakesOneLiveObjectAName) {
  ScriptObject* a = call(202, {string("game")});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind(), kSharedObjectKind);
  ASSERT_NE(member(a, "data"), nullptr);
  EXPECT_EQ(member(a, "data")->kind(), ScriptObject::kSharedDataKind);
  EXPECT_EQ(SharedObject::of(a)->flags(), kStoredOnDevice | kLocalOnly);
  // The first getLocal of a name triggers no collection. The repeated one below triggers two,
  // recorded as false and then true, before it hands back the existing object.
  EXPECT_TRUE(service.collections.empty());
  EXPECT_EQ(call(202, {string("game")}), a);
  EXPECT_EQ(service.collections, (std::vector<bool>{false, true}));  // reused only once found alive twice
  ScriptObject* target = object();
  EXPECT_EQ(call(204, {value(target), string("other")}), target);
  // Asks for the name that the target already stands for, which is accepted. Below, `a` stands for
  // "game" and is refused "third", so the conflict is a different name, not a second request.
  EXPECT_EQ(call(302, {value(target), string("other")}), target);
  EXPECT_TRUE(codes.empty());
  // An object that already stands for a shared object takes no other.
  EXPECT_EQ(call(204, {value(a), string("third")}), nullptr);
  // `call` gives a null pointer for undefined too; this line pins the answer to null.
  EXPECT_EQ(last.kind(), kAtomNull);
  EXPECT_EQ(SharedObject::of(a)->name(), "game");
}

TEST_F(SharedObjectNativesTest, RefusedRequestsAnswerNull) {
  struct Case {
    const char* what;
    int32_t index;
    bool secure;
    const char* name;
    int32_t networking;
    // Refusals differ in what the script hears. The getLocal into an object and the refused name
    // report a failure, while the plain secure getLocal and the one without networking answer null
    // in silence.
    bool failed;  // reported as SharedObject.Failed
  } cases[] = {
      {"secure getLocal over HTTP", 202, true, "s", 0, false},
      {"secure getLocal into an object over HTTP", 204, true, "s", 0, true},
      {"a refused name", 202, false, "a b", 0, true},
      {"no networking", 202, false, "s", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each row, so a report from one case can't satisfy or spoil the next.
    codes.clear();
    service.networking = c.networking;
    std::vector<ScriptAtom> args = {string(c.name), ScriptAtom(), boolean(c.secure)};
    // Index 204 takes the target object first, so the name, the path and the secure flag each move
    // one place to the right.
    if (c.index == 204) args.insert(args.begin(), value(object()));
    EXPECT_EQ(call(c.index, args), nullptr);
    EXPECT_EQ(last.kind(), kAtomNull);
    EXPECT_EQ(codes, c.failed ? std::vector<std::string>{"SharedObject.Failed"} : std::vector<std::string>{});
  }
  // Privileged content keeps its shared objects without networking.
  service.movie.privileged = true;
  // The last row left `networking` at 2, the value that just refused this same name. Only the
  // privilege has changed since.
  EXPECT_NE(call(202, {string("s")}), nullptr);
  // A secure object from an HTTPS movie.
  service.movie.movieUrl = "https://example.com/m.swf";
  // The secure flag that the first row saw refused is now accepted, with the movie's URL changed
  // to HTTPS.
  EXPECT_NE(call(202, {string("s"), ScriptAtom(), boolean(true)}), nullptr);
}

TEST_F(SharedObjectNativesTest, GetRemoteTwiceReusesAndReportsBadPersistence) {
  const ScriptAtom uri = string("rtmp://media.example.com/app");
  ScriptObject* a = call(203, {string("room"), uri});
  ASSERT_NE(a, nullptr);
  // The third argument decides the flags: left out it gives 0, true gives persistence on the
  // server, and a path string such as "/games" gives persistence on the server and storage on the
  // device.
  EXPECT_EQ(SharedObject::of(a)->flags(), 0);
  EXPECT_EQ(call(203, {string("room"), uri}), a);
  ScriptObject* persistent = call(203, {string("p"), uri, boolean(true)});
  EXPECT_EQ(SharedObject::of(persistent)->flags(), kPersistentOnServer);
  std::vector<std::string> seen;
  // A separate list, so that the check below sees just the codes of the one call that repeats "p".
  statusCodes = &seen;
  set(persistent, "onStatus", value(native(&recordStatus)));
  // The object was made with true and is now asked for with a path, a different persistence. The
  // existing object is still returned with its answer intact, and the mismatch is told through its
  // onStatus.
  EXPECT_EQ(call(203, {string("p"), uri, string("/")}), persistent);
  EXPECT_EQ(seen, std::vector<std::string>{"SharedObject.BadPersistence"});
  // Restored before `seen` goes out of scope, so that a report during TearDown can't write into a
  // destroyed list.
  statusCodes = &codes;
  ScriptObject* stored = call(203, {string("q"), uri, string("/games")});
  EXPECT_EQ(SharedObject::of(stored)->flags(), kPersistentOnServer | kStoredOnDevice);
  EXPECT_EQ(call(203, {string("r")}), nullptr);                                    // no URI
  EXPECT_EQ(call(203, {string("r"), uri, ScriptAtom(), boolean(true)}), nullptr);  // secure over HTTP
}

TEST_F(SharedObjectNativesTest, FlushGetSizeAndClear) {
  ScriptObject* so = call(202, {string("game")});
  EXPECT_EQ(method(so, 4).numberValue(), 0);  // empty data
  set(member(so, "data"), "n", number(1));
  EXPECT_GT(method(so, 4).numberValue(), 20);
  // A negative number, a numeric string and undefined are all accepted as the minimum, and each
  // flush succeeds. The three flushes write the same object, so one file is in the tree
  // afterwards.
  for (const ScriptAtom& minimum : {number(-5), string("9"), ScriptAtom()}) {
    EXPECT_EQ(method(so, 2, {minimum}).value(), kAtomTrue);
  }
  EXPECT_EQ(files->tree().size(), 1u);
  // Asks for room for 204800 bytes while the data holds a single number, so the refusal comes from
  // the minimum and not from the size of the data.
  EXPECT_EQ(method(so, 2, {number(200 * 1024)}).value(), kAtomFalse);  // over the domain's limit
  // Clear works on both sides: the variable is gone from `data`, and the flushed file is gone from
  // the tree.
  method(so, 6);
  EXPECT_EQ(get(member(so, "data"), "n").kind(), kAtomUndefined);
  EXPECT_TRUE(files->tree().empty());
}

// A movie below version 6 names its objects in the system code page: a
// name of a byte that is no UTF-8 is an object of its own, flushed to the
// file its escaped byte names, and the name rules hold for it.
TEST_F(SharedObjectNativesTest, NamesOfMoviesBelowVersion6AreCodePageText) {
  names->version = 5;
  ScriptObject* so = call(202, {string("\x8E")});
  ASSERT_NE(so, nullptr);
  EXPECT_TRUE(codes.empty());
  set(member(so, "data"), "n", number(1));
  EXPECT_EQ(method(so, 2).value(), kAtomTrue);
  // The name's byte 0x8E is written as its two hex digits with a `#` between them, 8#E. Further
  // down, the two bytes 0xC3 0xA9 become C#3 and A#9, hence C#3A#9.
  EXPECT_EQ(files->tree(),
            std::vector<std::string>{"#SharedObjects/ABCDEFGH/example.com/games/m.swf/8#E.sol"});
  EXPECT_EQ(call(202, {string("\x8E")}), so) << "found again by its name";
  // The space breaks the same name rule as "a b" does in RefusedRequestsAnswerNull, although the
  // text begins with a byte that is no UTF-8.
  EXPECT_EQ(call(202, {string("\x8E b")}), nullptr);
  EXPECT_EQ(codes, std::vector<std::string>{"SharedObject.Failed"});

  // From version 6 the text is UTF-8: the same letter is the escape of
  // its two bytes, another object.
  names->version = 6;
  ScriptObject* utf8 = call(202, {string("\xC3\xA9")});
  ASSERT_NE(utf8, nullptr);
  EXPECT_NE(utf8, so);
  set(member(utf8, "data"), "n", number(2));
  EXPECT_EQ(method(utf8, 2).value(), kAtomTrue);
  EXPECT_EQ(files->tree(),
            (std::vector<std::string>{"#SharedObjects/ABCDEFGH/example.com/games/m.swf/8#E.sol",
                                      "#SharedObjects/ABCDEFGH/example.com/games/m.swf/C#3A#9.sol"}));
}

// The interval is 1000 ms divided by the rate: 10 gives 100, and the string "4" is converted and
// gives 250. A rate of 0 gives an infinite interval, -1 goes back to the host's default, and a
// call without argument leaves the last value, 250, in place.
TEST_F(SharedObjectNativesTest, SetFpsChoosesTheSendInterval) {
  ScriptObject* so = connectedRemote("room");
  SharedObject* core = SharedObject::of(so);
  method(so, 5, {number(0)});
  EXPECT_TRUE(std::isinf(core->sendInterval()));
  method(so, 5, {number(10)});
  EXPECT_EQ(core->sendInterval(), 100);
  method(so, 5, {number(-1)});
  EXPECT_EQ(core->sendInterval(), soHost.interval);
  method(so, 5, {string("4")});
  EXPECT_EQ(core->sendInterval(), 250);
  method(so, 5);
  EXPECT_EQ(core->sendInterval(), 250);
}

TEST_F(SharedObjectNativesTest, ConnectChecksTheConnectionAndItsUri) {
  service.netConnection = object();
  service.netConnection->setKind(kNetConnectionObjectKind);
  ScriptObject* local = call(202, {string("l")});
  method(local, 0, {value(service.netConnection)});
  // The connect of a local object is ignored without a status code; the single code expected
  // further down comes from the mismatching remote object.
  EXPECT_EQ(SharedObject::of(local)->connection(), nullptr);  // local only
  ScriptObject* other = call(203, {string("o"), string("rtmp://elsewhere.example.com/app")});
  set(other, "onStatus", value(native(&recordStatus)));
  method(other, 0, {value(service.netConnection)});
  EXPECT_EQ(codes, std::vector<std::string>{"SharedObject.UriMismatch"});
  // A refused connect leaves the object unconnected, so a script can't go on using it by ignoring
  // the status.
  EXPECT_EQ(SharedObject::of(other)->connection(), nullptr);
  ScriptObject* so = connectedRemote("room");
  EXPECT_EQ(SharedObject::of(so)->connection(), &connection);
  // Counts over the whole test, so it also shows that the two refused connects above sent nothing.
  EXPECT_EQ(connection.messages, 1);  // the use message
}

TEST_F(SharedObjectNativesTest, CloseInsideOnSyncWaitsForTheStoreWidePass) {
  ScriptObject* so = connectedRemote("room");
  // The onSync handler must convert to a plain function pointer and so can't capture `this`. A
  // static local can be used without a capture.
  static SharedObjectNativesTest* test = nullptr;
  test = this;
  set(so, "onSync", value(native([](ScriptObject*, void* record) {
        auto* info = static_cast<NativeCallInfo*>(record);
        test->direct(sharedObjectNative, 3, info->thisValue, {});
      })));
  const uint8_t useSuccess[] = {0, 4, 'r', 'o', 'o', 'm', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0};
  // Runs onSync, and with it the close, while the store is still handling the message. The object
  // is merely marked as closing and keeps its connection; the later syncAll drops the connection
  // and clears the mark.
  store->dispatchMessage(19, useSuccess, sizeof useSuccess, &connection);
  SharedObject* core = SharedObject::of(so);
  EXPECT_TRUE(core->closePending());
  EXPECT_EQ(core->connection(), &connection);
  store->syncAll(1, false);
  EXPECT_FALSE(core->closePending());
  EXPECT_EQ(core->connection(), nullptr);
}

TEST_F(SharedObjectNativesTest, DiskUsageOfASiteIsForPrivilegedCallersOnly) {
  const std::string installation = store->folders().installation;
  // A file of 100 bytes is counted as 1024 below, so usage is rounded up to whole kibibytes.
  files->writeBytes(installation + "/example.com/m.swf/a.sol", 100);
  EXPECT_EQ(direct(sharedObjectNative, 206, ScriptAtom(), {string("http://example.com/")}).kind(),
            kAtomUndefined);
  service.movie.privileged = true;
  // The file lies under example.com, yet a URL on a.example.com finds it, so usage is counted for
  // the site and not for the exact host. Index 207 gives the same total for a URL with a path.
  EXPECT_EQ(direct(sharedObjectNative, 206, ScriptAtom(), {string("http://a.example.com/")}).numberValue(),
            1024);
  EXPECT_EQ(direct(sharedObjectNative, 207, ScriptAtom(), {string("http://example.com/x")}).numberValue(),
            1024);
  // The caller is still privileged here, so the undefined comes from the argument, which is a
  // number and no URL.
  EXPECT_EQ(direct(sharedObjectNative, 206, ScriptAtom(), {number(1)}).kind(), kAtomUndefined);
}

// Every index with random argument kinds, counts and receivers (the
// fuzzer's decoding over seeded bytes): nothing crashes or leaves values
// on the stack.
TEST_F(SharedObjectNativesTest, EveryIndexRunsCleanOnRandomArguments) {
  service.netConnection = object();
  service.netConnection->setKind(kNetConnectionObjectKind);
  ScriptObject* shared[] = {call(202, {string("a")}),
                            call(203, {string("b"), string("rtmp://media.example.com/app")})};
  // A fixed seed makes mt19937 give the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(2106);
  std::vector<uint8_t> bytes(64);
  const int32_t indexes[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 201, 202, 203, 204, 205, 206, 207, 302, 303};
  for (int32_t index : indexes) {
    for (int round = 0; round < 20; ++round) {
      for (uint8_t& b : bytes) b = uint8_t(random());
      FuzzBytes input{bytes.data(), bytes.size()};
      fuzzCall(sharedObjectNative, index, input);
      // Besides the decoded call, each index runs on a real shared object, the local one in even
      // rounds and the remote one in odd rounds.
      direct(sharedObjectNative, index, value(shared[round & 1]),
             {string("x"), value(service.netConnection)});
    }
  }
  // Checked once after all 360 rounds, so a failure doesn't say which index left a value behind.
  EXPECT_EQ(stackSize(), 0);
}

// The whole registry's fuzz decoding with the shared objects served.
TEST_F(NativesWithSharedObjects, EveryIdRunsCleanWithSharedObjects) {
  std::mt19937 random(2107);
  std::vector<uint8_t> bytes(64);
  // The fixture isn't rebuilt between rounds, so each round runs on whatever state the earlier
  // ones left.
  for (int round = 0; round < 300; ++round) {
    for (uint8_t& b : bytes) b = uint8_t(random());
    runFuzzedCalls(bytes.data(), bytes.size());
  }
  EXPECT_EQ(stackSize(), 0);
}

}  // namespace
}  // namespace classic::test
