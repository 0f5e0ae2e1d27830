// The resolver's natives through their bindings on a player core with the
// message queue of its globals: lookups fail with ErrorEvent #2014 only
// after doLookup returned, in the order of the lookups and on the resolver
// that asked (reported unhandled where nobody listens); isSupported stays
// false; a closing thread object keeps the queue; and the queue's
// takeNextRequest. With a test backend: ordered answers on a worker, #3223
// with the platform's error number, and a worker that ends one idle slice
// of its virtual clock after the last answer and starts again. The
// compiled lookup's checks and record types, and getPtrHost's reverse names
// against python3's ipaddress.reverse_pointer, with its lenient cases.
#include "binding/net/DNSResolverClasses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "library/player/playerAbc/net/dns/DNSResolver.h"
#include "base/tests/ExternalTool.h"
#include "base/tests/WaitFor.h"
#include "gc/tests/GCFixture.h"
#include "binding/events/tests/EventFixture.h"
#include "platform/threads/tests/TestClocks.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"

namespace velmora {
namespace {

namespace p = abc::player;

class DNSResolverClassesTest : public test::EventTest {
 protected:
  DNSResolverClass* resolverClass() {
    return static_cast<DNSResolverClass*>(top->getClassById(p::cls::DNSResolver));
  }
  // A resolver whose "error" events are recorded as "<index>:<errorID>",
  // and its "lookup" events as "<index>:lookup <host>".
  DNSResolverObject* resolver(int index) {
    auto* object = pin(static_cast<DNSResolverObject*>(top->constructWithSignature(resolverClass())));
    ScriptObject* record = listener([this, index, object](EventObject* event) {
      EXPECT_EQ(event->targetObject(), object);
      const Atom id = top->getPublicProperty(event->asAtom(), "errorID");
      events.push_back(std::to_string(index) + ":" + test::text(atomToString(core, id)));
    });
    object->addEventListener(str("error"), record->asAtom(), false, 0, false);
    ScriptObject* answer = listener([this, index](EventObject* event) {
      const Atom host = top->getPublicProperty(event->asAtom(), "host");
      events.push_back(std::to_string(index) + ":lookup " + test::text(atomToString(core, host)));
    });
    object->addEventListener(str("lookup"), answer->asAtom(), false, 0, false);
    return object;
  }
  // The private native, called by its binding as the script half calls it.
  void doLookup(DNSResolverObject* resolver, const char* host) {
    Multiname name;
    core->playerPool()->parseMultiname(p::mn::DNSResolver_doLookup, name);
    const Atom hostAtom = host ? str(host)->asAtom() : kNullStringAtom;
    Atom argv[] = {resolver->asAtom(), hostAtom, str(host ? host : "none")->asAtom(), makeIntAtom(1)};
    top->callPropertyByBinding(argv[0], &name, 3, argv, resolver->vtable,
                               top->lookupBinding(resolver->vtable->traits, &name));
  }
  bool isSupported() { return top->getPublicProperty(resolverClass()->asAtom(), "isSupported") == kTrueAtom; }
  void serviceMessages() {
    ASSERT_NE(globals.messageQueue(), nullptr);
    globals.messageQueue()->processMessages(player::ServiceASyncOnMainThread::kBudgetMilliseconds);
  }
  void expectQueueEmpty() {
    EXPECT_EQ(resolverClass()->firstRequest(), nullptr);
    EXPECT_EQ(resolverClass()->lastRequest(), nullptr);
  }

  std::vector<std::string> events;
};

TEST_F(DNSResolverClassesTest, LookupsFailInTheirOrderAfterDoLookupReturned) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    EXPECT_FALSE(isSupported());
    DNSResolverObject* first = resolver(1);
    DNSResolverObject* second = resolver(2);
    doLookup(first, "one.example");
    doLookup(second, "two.example");
    doLookup(first, "three.example");
    EXPECT_TRUE(events.empty());  // never during the call
    EXPECT_FALSE(isSupported());
    serviceMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"1:2014", "2:2014", "1:2014"}));
    expectQueueEmpty();
    // The later messages of the burst find nothing to fail.
    serviceMessages();
    EXPECT_EQ(events.size(), 3u);
    EXPECT_FALSE(isSupported());
  });
}

TEST_F(DNSResolverClassesTest, AFailureNobodyListensForIsReportedUnhandled) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    auto* unheard = pin(static_cast<DNSResolverObject*>(top->constructWithSignature(resolverClass())));
    doLookup(unheard, "unheard.example");
    serviceMessages();
    // The unhandled-error line (#2044) carries the failure's text.
    EXPECT_NE(traced().find("2044:"), std::string::npos) << traced();
    EXPECT_NE(traced().find("text=Error #2014: Feature is not available at this time."), std::string::npos)
        << traced();
    expectQueueEmpty();
  });
}

// The queued request keeps its resolver: one that script dropped right
// after the lookup is still there, and heard, when the answer comes.
TEST_F(DNSResolverClassesTest, AResolverNobodyHoldsStillHearsItsLookup) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    auto* dropped = static_cast<DNSResolverObject*>(top->constructWithSignature(resolverClass()));
    ScriptObject* record = listener([this](EventObject* event) {
      const Atom id = top->getPublicProperty(event->asAtom(), "errorID");
      events.push_back("dropped:" + test::text(atomToString(core, id)));
    });
    dropped->addEventListener(str("error"), record->asAtom(), false, 0, false);
    doLookup(dropped, "dropped.example");
  });
  inCore([&] {
    gc::test::clobberStack();
    gc->collect(false);
    gc->collect(false);
  });
  inCore([&] { serviceMessages(); });
  EXPECT_EQ(events, std::vector<std::string>{"dropped:2014"});
  inCore([&] { expectQueueEmpty(); });
}

TEST_F(DNSResolverClassesTest, AClosingThreadKeepsTheQueue) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    DNSResolverObject* object = resolver(1);
    doLookup(object, "kept.example");
    DNSResolverThread* thread = resolverClass()->currentThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->workerFinished());  // its worker never started
    thread->close();
    DNSResolverThread::UnsupportedMessage message;
    thread->handleUnsupported(message);
    serviceMessages();  // the closed target's message is dropped
    EXPECT_TRUE(events.empty());
    ASSERT_NE(resolverClass()->firstRequest(), nullptr);
    EXPECT_TRUE(test::text(resolverClass()->firstRequest()->host()) == "kept.example");
    // The next lookup's thread object fails both.
    doLookup(object, "next.example");
    EXPECT_NE(resolverClass()->currentThread(), thread);
    serviceMessages();
    EXPECT_EQ(events, (std::vector<std::string>{"1:2014", "1:2014"}));
    expectQueueEmpty();
  });
}

TEST_F(DNSResolverClassesTest, ANullHostIsATypeErrorAndQueuesNothing) {
  inCore([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    DNSResolverObject* object = resolver(1);
    const std::string thrown = error([&] { doLookup(object, nullptr); });
    EXPECT_EQ(thrown.substr(0, 14), "TypeError 2007") << thrown;
    EXPECT_NE(thrown.find("host"), std::string::npos) << thrown;
    expectQueueEmpty();
    EXPECT_EQ(resolverClass()->currentThread(), nullptr);
  });
}

// A backend answering on the worker: every name resolves but
// "fail.example", which fails with platform error 8.
struct FakeResolverState {
  std::mutex lock;
  std::vector<std::string> asked;
  int started = 0;
  int ended = 0;
};

class FakeResolver final : public PlatformNameResolver {
 public:
  explicit FakeResolver(FakeResolverState& state) : m_state(state) {}
  void threadStarting() override {
    std::lock_guard<std::mutex> hold(m_state.lock);
    ++m_state.started;
  }
  void threadEnding() override {
    std::lock_guard<std::mutex> hold(m_state.lock);
    ++m_state.ended;
  }
  bool lookup(const std::string& name, int32_t, int32_t& code) override {
    std::lock_guard<std::mutex> hold(m_state.lock);
    m_state.asked.push_back(name);
    if (name != "fail.example") return true;
    code = 8;
    return false;
  }
  ScriptObject* makeRecords(Toplevel*, int32_t) override { return nullptr; }

 private:
  FakeResolverState& m_state;
};

class FakeResolverFactory final : public NameResolverFactory {
 public:
  std::unique_ptr<PlatformNameResolver> create() override { return std::make_unique<FakeResolver>(state); }
  platform::WaitClock* workerClock() override { return &clock; }
  FakeResolverState state;
  platform::test::VirtualClock clock;
};

class DNSResolverBackendTest : public DNSResolverClassesTest {
 protected:
  void TearDown() override {
    // The worker ends with its target; the queue reaps it.
    inCore([&] {
      if (DNSResolverThread* thread = resolverClass()->currentThread()) thread->close();
    });
    player::ASyncManager& queue = *globals.messageQueue();
    EXPECT_TRUE(base::test::turnUntil(
        [&] {
          inCore([&] { queue.reapClosedTargets(nullptr); });
          return queue.firstTarget() == nullptr;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }));
    DNSResolverClassesTest::TearDown();
  }
  // The queue serviced (as remote code) until done holds.
  bool serviceUntil(const std::function<bool()>& done) {
    return base::test::turnUntil(
        done,
        [&] {
          inCore([&] {
            test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
            serviceMessages();
          });
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        std::chrono::seconds(10));
  }
  std::string failureText;
  FakeResolverFactory factory;
};

TEST_F(DNSResolverBackendTest, AnswersInOrderAndFailuresCarryThePlatformError) {
  DNSResolverObject* first = nullptr;
  DNSResolverObject* second = nullptr;
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    resolverClass()->setResolverFactory(&factory);
    EXPECT_TRUE(isSupported());
    first = resolver(1);
    second = resolver(2);
    ScriptObject* text = listener([this](EventObject* event) {
      failureText = test::text(atomToString(core, top->getPublicProperty(event->asAtom(), "text")));
    });
    second->addEventListener(str("error"), text->asAtom(), false, 0, false);
    doLookup(first, "one.example");
    doLookup(second, "fail.example");
    doLookup(first, "three.example");
    EXPECT_TRUE(events.empty());  // never during the call
  });
  ASSERT_TRUE(serviceUntil([&] { return events.size() == 3; }));
  EXPECT_EQ(events, (std::vector<std::string>{"1:lookup one.example", "2:3223", "1:lookup three.example"}));
  // The fixture's error texts are "<id>:%1": the platform error fills %1.
  EXPECT_EQ(failureText, "3223:8");
  std::lock_guard<std::mutex> hold(factory.state.lock);
  EXPECT_EQ(factory.state.asked, (std::vector<std::string>{"one.example", "fail.example", "three.example"}));
  EXPECT_EQ(factory.state.started, 1);
  inCore([&] { expectQueueEmpty(); });
}

TEST_F(DNSResolverBackendTest, AnIdleWorkerEndsAfterOneSliceAndALaterLookupStartsAnother) {
  DNSResolverObject* object = nullptr;
  DNSResolverThread* firstThread = nullptr;
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    resolverClass()->setResolverFactory(&factory);
    object = resolver(1);
    doLookup(object, "one.example");
    firstThread = resolverClass()->currentThread();
  });
  ASSERT_NE(firstThread, nullptr);
  ASSERT_TRUE(serviceUntil([&] { return events.size() == 1; }));
  // Just short of the slice: the worker stays.
  factory.clock.awaitWaiterBeyondNow();
  factory.clock.advanceMilliseconds(DNSResolverThread::kIdleSliceMilliseconds - 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  serviceUntil([] { return true; });
  inCore([&] { EXPECT_EQ(resolverClass()->currentThread(), firstThread); });
  // The whole slice: its time-out ends it.
  factory.clock.advanceMilliseconds(1);
  ASSERT_TRUE(serviceUntil([&] {
    bool gone = false;
    inCore([&] { gone = resolverClass()->currentThread() == nullptr; });
    return gone;
  }));
  EXPECT_TRUE(base::test::turnUntil([&] { return firstThread->workerFinished(); },
                                    [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }));
  {
    std::lock_guard<std::mutex> hold(factory.state.lock);
    EXPECT_EQ(factory.state.ended, 1);
  }
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    doLookup(object, "two.example");
    EXPECT_NE(resolverClass()->currentThread(), nullptr);
  });
  ASSERT_TRUE(serviceUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events.back(), "1:lookup two.example");
  std::lock_guard<std::mutex> hold(factory.state.lock);
  EXPECT_EQ(factory.state.started, 2);
}

TEST_F(DNSResolverClassesTest, TakeNextRequestUnlinksTheOldest) {
  run([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    DNSResolverClass* queue = resolverClass();
    DNSResolverObject* object = resolver(1);
    EXPECT_EQ(queue->takeNextRequest(), nullptr);
    expectQueueEmpty();
    auto request = [&](const char* host) {
      return pin(new (gc) ResolveRequest(object, str(host), str(host), 1));
    };
    ResolveRequest* only = request("only");
    queue->appendRequest(only);
    EXPECT_EQ(queue->firstRequest(), only);
    EXPECT_EQ(queue->lastRequest(), only);
    EXPECT_EQ(queue->takeNextRequest(), only);
    expectQueueEmpty();
    EXPECT_EQ(only->next(), nullptr);
    ResolveRequest* a = request("a");
    ResolveRequest* b = request("b");
    queue->appendRequest(a);
    queue->appendRequest(b);
    EXPECT_EQ(a->next(), b);
    EXPECT_EQ(queue->takeNextRequest(), a);
    EXPECT_EQ(a->next(), nullptr);
    EXPECT_EQ(queue->firstRequest(), b);
    EXPECT_EQ(queue->lastRequest(), b);
    EXPECT_EQ(queue->takeNextRequest(), b);
    expectQueueEmpty();
    EXPECT_EQ(createPlatformNameResolver(), nullptr);
  });
}

// The compiled lookup: its three refusals before anything is queued, then
// one "error" #2014 for each lookup that passed them.
TEST_F(DNSResolverClassesTest, TheCompiledLookupChecksItsArgumentsThenQueues) {
  inCore([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    DNSResolverObject* object = resolver(1);
    auto lookup = [&](const char* host, ClassClosure* type) {
      const std::string thrown = error([&] {
        top->callMethodWithSignature(object->asAtom(), "lookup",
                                     host ? str(host) : static_cast<String*>(nullptr),
                                     static_cast<ScriptObject*>(type));
      });
      return thrown.substr(0, thrown.find(':'));
    };
    ClassClosure* aRecord = top->getClassById(p::cls::ARecord);
    ClassClosure* ptrRecord = top->getClassById(p::cls::PTRRecord);
    EXPECT_EQ(lookup(nullptr, aRecord), "ArgumentError 2007");
    EXPECT_EQ(lookup("example.com", nullptr), "ArgumentError 2004");
    EXPECT_EQ(lookup("example.com", top->objectClass()), "ArgumentError 2004");
    EXPECT_EQ(lookup("example.com", ptrRecord), "ArgumentError 2004") << "a name has no reverse name";
    expectQueueEmpty();
    EXPECT_EQ(lookup("example.com", aRecord), "");
    EXPECT_EQ(lookup("192.0.2.10", ptrRecord), "");
    for (uint32_t id : {p::cls::AAAARecord, p::cls::MXRecord, p::cls::SRVRecord})
      EXPECT_EQ(lookup("example.com", top->getClassById(id)), "") << id;
    EXPECT_TRUE(events.empty());
    serviceMessages();
    EXPECT_EQ(events, (std::vector<std::string>(5, "1:2014")));
  });
}

// getPtrHost, the private compiled method, by its binding: the reverse name
// or null.
class ReverseNameTest : public DNSResolverClassesTest {
 protected:
  std::string reverseName(DNSResolverObject* object, const std::string& host) {
    Multiname name;
    core->playerPool()->parseMultiname(p::mn::DNSResolver_getPtrHost, name);
    Atom argv[] = {object->asAtom(), str(host.c_str())->asAtom()};
    const Atom result = top->callPropertyByBinding(argv[0], &name, 1, argv, object->vtable,
                                                   top->lookupBinding(object->vtable->traits, &name));
    return atomIsNull(result) ? "null" : test::text(atomToString(core, result));
  }
};

TEST_F(ReverseNameTest, ValidAddressesGetPythonsReversePointer) {
  const std::vector<std::string> addresses = {
      "1.2.3.4",
      "192.0.2.10",
      "0.0.0.0",
      "255.255.255.255",
      "10.0.0.1",
      "::1",
      "1::",
      "2001:db8::1",
      "1:2:3:4:5:6:7:8",
      "fe80::1:2",
      "::ffff:1",
      "2001:db8:0:0:1::1",
      "abcd:ef01:2345:6789:abcd:ef01:2345:6789",
  };
  std::string list;
  for (const std::string& address : addresses) list += " " + address;
  const std::vector<std::string> expected = base::test::runToolLines(
      "python3 -c 'import ipaddress, sys\nfor a in sys.argv[1:]: "
      "print(ipaddress.ip_address(a).reverse_pointer)'" +
      list);
  ASSERT_EQ(expected.size(), addresses.size());
  inCore([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    DNSResolverObject* object = resolver(1);
    for (size_t i = 0; i < addresses.size(); ++i)
      EXPECT_EQ(reverseName(object, addresses[i]), expected[i]) << addresses[i];
  });
}

// The leniency kept: groups copied as written, the digits' case kept, a
// name that already ends in a reverse suffix unchanged; no reverse name for
// too few groups, two "::", nine groups or a plain name.
TEST_F(ReverseNameTest, TheLenientAndTheRefusedCases) {
  std::string zeros28;
  for (int i = 0; i < 28; ++i) zeros28 += "0.";
  const struct {
    const char *host, *reverse;
  } cases[] = {
      {"999.1.1.1", "1.1.1.999.in-addr.arpa"},
      {"01.2.3.4", "4.3.2.01.in-addr.arpa"},
      {"1.2.3", "null"},
      {"1.2.3.4.5", "null"},
      {"x.in-addr.arpa", "x.in-addr.arpa"},
      {"anything at all.ip6.arpa", "anything at all.ip6.arpa"},
      {"1:2::3:4:5:6:7:8", "null"},
      {"1::2::3", "null"},
      {"1:2:3:4:5:6:7:8:9", "null"},
      {"example.com", "null"},
      {"", "null"},
  };
  inCore([&] {
    test::RunningCode code(core, nullptr, security().remote(0), domainEnv);
    DNSResolverObject* object = resolver(1);
    for (const auto& c : cases) EXPECT_EQ(reverseName(object, c.host), c.reverse) << c.host;
    EXPECT_EQ(reverseName(object, "1::"), zeros28 + "1.0.0.0.ip6.arpa");
    // Upper-case digits are taken (the pattern ignores case) and kept.
    EXPECT_EQ(reverseName(object, "ABCD::1"), "1." + zeros28.substr(2) + "D.C.B.A.ip6.arpa");
  });
}

}  // namespace
}  // namespace velmora
