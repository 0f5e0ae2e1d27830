// The compiled halves of SQLConnection, SQLStatement, SQLResult and the
// schema records, called through the property protocol as script calls
// them, on a player core: the sandbox refusal, each member's checks in
// their order with their ids, and the SQL texts the connection sends,
// recorded by the engine's statement trace on the real connection while
// the engine runs them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "base/tests/WaitFor.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/sql/SQLClasses.h"
#include "library/player/playerAbc/desktop/SQLConnection.h"
#include "library/player/playerAbc/desktop/SQLSchemas.h"
#include "library/player/playerAbc/desktop/SQLStatements.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "platform/threads/PlatformThread.h"
#include "player/runtime/ASyncManager.h"
#include "services/sql/DialectConnection.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Shared helpers for the tests below. Members are reached by name through the property protocol,
// so a call runs what script would run, and a thrown error comes back as a short string. The empty
// string therefore means that nothing was thrown, which is how the tests state success.
class SQLScriptBodiesTest : public test::EventTest {
 protected:
  // An object of the class made as application code (or as remote code).
  ScriptObject* make(uint32_t classId, bool application = true) {
    // The security context has to be in force while the constructor runs, since that is where a
    // remote caller is refused. It lasts until this function returns, so later calls on the object
    // do not run under it.
    test::RunningCode code(core, nullptr, application ? security().application() : security().remote(0),
                           domainEnv);
    return pin(top->constructWithSignature(top->getClassById(classId)));
  }
  // The cast is unchecked. It holds because the class id passed here is the one whose native
  // object is SQLConnectionObject.
  SQLConnectionObject* connection() { return static_cast<SQLConnectionObject*>(make(p::cls::SQLConnection)); }
  Atom get(Atom object, const char* name) { return top->getPublicProperty(object, name); }
  // object.name(args...) as script calls it.
  Atom invoke(ScriptObject* object, const char* name, std::vector<Atom> args = {}) {
    // The method is looked up before the receiver is put in front of the arguments. args is a
    // copy, so the caller's vector keeps its contents.
    const Atom method = get(object->asAtom(), name);
    args.insert(args.begin(), object->asAtom());
    // args[0] is the receiver and the count leaves it out: attach("other") passes two atoms with a
    // count of 1.
    return static_cast<ScriptObject*>(atomPtr(method))->call(int32_t(args.size() - 1), args.data());
  }
  // Gives "ArgumentError 3102" for an error and "" for a call that returns. With no colon in the
  // text, find yields npos and substr keeps the whole of it, so the empty text passes through
  // unchanged.
  std::string calling(ScriptObject* object, const char* name, std::vector<Atom> args = {}) {
    return kindOf(error([&] { invoke(object, name, args); }));
  }
  std::string setting(ScriptObject* object, const char* name, Atom value) {
    return kindOf(error([&] { top->setPublicProperty(object->asAtom(), name, value); }));
  }
  // "Class id" of an error text, or the text of anything else.
  static std::string kindOf(const std::string& thrown) { return thrown.substr(0, thrown.find(':')); }
  Atom s(const char* text) { return str(text)->asAtom(); }
  // Null gets its own spelling in parentheses, so that it cannot be mistaken for a property that
  // holds the string "null", as a statement's text does after null is assigned to it.
  std::string textOf(Atom value) {
    return atomIsNull(value) ? "(null)" : test::text(atomToString(core, value));
  }
  // Only the length is set, because the key checks tested here turn on it: 15 bytes are refused
  // with 3140, while 16 get past that check.
  Atom bytes(uint32_t length) {
    ScriptObject* array = pin(top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
    top->setPublicProperty(array->asAtom(), "length", core->uintToAtom(length));
    return array->asAtom();
  }
  // The statements the engine prepares on the connection from now on.
  void record(SQLConnectionObject* c) {
    // SQLITE_TRACE_STMT reports a statement as it starts to run, so one that fails while running
    // is recorded too. The connection must already be open, since the trace is set on its engine
    // handle. The engine keeps the pointer to sent, so the trace must be taken off before the
    // fixture goes.
    sqlite3_trace_v2(
        c->handle()->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* sent, void*, void* text) {
          const char* sql = static_cast<const char*>(text);
          // For a statement run by a trigger the engine passes a comment that starts with "--" in
          // place of the SQL. Searching backwards from position 0 can match only at the start,
          // which makes this a prefix test.
          if (sql && std::string(sql).rfind("--", 0) != 0)
            static_cast<std::vector<std::string>*>(sent)->push_back(sql);
          return 0;
        },
        &sent);
  }
  // Listens as the test's own code.
  void listen(EventDispatcherObject* target, const char* type, ScriptObject* body) {
    // The listener is added under the first site's movie and security context, although the target
    // was made as application code. The call goes straight to the native dispatcher and not
    // through the script property.
    test::RunningCode code(core, firstSite.movie(), firstSite.securityContext(), domainEnv);
    EXPECT_TRUE(target->addEventListener(str(type), body->asAtom(), false, 0, false));
  }
  void drain() {
    // Messages are handled inside the core, but the sleep comes after leaving it, which gives a
    // worker thread time to make progress before the next turn.
    inCore([&] { globals.messageQueue()->processMessages(1000); });
    platform::sleepMilliseconds(2);
  }
  // Filled by the trace callback between record and the removal of the trace. The test framework
  // builds a new fixture for each test, so the list starts empty.
  std::vector<std::string> sent;
};

TEST_F(SQLScriptBodiesTest, OnlyApplicationContentMakesConnectionsAndStatements) {
  inCore([&] {
    for (uint32_t id : {p::cls::SQLConnection, p::cls::SQLStatement}) {
      // The same constructor call is made from both sides, so the refusal can only come from the
      // caller's security context.
      EXPECT_EQ(kindOf(error([&] { make(id, false); })), "SecurityError 3205");
      EXPECT_EQ(error([&] { make(id); }), "");
    }
  });
}

// The checks a closed connection runs, in their order: the name before the
// connection, the key's length before its reference.
TEST_F(SQLScriptBodiesTest, AClosedConnectionsChecks) {
  inCore([&] {
    SQLConnectionObject* c = connection();
    // The style can be read while the connection is closed, but setting it needs an open one.
    EXPECT_EQ(textOf(get(c->asAtom(), "columnNameStyle")), "default");
    EXPECT_EQ(setting(c, "columnNameStyle", s("short")), "IllegalOperationError 3104");
    EXPECT_EQ(atomToNumber(get(c->asAtom(), "lastInsertRowID")), 0);
    // An empty and a null name both give 3102 although the connection is closed. Only "other",
    // which passes the name check, gets as far as the closed-connection error 3104.
    EXPECT_EQ(calling(c, "attach", {s("")}), "ArgumentError 3102");
    EXPECT_EQ(calling(c, "detach", {kNullStringAtom}), "ArgumentError 3102");
    EXPECT_EQ(calling(c, "attach", {s("other")}), "IllegalOperationError 3104");
    for (const char* name : {"begin", "commit", "rollback", "setSavepoint", "compact", "cancel", "deanalyze"})
      EXPECT_EQ(calling(c, name), "IllegalOperationError 3104") << name;
    // The null first argument asks for an in-memory database. The 16-byte key has a valid length,
    // so the error here is about having a key at all.
    EXPECT_EQ(calling(c, "open", {kNullObjectAtom, s("create"), kFalseAtom, makeIntAtom(1024), bytes(16)}),
              "ArgumentError 3141")
        << "an in-memory database takes no key";
    // A reference that is not null keeps the in-memory refusal out of the way, so that the 15-byte
    // length is what fails.
    EXPECT_EQ(calling(c, "open",
                      {top->objectClass()->asAtom(), s("create"), kFalseAtom, makeIntAtom(1024), bytes(15)}),
              "ArgumentError 3140");
    // Mode names are compared with their case: "create" is accepted in the calls above as far as
    // the key check, "CREATE" is not a mode.
    EXPECT_EQ(calling(c, "open", {kNullObjectAtom, s("CREATE")}), "ArgumentError 3114") << "the native's own";
    // None of the refused opens may leave the connection open.
    EXPECT_EQ(c->connected(), 0);
    EXPECT_EQ(calling(c, "close"), "") << "a close needs no state";
  });
}

TEST_F(SQLScriptBodiesTest, TransactionAndSavepointTexts) {
  inCore([&] {
    SQLConnectionObject* c = connection();
    // An assertion and not an expectation, because record needs the engine handle of an open
    // connection.
    ASSERT_EQ(calling(c, "open"), "");
    EXPECT_EQ(calling(c, "open"), "IllegalOperationError 3101");
    // Recording starts after the open, so whatever opening sends stays out of the expected list.
    record(c);
    EXPECT_EQ(calling(c, "begin", {s("DEFERRED")}), "ArgumentError 3112") << "the comparison is exact";
    EXPECT_EQ(calling(c, "begin", {s("")}), "ArgumentError 3112");
    // No begin has been accepted yet: the two refused ones above must not count as a transaction.
    EXPECT_EQ(calling(c, "commit"), "IllegalOperationError 3105");
    EXPECT_EQ(calling(c, "releaseSavepoint"), "IllegalOperationError 3105");
    // A deferred begin holds no engine transaction yet: the commit passes
    // on the begin's word.
    EXPECT_EQ(calling(c, "begin"), "");
    EXPECT_EQ(c->inTransaction(), 0);
    EXPECT_EQ(calling(c, "commit"), "");
    // An immediate begin takes the engine's lock at once, so inTransaction is 1 here where it was
    // 0 after the deferred begin.
    EXPECT_EQ(calling(c, "begin", {s("immediate")}), "");
    EXPECT_EQ(c->inTransaction(), 1);
    EXPECT_EQ(calling(c, "begin", {s("nonsense")}), "") << "inside a transaction nothing is sent";
    // Three unnamed savepoints take the numbers 0, 1 and 2 and are stacked. The unnamed release
    // that follows takes the newest, 2, and leaves 0 and 1.
    EXPECT_EQ(calling(c, "setSavepoint"), "");
    EXPECT_EQ(calling(c, "setSavepoint"), "");
    EXPECT_EQ(calling(c, "setSavepoint"), "");
    EXPECT_EQ(calling(c, "releaseSavepoint"), "");
    EXPECT_EQ(calling(c, "setSavepoint", {s("")}), "ArgumentError 3141");
    // The name is sent as a quoted identifier with its inner quotes doubled, so say "hi" becomes
    // "say ""hi""". A named savepoint does not join the stack of unnamed ones.
    EXPECT_EQ(calling(c, "setSavepoint", {s("say \"hi\"")}), "");
    EXPECT_EQ(calling(c, "rollbackToSavepoint", {s("say \"hi\"")}), "");
    // With no name this goes to number 1, the top of the stack, and takes it off: the next unnamed
    // release is sent for number 0. In the engine, releasing 0 also ends the savepoints nested
    // inside it.
    EXPECT_EQ(calling(c, "rollbackToSavepoint"), "");
    EXPECT_EQ(calling(c, "releaseSavepoint"), "");
    // The stack is empty now, but the transaction is still open, so the call passes the 3105 check
    // and reaches the engine with an empty name. Only the error's class is compared.
    EXPECT_EQ(kindOf(calling(c, "releaseSavepoint")).rfind("SQLError", 0), 0u)
        << "the empty stack's empty name, refused by the engine";
    // These four are refused because a transaction is open. Their arguments are valid, so that no
    // argument check can answer first.
    EXPECT_EQ(calling(c, "attach", {s("other")}), "IllegalOperationError 3103");
    EXPECT_EQ(calling(c, "compact"), "IllegalOperationError 3103");
    EXPECT_EQ(setting(c, "cacheSize", makeIntAtom(100)), "IllegalOperationError 3103");
    EXPECT_EQ(calling(c, "reencrypt", {bytes(16)}), "IllegalOperationError 3103");
    EXPECT_EQ(calling(c, "commit"), "");
    EXPECT_EQ(calling(c, "begin", {s("exclusive")}), "");
    EXPECT_EQ(calling(c, "rollback"), "");
    // Calls refused before reaching the engine leave no entry, such as begin("DEFERRED") or the
    // first commit, nor does the begin made inside a transaction. The release with an empty name
    // does appear, since the engine had started it. A begin without a lock type leaves the space
    // before the semicolon.
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "begin ;",
                        "commit;",
                        "begin immediate;",
                        "savepoint \"$nimbo_sp$0\";",
                        "savepoint \"$nimbo_sp$1\";",
                        "savepoint \"$nimbo_sp$2\";",
                        "release savepoint \"$nimbo_sp$2\";",
                        "savepoint \"say \"\"hi\"\"\";",
                        "rollback to \"say \"\"hi\"\"\";",
                        "rollback to \"$nimbo_sp$1\";",
                        "release savepoint \"$nimbo_sp$0\";",
                        "release savepoint \"\";",
                        "commit;",
                        "begin exclusive;",
                        "rollback;",
                    }));
    // The callback writes to a member of this fixture, so it is removed before the test ends and
    // the connection can outlive the list.
    sqlite3_trace_v2(c->handle()->handle(), 0, nullptr, nullptr);
  });
}

TEST_F(SQLScriptBodiesTest, AnOpenConnectionsArgumentChecks) {
  inCore([&] {
    SQLConnectionObject* c = connection();
    ASSERT_EQ(calling(c, "open"), "");
    EXPECT_EQ(calling(c, "reencrypt", {kNullObjectAtom}), "ArgumentError 2007");
    // kindOf cuts the text at the colon, so the call is repeated to look at the full message,
    // which must name the missing parameter.
    EXPECT_EQ(error([&] { invoke(c, "reencrypt", {kNullObjectAtom}); }).find("newEncryptionKey") !=
                  std::string::npos,
              true);
    EXPECT_EQ(calling(c, "reencrypt", {bytes(15)}), "ArgumentError 3140") << "the length first";
    // A column schema is not a type that loadSchema accepts, so the argument check answers with
    // 3111. A view schema is accepted, and the lookup then fails because the new database has no
    // views.
    EXPECT_EQ(calling(c, "loadSchema", {top->getClassById(p::cls::SQLColumnSchema)->asAtom()}),
              "ArgumentError 3111");
    EXPECT_EQ(kindOf(calling(c, "loadSchema", {top->getClassById(p::cls::SQLViewSchema)->asAtom()})),
              "SQLError 3115")
        << "no view: the native's not-found";
    EXPECT_EQ(setting(c, "columnNameStyle", s("long")), "");
    EXPECT_EQ(textOf(get(c->asAtom(), "columnNameStyle")), "long");
    // "long" was set before this, so reading "default" afterwards shows that the unknown style
    // replaced it and was not just ignored.
    EXPECT_EQ(setting(c, "columnNameStyle", s("medium")), "") << "an unknown style is the default";
    EXPECT_EQ(textOf(get(c->asAtom(), "columnNameStyle")), "default");
    EXPECT_EQ(setting(c, "cacheSize", makeIntAtom(300)), "");
    EXPECT_EQ(c->cacheSize(), 300u);
    // Adding one listener twice counts twice; removals count down to zero.
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    ScriptObject* onUpdate = listener([](EventObject*) {});
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(calling(c, "addEventListener", {s("update"), onUpdate->asAtom()}), "");
    // A listener for another event type leaves the update count at 2.
    EXPECT_EQ(calling(c, "addEventListener", {s("open"), onUpdate->asAtom()}), "");
    EXPECT_EQ(c->updateListenerCount(), 2u);
    // The dispatcher holds the listener once although it was added twice. The first removal finds
    // it and takes the count from 2 to 1; the second and third find nothing and leave it at 1.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(calling(c, "removeEventListener", {s("update"), onUpdate->asAtom()}), "");
    EXPECT_EQ(c->updateListenerCount(), 1u) << "a removal with no listener left counts nothing";
  });
}

// A commit right after an asynchronous begin passes before the worker has
// begun.
TEST_F(SQLScriptBodiesTest, ACommitRightAfterAnAsynchronousBegin) {
  SQLConnectionObject* c = nullptr;
  int commits = 0;
  inCore([&] {
    c = connection();
    ASSERT_EQ(calling(c, "openAsync"), "");
    listen(c, "commit", listener([&](EventObject*) { ++commits; }));
  });
  // openAsync returns before the database is open, so messages are turned over until the
  // connection reports itself open. Calling begin earlier would meet a closed connection.
  ASSERT_TRUE(base::test::turnUntil([&] { return c->connected() == 1; }, [&] { drain(); }));
  inCore([&] {
    EXPECT_EQ(calling(c, "begin"), "");
    EXPECT_EQ(c->inTransaction(), 0) << "the worker has not begun";
    EXPECT_EQ(calling(c, "commit"), "");
    // The first commit used up the word left by begin, so a second is refused at once, even though
    // the worker may not have run either statement yet.
    EXPECT_EQ(calling(c, "commit"), "IllegalOperationError 3105");
  });
  ASSERT_TRUE(base::test::turnUntil([&] { return commits == 1; }, [&] { drain(); }));
  inCore([&] { EXPECT_EQ(calling(c, "close"), ""); });
  // The listener holds a reference to the local commits, so the test waits for the close to finish
  // before that variable goes out of scope.
  ASSERT_TRUE(base::test::turnUntil([&] { return c->connected() == 0; }, [&] { drain(); }));
}

// Statements asked for right before a close run on the database they were
// asked on: the close, queued after them, does not take it away first.
TEST_F(SQLScriptBodiesTest, StatementsQueuedBeforeACloseStillRun) {
  SQLConnectionObject* c = nullptr;
  int results = 0;
  bool closed = false;
  inCore([&] {
    c = connection();
    ASSERT_EQ(calling(c, "openAsync"), "");
  });
  ASSERT_TRUE(base::test::turnUntil([&] { return c->connected() == 1; }, [&] { drain(); }));
  inCore([&] {
    listen(c, "close", listener([&](EventObject*) { closed = true; }));
    // The insert needs the table made by the statement before it, so two results also show that
    // the statements ran in the order they were asked for.
    for (const char* text : {"create table t (a)", "insert into t values (1)"}) {
      ScriptObject* statement = make(p::cls::SQLStatement);
      listen(static_cast<SQLStatementObject*>(statement), "result",
             listener([&](EventObject*) { ++results; }));
      top->setPublicProperty(statement->asAtom(), "sqlConnection", c->asAtom());
      EXPECT_EQ(setting(statement, "text", s(text)), "");
      EXPECT_EQ(calling(statement, "execute"), "");
    }
    // The close is asked for in the same block as both executes, with no messages processed in
    // between, so all three are outstanding together.
    EXPECT_EQ(calling(c, "close"), "");
  });
  // The wait is for the close event alone. Finding two results right after it shows that both were
  // delivered by the time the close was reported.
  ASSERT_TRUE(base::test::turnUntil([&] { return closed; }, [&] { drain(); }));
  EXPECT_EQ(results, 2);
  EXPECT_EQ(traced().find("3118"), std::string::npos) << traced();
}

TEST_F(SQLScriptBodiesTest, StatementChecksAndText) {
  inCore([&] {
    ScriptObject* statement = make(p::cls::SQLStatement);
    auto* native = static_cast<SQLStatementObject*>(statement);
    EXPECT_EQ(textOf(get(statement->asAtom(), "text")), "");
    EXPECT_EQ(get(statement->asAtom(), "executing"), kFalseAtom);
    // execute checks the text first, then the connection, then whether it is open. The test clears
    // one obstacle at a time and meets 3108, 3109 and 3104 in turn.
    EXPECT_EQ(calling(statement, "execute"), "IllegalOperationError 3108");
    // A carriage return becomes a line feed of its own and the existing line feed stays, so "\r\n"
    // reads back as two line feeds.
    EXPECT_EQ(setting(statement, "text", s("select 1\r\nunion select 2")), "");
    EXPECT_EQ(textOf(get(statement->asAtom(), "text")), "select 1\n\nunion select 2");
    EXPECT_EQ(calling(statement, "execute"), "IllegalOperationError 3109");
    SQLConnectionObject* c = connection();
    top->setPublicProperty(statement->asAtom(), "sqlConnection", c->asAtom());
    EXPECT_EQ(calling(statement, "execute"), "IllegalOperationError 3104");
    EXPECT_EQ(calling(statement, "next"), "IllegalOperationError 3107");
    // The full message is searched because it names the method that was called, a part that kindOf
    // drops.
    EXPECT_NE(error([&] { invoke(statement, "next"); }).find("SQLStatement.next"), std::string::npos);
    EXPECT_EQ(calling(statement, "cancel"), "") << "an idle statement";
    ASSERT_EQ(calling(c, "open"), "");
    EXPECT_EQ(setting(statement, "text", s("select 1 as a")), "");
    // A count of -1 asks for all rows in one batch, so the single row arrives and the result is
    // already complete.
    EXPECT_EQ(calling(statement, "execute", {makeIntAtom(-1)}), "");
    EXPECT_EQ(textOf(get(statement->asAtom(), "text")), "select 1 as a;") << "completed";
    ScriptObject* result = native->getResult();
    ASSERT_NE(result, nullptr);
    const Atom rows = get(result->asAtom(), "data");
    ASSERT_TRUE(atomIsObject(rows));
    EXPECT_EQ(static_cast<ArrayObject*>(atomPtr(rows))->getLength(), 1u);
    EXPECT_EQ(get(result->asAtom(), "complete"), kTrueAtom);
    // The text now ends in the semicolon that running it added, and assigning that completed form
    // is accepted.
    EXPECT_EQ(setting(statement, "text", s("select 1 as a;")), "") << "the same text";
    EXPECT_EQ(setting(statement, "text", kNullStringAtom), "");
    // Assigning null stores the four-letter string, not a null, which textOf would show as
    // "(null)".
    EXPECT_EQ(textOf(get(statement->asAtom(), "text")), "null");
    // A paged run is executing until its last batch: execute refuses,
    // a text change refuses, the same text passes.
    EXPECT_EQ(setting(statement, "text", s("select 1 union select 2")), "");
    EXPECT_EQ(calling(statement, "execute", {makeIntAtom(1)}), "");
    EXPECT_EQ(get(statement->asAtom(), "executing"), kTrueAtom);
    EXPECT_EQ(calling(statement, "execute"), "IllegalOperationError 3110");
    EXPECT_EQ(setting(statement, "text", s("select 3")), "IllegalOperationError 3106");
    // The run added a semicolon to the text, so the form compared here is the completed one.
    EXPECT_EQ(setting(statement, "text", s("select 1 union select 2;")), "");
    EXPECT_EQ(calling(statement, "next", {makeIntAtom(-1)}), "");
    EXPECT_EQ(get(statement->asAtom(), "executing"), kFalseAtom);
    // cancel stops a paged run that is still executing.
    EXPECT_EQ(calling(statement, "execute", {makeIntAtom(1)}), "");
    EXPECT_EQ(get(statement->asAtom(), "executing"), kTrueAtom);
    EXPECT_EQ(calling(statement, "cancel"), "");
    EXPECT_EQ(get(statement->asAtom(), "executing"), kFalseAtom);
    // clearParameters replaces the object; a kept reference keeps its values.
    const Atom kept = get(statement->asAtom(), "parameters");
    top->setPublicProperty(kept, ":a", makeIntAtom(1));
    EXPECT_EQ(calling(statement, "clearParameters"), "");
    // The two atoms are compared as references, so a difference means a new object and not merely
    // an emptied one.
    EXPECT_NE(get(statement->asAtom(), "parameters"), kept);
    EXPECT_EQ(atomToInt32(get(kept, ":a")), 1);
  });
}

TEST_F(SQLScriptBodiesTest, ResultAndSchemaRecords) {
  inCore([&] {
    ClassClosure* results = top->getClassById(p::cls::SQLResult);
    ScriptObject* plain = top->constructWithSignature(results);
    // Without arguments a result describes a finished run that touched nothing: null data, zero
    // counts and complete set to true.
    EXPECT_TRUE(atomIsNull(get(plain->asAtom(), "data")));
    EXPECT_EQ(atomToNumber(get(plain->asAtom(), "rowsAffected")), 0);
    EXPECT_EQ(get(plain->asAtom(), "complete"), kTrueAtom);
    EXPECT_EQ(atomToNumber(get(plain->asAtom(), "lastInsertRowID")), 0);
    // The signature has one letter for each argument, and the values must follow it in order. Here
    // they are an atom, a number, a boolean and a number.
    ScriptObject* wrapped =
        top->constructWithSignature<"anbn">(results, AtomArgument{kNullObjectAtom}, -1.0, false, 7.0);
    // rowsAffected is unsigned and 32 bits wide, so -1 wraps to 4294967295, which is 2 to the 32nd
    // minus 1.
    EXPECT_EQ(atomToNumber(get(wrapped->asAtom(), "rowsAffected")), 4294967295.0);
    EXPECT_EQ(get(wrapped->asAtom(), "complete"), kFalseAtom);
    EXPECT_EQ(atomToNumber(get(wrapped->asAtom(), "lastInsertRowID")), 7);

    const AtomArgument none{kNullObjectAtom};
    ClassClosure* tables = top->getClassById(p::cls::SQLTableSchema);
    ScriptObject* first =
        top->constructWithSignature<"SSSa">(tables, str("main"), str("t"), str("sql"), none);
    ScriptObject* second =
        top->constructWithSignature<"SSSa">(tables, str("main"), str("u"), str("sql"), none);
    const Atom firstColumns = get(first->asAtom(), "columns");
    ASSERT_TRUE(atomIsObject(firstColumns) && !atomIsNull(firstColumns));
    EXPECT_EQ(static_cast<ArrayObject*>(atomPtr(firstColumns))->getLength(), 0u);
    // A null column list is replaced by a new empty array for each record. If both records used
    // one array, adding a column to the first would change the second.
    EXPECT_NE(firstColumns, get(second->asAtom(), "columns")) << "not shared";
    ScriptObject* view = top->constructWithSignature<"SSSa">(top->getClassById(p::cls::SQLViewSchema),
                                                             str("main"), str("v"), str("sql"), none);
    EXPECT_TRUE(atomIsObject(get(view->asAtom(), "columns")));
    EXPECT_EQ(textOf(get(view->asAtom(), "name")), "v");
    ScriptObject* index = top->constructWithSignature<"SSSa">(top->getClassById(p::cls::SQLIndexSchema),
                                                              str("main"), str("i"), str("sql"), none);
    // An index record keeps the null it was given, unlike the column lists of tables and views.
    EXPECT_TRUE(atomIsNull(get(index->asAtom(), "table"))) << "no replacement";

    // Four separate arrays are used so that comparing references would reveal two lists stored
    // under each other's names.
    ArrayObject* lists[4];
    for (ArrayObject*& each : lists) each = top->arrayClass()->newArray();
    ScriptObject* result = top->constructWithSignature<"aaaa">(
        top->getClassById(p::cls::SQLSchemaResult), AtomArgument{lists[0]->asAtom()},
        AtomArgument{lists[1]->asAtom()}, AtomArgument{lists[2]->asAtom()}, AtomArgument{lists[3]->asAtom()});
    const char* order[] = {"tables", "views", "indices", "triggers"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(get(result->asAtom(), order[i]), lists[i]->asAtom()) << order[i];
    ScriptObject* empty = top->constructWithSignature<"aaaa">(top->getClassById(p::cls::SQLSchemaResult),
                                                              none, none, none, none);
    // Missing lists are filled in separately, so the tables and views of an empty result are
    // different objects.
    EXPECT_NE(get(empty->asAtom(), "tables"), get(empty->asAtom(), "views"));

    // The three booleans alternate between true and false, so swapping either neighbouring pair
    // would make one of the checks below fail.
    ScriptObject* column = top->constructWithSignature<"sbbbss">(top->getClassById(p::cls::SQLColumnSchema),
                                                                 "c", true, false, true, "INT", "noCase");
    EXPECT_EQ(get(column->asAtom(), "primaryKey"), kTrueAtom);
    EXPECT_EQ(get(column->asAtom(), "allowNull"), kFalseAtom);
    EXPECT_EQ(get(column->asAtom(), "autoIncrement"), kTrueAtom);
    EXPECT_EQ(textOf(get(column->asAtom(), "dataType")), "INT");
    EXPECT_EQ(textOf(get(column->asAtom(), "defaultCollationType")), "noCase");
    const struct {
      uint32_t classId;
      const char* name;
      const char* value;
    } constants[] = {
        {p::cls::SQLMode, "CREATE", "create"},
        {p::cls::SQLMode, "READ", "read"},
        {p::cls::SQLMode, "UPDATE", "update"},
        {p::cls::SQLColumnNameStyle, "DEFAULT", "default"},
        {p::cls::SQLColumnNameStyle, "LONG", "long"},
        {p::cls::SQLColumnNameStyle, "SHORT", "short"},
        {p::cls::SQLCollationType, "BINARY", "binary"},
        {p::cls::SQLCollationType, "NO_CASE", "noCase"},
        {p::cls::SQLTransactionLockType, "DEFERRED", "deferred"},
        {p::cls::SQLTransactionLockType, "EXCLUSIVE", "exclusive"},
        {p::cls::SQLTransactionLockType, "IMMEDIATE", "immediate"},
    };
    // The constants are read from the class object itself, with no instance made. The name is
    // added to the failure message because the loop would otherwise not show which constant was
    // wrong.
    for (const auto& each : constants)
      EXPECT_EQ(textOf(get(top->getClassById(each.classId)->asAtom(), each.name)), each.value) << each.name;
  });
}

}  // namespace
}  // namespace velmora
