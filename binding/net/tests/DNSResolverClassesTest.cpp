// The resolver's natives through their bindings on a player core with the
// message queue of its globals: lookups fail with ErrorEvent #2014 only
// after doLookup returned, in the order of the lookups and on the resolver
// that asked (reported unhandled where nobody listens); isSupported stays
// false; a closing thread object keeps the queue; and the queue's
// takeNextRequest.
#include "binding/net/DNSResolverClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/player/playerAbc/net/dns/DNSResolver.h"
#include "binding/events/tests/EventFixture.h"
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
  // A resolver whose "error" events are recorded as "<index>:<errorID>".
  DNSResolverObject* resolver(int index) {
    auto* object = pin(static_cast<DNSResolverObject*>(top->constructWithSignature(resolverClass())));
    ScriptObject* record = listener([this, index, object](EventObject* event) {
      EXPECT_EQ(event->targetObject(), object);
      const Atom id = top->getPublicProperty(event->asAtom(), "errorID");
      events.push_back(std::to_string(index) + ":" + test::text(atomToString(core, id)));
    });
    object->addEventListener(str("error"), record->asAtom(), false, 0, false);
    return object;
  }
  // The private native, called by its binding as the script half calls it.
  void doLookup(DNSResolverObject* resolver, const char* host) {
    Multiname name;
    core->playerPool()->parseMultiname(p::mn::DNSResolver_doLookup, name);
    Atom argv[] = {resolver->asAtom(), str(host)->asAtom(), str(host)->asAtom(), makeIntAtom(1)};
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

}  // namespace
}  // namespace velmora
