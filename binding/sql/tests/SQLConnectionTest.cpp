// The SQLConnection natives on a player core, called through their
// bindings as the compiled halves call them: the open's argument errors,
// the synchronous connection's inline operations with their thrown
// SQLErrors (the single-statement rule, a commit after the close), and the
// asynchronous connection's worker with the trace line of an unhandled
// constraint failure.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/tests/WaitFor.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/sql/SQLClasses.h"
#include "library/player/playerAbc/desktop/SQLConnection.h"
#include "platform/threads/PlatformThread.h"
#include "player/runtime/ASyncManager.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/VTable.h"

namespace velmora {
namespace {

namespace p = abc::player;

class SQLConnectionTest : public test::PlayerCoreTest {
 protected:
  // Made as application code: the SQL classes refuse other sandboxes.
  SQLConnectionObject* makeConnection() {
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    return static_cast<SQLConnectionObject*>(
        top->constructWithSignature(top->getClassById(p::cls::SQLConnection)));
  }
  Atom call(ScriptObject* object, uint32_t method, std::initializer_list<Atom> args = {}) {
    Multiname name;
    core->playerPool()->parseMultiname(method, name);
    std::vector<Atom> argv{object->asAtom()};
    argv.insert(argv.end(), args);
    return top->callPropertyByBinding(argv[0], &name, int32_t(args.size()), argv.data(), object->vtable,
                                      top->lookupBinding(object->vtable->traits, &name));
  }
  Atom s(const char* text) { return str(text)->asAtom(); }
  // internalOpen(reference, mode, autoCompact, pageSize, key).
  std::string openSync(SQLConnectionObject* c, Atom reference, const char* mode, int32_t pageSize) {
    return error([&] {
      call(c, p::mn::SQLConnection_internalOpen,
           {reference, s(mode), kFalseAtom, makeIntAtom(pageSize), kNullObjectAtom});
    });
  }
  // internalBegin(text, no responder): the text is the script layer's.
  std::string begin(SQLConnectionObject* c, const char* text) {
    return error([&] { call(c, p::mn::SQLConnection_internalBegin, {s(text), kNullObjectAtom}); });
  }
  std::string simple(SQLConnectionObject* c, uint32_t method) {
    return error([&] { call(c, method, {kNullObjectAtom}); });
  }
};

TEST_F(SQLConnectionTest, OpenArgumentsAreChecked) {
  inCore([&] {
    SQLConnectionObject* c = makeConnection();
    const struct {
      const char* mode;
      int32_t pageSize;
      int32_t error;
    } cases[] = {{"read", 4096, 3139},   {"create", 1020, 3139}, {"create", 65536, 3139},
                 {"CREATE", 1024, 3114}, {"create", 512, 0},     {"create", 1000, 0},
                 {"create", 32768, 0}};
    for (const auto& each : cases) {
      const std::string outcome = openSync(c, kNullObjectAtom, each.mode, each.pageSize);
      if (each.error == 0) {
        EXPECT_EQ(outcome, "") << each.mode << " " << each.pageSize;
        EXPECT_EQ(c->connected(), 1);
        EXPECT_EQ(simple(c, p::mn::SQLConnection_internalClose), "");
        EXPECT_EQ(c->connected(), 0);
      } else {
        EXPECT_EQ(outcome.rfind("ArgumentError " + std::to_string(each.error), 0), 0u) << outcome;
      }
    }
    EXPECT_EQ(openSync(c, top->objectClass()->asAtom(), "create", 1024).rfind("ArgumentError 3113", 0), 0u);
    EXPECT_EQ(c->connected(), 0);
  });
}

// The properties are read through their C++ natives (the getters' bindings
// are compiled accessors). Each operation of a synchronous connection runs inline: its failure is
// thrown before the call returns, as an SQLError with the engine's id.
TEST_F(SQLConnectionTest, SynchronousOperationsThrowTheirErrors) {
  inCore([&] {
    SQLConnectionObject* c = makeConnection();
    ASSERT_EQ(openSync(c, kNullObjectAtom, "create", 4096), "");
    EXPECT_EQ(c->pageSize(), 4096u);
    EXPECT_EQ(begin(c, "begin exclusive;"), "");
    EXPECT_EQ(c->inTransaction(), 1);
    EXPECT_EQ(simple(c, p::mn::SQLConnection_internalCommit), "");
    EXPECT_EQ(c->inTransaction(), 0);
    EXPECT_EQ(simple(c, p::mn::SQLConnection_internalCommit).rfind("SQLError 3115", 0), 0u);
    // A second statement in a text is refused before anything runs.
    EXPECT_EQ(begin(c, "begin; create table t (a)").rfind("SQLError 3115", 0), 0u);
    EXPECT_EQ(c->inTransaction(), 0);
    EXPECT_EQ(begin(c, "create table t (a unique)"), "");
    EXPECT_EQ(begin(c, "insert into t values (1)"), "");
    EXPECT_EQ(begin(c, "insert into t values (1)").rfind("SQLError 3131", 0), 0u);
    EXPECT_EQ(c->totalChanges(), 1.0);
    // A cancel inside a transaction rolls it back.
    EXPECT_EQ(begin(c, "begin;"), "");
    EXPECT_EQ(begin(c, "insert into t values (2)"), "");
    EXPECT_EQ(simple(c, p::mn::SQLConnection_internalCancel), "");
    EXPECT_EQ(c->inTransaction(), 0);
    EXPECT_EQ(c->totalChanges(), 2.0);
    EXPECT_EQ(begin(c, "insert into t values (2)"), "") << "the rolled-back row is gone";
    // An attach's generic failure is "cannot open" (3125): a name in use,
    // and the database gone with the close.
    const auto attach = [&] {
      return error([&] {
        call(c, p::mn::SQLConnection_internalAttach,
             {s("other"), kNullObjectAtom, kNullObjectAtom, kNullObjectAtom});
      });
    };
    EXPECT_EQ(attach(), "");
    EXPECT_EQ(attach().rfind("SQLError 3125", 0), 0u) << attach();
    EXPECT_EQ(simple(c, p::mn::SQLConnection_internalClose), "");
    EXPECT_EQ(attach().rfind("SQLError 3125", 0), 0u) << attach();
    EXPECT_EQ(simple(c, p::mn::SQLConnection_internalCommit).rfind("SQLError 3115", 0), 0u);
    // A cancel outside a transaction reports nothing.
    EXPECT_EQ(simple(c, p::mn::SQLConnection_internalCancel), "");
  });
}

// An asynchronous connection's operations run on its worker and report on
// the main thread; a constraint failure nobody listens for writes one
// trace line.
TEST_F(SQLConnectionTest, AsynchronousFailureWithoutListenerTracesOneLine) {
  player::ASyncManager& queue = *globals.messageQueue();
  const auto drain = [&] {
    inCore([&] { queue.processMessages(1000); });
    platform::sleepMilliseconds(2);
  };
  SQLConnectionObject* c = nullptr;
  inCore([&] {
    c = makeConnection();
    gc::rcIncrement(c);
    EXPECT_EQ(error([&] {
                call(c, p::mn::SQLConnection_internalOpenAsync,
                     {kNullObjectAtom, s("create"), kNullObjectAtom, kFalseAtom, makeIntAtom(1024),
                      kNullObjectAtom});
              }),
              "");
  });
  // A fixed statement runs on the database the connection had when it was
  // made, so the script waits for the open.
  ASSERT_TRUE(base::test::turnUntil([&] { return c->connected() == 1; }, drain));
  inCore([&] {
    for (const char* text :
         {"create table t (a unique)", "insert into t values (1)", "insert into t values (1)"})
      EXPECT_EQ(begin(c, text), "");
  });
  const std::string expected = " errorID=3131, operation=begin , message=";
  EXPECT_TRUE(base::test::turnUntil([&] { return traced().find(expected) != std::string::npos; }, drain))
      << traced();
  const std::string line = traced();
  EXPECT_NE(line.find("Error #2044: Unhandled SQLErrorEvent:. errorID=3131, operation=begin , message=Error "
                      "#3131: Abort due to constraint violation. , details="),
            std::string::npos)
      << line;
  EXPECT_EQ(line.find(expected), line.rfind(expected)) << "one report";
  inCore([&] {
    EXPECT_EQ(c->connected(), 1);
    EXPECT_EQ(simple(c, p::mn::SQLConnection_internalClose), "");
    EXPECT_EQ(c->connected(), 1) << "connected while the close is posted";
  });
  EXPECT_TRUE(base::test::turnUntil([&] { return c->connected() == 0; }, drain));
  inCore([&] { gc::rcDecrement(c); });
}

}  // namespace
}  // namespace velmora
