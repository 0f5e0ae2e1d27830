// The classic LocalConnection natives (id 2200) between two players that
// share one area on a fake tick clock: the names connect registers, what
// send targets, the status each post reports to the sender, the access
// check of the receiving object, the call's arguments in order, and the
// per-user switch.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "classic/natives/LocalConnectionNatives.h"
#include "classic/sharedobjects/AmfValueHost.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "net/media/local/PlatformLocalConnectionManager.h"
#include "net/media/local/tests/LocalConnectionTestSupport.h"

namespace classic::test {
namespace {

class LocalConnectionNativesTest;
LocalConnectionNativesTest* g_localTest = nullptr;  // the running test, for the handlers below

// One player's side: its two manager slots and what it reports.
struct PlayerSide {
  net::testing::RecordingHost host;
  std::unique_ptr<net::PlatformLocalConnectionManager> global, perUser;
};

struct LocalHost final : TestHost, ClassicLocalConnections {
  ClassicLocalConnections* localConnections() override { return this; }
  net::LocalConnectionManager* manager(bool perUser, bool create) override {
    PlayerSide& side = sides[active];
    auto& slot = perUser ? side.perUser : side.global;
    if (!slot && create)
      slot = std::make_unique<net::PlatformLocalConnectionManager>(side.host, *segments, perUser, 501);
    return slot.get();
  }
  bool networkingNone() override { return noNetworking; }
  void warnPerUserLocked() override { ++warnings; }
  AmfValueHost& amfHost() override { return *amf; }
  std::string filePath(player::SecurityContext*) override { return "/movies/local.swf"; }

  net::LocalConnectionSegments* segments = nullptr;
  PlayerSide sides[2];
  int active = 0;
  bool noNetworking = false;
  int warnings = 0;
  std::unique_ptr<ClassicAmfHost> amf;
};

class LocalConnectionNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    makeNatives(local);
    local.amf = std::make_unique<ClassicAmfHost>(*calls, *objects, globals);
    local.segments = &segments;
    // File URLs are localWithFile, not trusted.
    contexts->globals().localSecurityEnforcement = player::LocalSecurityEnforcement();
    contexts->globals().localSecurityEnforcement.set(true);
    g_localTest = this;
  }
  void TearDown() override {
    for (ScriptObject* o : made) releaseNative(o);
    for (PlayerSide& side : local.sides) {
      side.global.reset();
      side.perUser.reset();
    }
    local.amf.reset();
    g_localTest = nullptr;
    NativesTest::TearDown();
  }

  // A LocalConnection object of the player in the context, with handlers
  // that record "onStatus" levels and "greet" arguments.
  ScriptObject* connection(int player, player::SecurityContext* context) {
    local.active = player;
    names->current = context;
    ScriptObject* o = object();
    o->setSecurityContext(context);
    direct(localConnectionNatives, 6, value(o), {}, true);
    made.push_back(o);
    set(o, "onStatus", value(native(&recordStatus)));
    set(o, "greet", value(native(&recordGreeting)));
    return o;
  }
  // A native method on the object; its result.
  const ScriptAtom& run(int player, ScriptObject* o, int32_t index, std::vector<ScriptAtom> args) {
    local.active = player;
    names->current = o->securityContext();
    return direct(localConnectionNatives, index, value(o), std::move(args));
  }
  static ScriptAtom boolean(bool b) {
    ScriptAtom atom;
    ScriptAtom::initBoolean(atom, b ? 1 : 0);
    return atom;
  }
  bool connect(int player, ScriptObject* o, const char* name) {
    return run(player, o, 0, {string(name)}).booleanValue();
  }
  bool send(int player, ScriptObject* o, const char* name, const char* method,
            std::vector<ScriptAtom> args = {}) {
    args.insert(args.begin(), {string(name), string(method)});
    return run(player, o, 1, args).booleanValue();
  }
  void poll(int player) {
    for (auto* slot : {&local.sides[player].global, &local.sides[player].perUser})
      if (*slot) (*slot)->poll();
  }
  // Both players' polls, the sender's first.
  void exchange(int sender) {
    poll(sender);
    poll(1 - sender);
  }
  std::vector<std::string> registry() {
    std::vector<std::string> names;
    net::LocalConnectionManager* m = local.manager(false, true);
    if (m->lock()) {
      for (std::string_view n : m->listNames("", "")) names.emplace_back(n);
      m->unlock();
    }
    return names;
  }

  // AMF0 values of a message: a short string, a Boolean, a number from the
  // leading bytes of its double; and their concatenation.
  static std::vector<uint8_t> amfText(const std::string& s) {
    std::vector<uint8_t> v = {0x02, 0, uint8_t(s.size())};
    v.insert(v.end(), s.begin(), s.end());
    return v;
  }
  static std::vector<uint8_t> amfFlag(bool b) { return {0x01, uint8_t(b ? 1 : 0)}; }
  static std::vector<uint8_t> amfNumber(std::vector<uint8_t> bits) {
    bits.insert(bits.begin(), 0x00);
    bits.resize(9, 0);
    return bits;
  }
  static std::vector<uint8_t> amf0(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  }

  static void recordStatus(ScriptObject*, void* record) {
    auto* c = call(record);
    ScriptObject* info = c->argc > 0 ? objectOfAtom(c->args[0]) : nullptr;
    g_localTest->statuses.push_back(info ? g_localTest->text(g_localTest->get(info, "level")) : "?");
  }
  static void recordGreeting(ScriptObject*, void* record) {
    auto* c = call(record);
    std::string line;
    for (int32_t i = 0; i < c->argc; ++i) line += (i ? "," : "") + g_localTest->text(c->args[i]);
    g_localTest->greetings.push_back(line);
  }
  static void allowAll(ScriptObject*, void* record) {
    auto* c = call(record);
    g_localTest->asked.push_back(c->argc > 0 ? g_localTest->text(c->args[0]) : "?");
    ScriptAtom::setUndefined(c->result);
    ScriptAtom::setBoolean(c->result, 1);
  }

  net::testing::FakeTicks ticks;
  net::LocalConnectionSegments segments{ticks};
  LocalHost local;
  std::vector<ScriptObject*> made;
  std::vector<std::string> statuses, greetings, asked;
};

TEST_F(LocalConnectionNativesTest, ConnectRegistersByTheRulesOfTheName) {
  player::SecurityContext* www = contexts->make("http://www.site.com/a.swf");
  player::SecurityContext* web = contexts->make("http://web.site.com/b.swf");
  player::SecurityContext* file = contexts->make("file:///movies/c.swf");
  ASSERT_EQ(file->sandboxType(), net::kLocalSandboxLocalWithFile);
  struct Case {
    int player;
    player::SecurityContext* context;
    const char* name;
    bool connects;
  };
  const Case cases[] = {
      {0, www, "chat", true},   // a host of three labels: "site.com:chat"
      {1, web, "CHAT", false},  // the same site, letter case only
      {1, file, "chat", true},  // a local file: "localhost:chat"
      {1, file, "_any", true},  // "_" names as they are
      {0, web, "_ANY", true},   // from any domain (the other family here)
      {0, www, "_any", false},  // taken in the family
      {0, www, "a:b", false},   // ":" never
      {0, www, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(connect(c.player, connection(c.player, c.context), c.name), c.connects) << c.name;
  EXPECT_EQ(registry(), (std::vector<std::string>{"site.com:chat", "localhost:chat", "_any", "_ANY"}));

  // A localWithFile movie may take the name a remote movie holds.
  ScriptObject* remote = connection(0, www);
  ASSERT_TRUE(connect(0, remote, "_shared"));
  EXPECT_TRUE(connect(1, connection(1, file), "_shared"));
  // An object connects once; close frees the name for the family.
  EXPECT_FALSE(connect(0, remote, "_other"));
  EXPECT_TRUE(run(0, remote, 2, {}).booleanValue());
  EXPECT_TRUE(connect(0, connection(0, web), "_shared"));
  // No networking: nothing connects.
  local.noNetworking = true;
  EXPECT_FALSE(connect(0, connection(0, www), "_free"));
}

TEST_F(LocalConnectionNativesTest, AMessageReachesTheOtherPlayerWithItsArgumentsInOrder) {
  player::SecurityContext* www = contexts->make("http://www.site.com/a.swf");
  player::SecurityContext* web = contexts->make("http://web.site.com/b.swf");
  ScriptObject* receiver = connection(0, www);
  ASSERT_TRUE(connect(0, receiver, "chat"));
  set(receiver, "allowDomain", value(native(&allowAll)));
  ScriptObject* sender = connection(1, web);
  ASSERT_TRUE(send(1, sender, "chat", "greet", {number(1), string("two"), number(3)}));
  exchange(1);
  EXPECT_EQ(statuses, std::vector<std::string>{"status"});
  EXPECT_EQ(asked, std::vector<std::string>{"web.site.com"});
  EXPECT_EQ(greetings, std::vector<std::string>{"1,two,3"});
  EXPECT_EQ(stackSize(), 0);

  // Without allowDomain the exact host must be the receiver's own.
  set(receiver, "allowDomain", ScriptAtom());
  ASSERT_TRUE(send(1, sender, "site.com:chat", "greet", {string("refused")}));
  exchange(1);
  ScriptObject* sameHost = connection(1, contexts->make("http://www.site.com/other.swf"));
  ASSERT_TRUE(send(1, sameHost, "chat", "greet", {string("same host")}));
  exchange(1);
  EXPECT_EQ(greetings, (std::vector<std::string>{"1,two,3", "same host"}));
  EXPECT_EQ(statuses, (std::vector<std::string>{"status", "status", "status"}));
}

// An https receiver asks a sender that is not https through
// "allowInsecureDomain" and, without that handler, refuses it even from its
// own host; an https sender of its host needs no handler.
TEST_F(LocalConnectionNativesTest, AnHttpsReceiverRefusesAnInsecureSenderUnlessItsHandlerAllows) {
  ScriptObject* receiver = connection(0, contexts->make("https://www.site.com/a.swf"));
  ASSERT_TRUE(connect(0, receiver, "chat"));
  const struct {
    const char* senderUrl;
    bool insecureHandler;
    std::vector<std::string> greetings;
  } cases[] = {
      {"http://www.site.com/b.swf", false, {}},
      {"https://www.site.com/b.swf", false, {"hello"}},
      {"http://www.site.com/b.swf", true, {"hello"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.senderUrl) + (c.insecureHandler ? " with the handler" : ""));
    greetings.clear();
    asked.clear();
    set(receiver, "allowInsecureDomain", c.insecureHandler ? value(native(&allowAll)) : ScriptAtom());
    ScriptObject* sender = connection(1, contexts->make(c.senderUrl));
    ASSERT_TRUE(send(1, sender, "chat", "greet", {string("hello")}));
    exchange(1);
    EXPECT_EQ(greetings, c.greetings);
    EXPECT_EQ(asked,
              c.insecureHandler ? std::vector<std::string>{"www.site.com"} : std::vector<std::string>{});
  }
}

// A local file's message to a remote receiver is refused even when the
// receiver's allowDomain allows it, and the poll reports the sandbox
// violation with the sender's path and the receiver's host. No registry
// lookup of a local-file sender finds a remote receiver, so the message is
// written into the area as another player could write it.
TEST_F(LocalConnectionNativesTest, ALocalFilesMessageToARemoteReceiverIsAViolation) {
  ScriptObject* receiver = connection(0, contexts->make("http://www.site.com/a.swf"));
  ASSERT_TRUE(connect(0, receiver, "chat"));
  set(receiver, "allowDomain", value(native(&allowAll)));
  const std::vector<uint8_t> message = amf0({amfText("site.com:chat"), amfText("localhost"), amfFlag(true),
                                             amfFlag(false), amfNumber({0x3F, 0xF0}), amfNumber({0x40, 0x24}),
                                             amfText("/movies/local.swf"), amfText("greet"), amfText("x")});
  net::LocalConnectionManager* m = local.manager(false, false);
  ASSERT_EQ(m->lock(), 1);
  ASSERT_EQ(m->postMessage(message, 10, 3, net::kLocalSandboxRemote), 1);
  m->unlock();
  poll(0);
  EXPECT_TRUE(greetings.empty());
  EXPECT_EQ(asked, std::vector<std::string>{"localhost"});
  const std::vector<net::LocalConnectionViolation>& violations = local.sides[0].host.violations;
  ASSERT_EQ(violations.size(), 1u);
  EXPECT_EQ(violations[0].localUrl, "/movies/local.swf");
  EXPECT_EQ(violations[0].remoteName, "www.site.com");
  EXPECT_FALSE(violations[0].localIsReceiver);
  EXPECT_EQ(violations[0].localVersion, 10);
  EXPECT_EQ(violations[0].remoteVersion, 10);
}

TEST_F(LocalConnectionNativesTest, SendRefusesReservedMethodsLongMessagesAndReportsUnknownTargets) {
  player::SecurityContext* www = contexts->make("http://www.site.com/a.swf");
  ScriptObject* sender = connection(1, www);
  for (const char* method : {"onStatus", "ONSTATUS", "connect", "allowInsecureDomain"})
    EXPECT_FALSE(send(1, sender, "_x", method)) << method;
  EXPECT_FALSE(send(1, sender, "_x", ""));
  EXPECT_FALSE(run(1, sender, 1, {string("_x")}).booleanValue());
  // The message of one string over the slot.
  EXPECT_FALSE(
      send(1, sender, "_x", "greet", {string(std::string(net::kLocalMessageCapacity, 'a').c_str())}));
  EXPECT_EQ(local.sides[1].global->queuedCount(), 0u);

  ASSERT_TRUE(send(1, sender, "_nobody", "greet"));
  poll(1);
  EXPECT_EQ(statuses, std::vector<std::string>{"error"});
  net::LocalConnectionManager* m = local.manager(false, false);
  ASSERT_EQ(m->lock(), 1);
  std::span<const uint8_t> pending;
  EXPECT_FALSE(m->takeMessage(pending));
  m->unlock();
}

TEST_F(LocalConnectionNativesTest, TheMessagesHeadFollowsTheReceiversKind) {
  player::SecurityContext* file = contexts->make("file:///movies/c.swf", 9);
  ScriptObject* receiver = connection(0, file);
  ASSERT_TRUE(connect(0, receiver, "_k"));
  ScriptObject* sender = connection(1, file);
  ASSERT_TRUE(send(1, sender, "_k", "greet", {number(7)}));
  poll(1);
  net::LocalConnectionManager* m = local.manager(false, false);
  ASSERT_EQ(m->lock(), 1);
  std::span<const uint8_t> bytes;
  ASSERT_TRUE(m->takeMessage(bytes));
  const std::vector<uint8_t> message(bytes.begin(), bytes.end());
  m->unlock();
  // Target, domain, exact, https, sandbox 1, version 9, the path, method, 7.
  const std::vector<uint8_t> expected = amf0(
      {amfText("_k"), amfText("localhost"), amfFlag(true), amfFlag(false), amfNumber({0x3F, 0xF0}),
       amfNumber({0x40, 0x22}), amfText("/movies/local.swf"), amfText("greet"), amfNumber({0x40, 0x1C})});
  EXPECT_EQ(message, expected);
  poll(0);
  EXPECT_EQ(greetings, std::vector<std::string>{"7"});
}

TEST_F(LocalConnectionNativesTest, ThePerUserSwitchLocksAtTheFirstUseAndChoosesTheArea) {
  player::SecurityContext* www = contexts->make("http://www.site.com/a.swf");
  ScriptObject* o = connection(0, www);
  EXPECT_FALSE(run(0, o, 4, {}).booleanValue());
  run(0, o, 5, {boolean(true)});
  EXPECT_TRUE(run(0, o, 4, {}).booleanValue());
  ASSERT_TRUE(send(0, o, "_u", "greet"));
  EXPECT_NE(local.sides[0].perUser, nullptr);
  EXPECT_EQ(local.sides[0].global, nullptr);
  run(0, o, 5, {boolean(false)});
  EXPECT_TRUE(run(0, o, 4, {}).booleanValue());
  EXPECT_EQ(local.warnings, 1);
  // The same value again is no change and no warning.
  run(0, o, 5, {boolean(true)});
  EXPECT_EQ(local.warnings, 1);
  EXPECT_EQ(text(run(0, o, 3, {})), "www.site.com");
}

TEST_F(LocalConnectionNativesTest, AnObjectThatDiesLetsItsNameGo) {
  player::SecurityContext* www = contexts->make("http://www.site.com/a.swf");
  ScriptObject* o = connection(0, www);
  ASSERT_TRUE(connect(0, o, "_mortal"));
  ASSERT_TRUE(send(0, o, "_nobody", "greet"));
  releaseNative(o);
  // The next poll's sweep lets the name go; the queued message's report
  // finds no object.
  EXPECT_EQ(registry(), std::vector<std::string>{"_mortal"});
  poll(0);
  EXPECT_TRUE(registry().empty());
  EXPECT_TRUE(statuses.empty());
}

}  // namespace
}  // namespace classic::test
