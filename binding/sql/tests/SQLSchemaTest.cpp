// The connection's loadSchema on a player core: the SQLSchemaResult of a
// fixture file (two tables, one view, one index, no trigger) with the
// schema records' compiled getters, column details on and off, the
// not-found failures with their details, the queue that gives the newest
// result first, the temp database, and the asynchronous connection's
// batches from the worker, with and without a responder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BodyRef.h"
#include "base/tests/ExternalTool.h"
#include "base/tests/WaitFor.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/sql/SQLClasses.h"
#include "binding/sql/SQLSchemaOperation.h"
#include "binding/sql/SQLStatementOperation.h"
#include "library/player/playerAbc/desktop/SQLConnection.h"
#include "library/player/playerAbc/desktop/SQLSchemas.h"
#include "library/player/playerAbc/desktop/SQLStatements.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "platform/threads/BackgroundWorkManager.h"
#include "platform/threads/PlatformThread.h"
#include "services/sql/BackgroundSQLWorkManager.h"
#include "player/runtime/ASyncManager.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Runs loadSchema and the statement's execute against real SQLite databases and compares what
// reaches script objects with literal expectations. The fixture class builds connections and wraps
// the natives so that a thrown error comes back as text or as a value, and it flattens schema
// objects to strings for comparison. Synchronous tests load and take the result within one inCore
// block. Asynchronous ones leave inCore and pump the message queue until a condition holds, so
// state shared between blocks lives in locals outside them. Two batch tests bypass the worker:
// they run an operation on the test's thread, record its messages and deliver them by hand.
constexpr const char* kFixture[] = {
    "CREATE TABLE \"a b\"\"c\" (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT COLLATE NOCASE NOT NULL)",
    "CREATE TABLE plain (k INT PRIMARY KEY, v)",
    "CREATE VIEW v AS SELECT k, v FROM plain",
    "CREATE INDEX plain_v ON plain (v)",
    "INSERT INTO \"a b\"\"c\" (name) VALUES ('x')",
};

class SQLSchemaTest : public test::EventTest {
 protected:
  // Construction runs under the application's security context because the SQL classes refuse
  // other sandboxes. The object is pinned since the tests hold it in plain C++ pointers, some of
  // them across several inCore blocks.
  SQLConnectionObject* connection() {
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    return pin(static_cast<SQLConnectionObject*>(
        top->constructWithSignature(top->getClassById(p::cls::SQLConnection))));
  }
  SQLStatementObject* statement(SQLConnectionObject* c) {
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    auto* s = pin(static_cast<SQLStatementObject*>(
        top->constructWithSignature(top->getClassById(p::cls::SQLStatement))));
    // A statement has no connection when it is made, so it must be set before the first execute.
    s->setSqlConnection(c);
    return s;
  }
  // For synchronous connections: the statement runs inline, so its rows or its failure exist when
  // internalExecute returns. A failure is recorded with the SQL text and the test goes on.
  void script(SQLConnectionObject* c, const char* sql) {
    SQLStatementObject* s = statement(c);
    EXPECT_EQ(error([&] { s->internalExecute(str(sql), kNullObjectAtom, 1, -1, nullptr); }), "") << sql;
  }
  // Each call opens a database of its own although the reference is null.
  // NothingFoundFailsWithItsDetail depends on that: its empty connection stays empty while another
  // one is filled here.
  SQLConnectionObject* fixture() {
    SQLConnectionObject* c = connection();
    EXPECT_EQ(error([&] { c->open(kNullObjectAtom, str("create"), 0, 1024, nullptr); }), "");
    for (const char* each : kFixture) script(c, each);
    return c;
  }
  // loadSchema's native as the compiled half calls it (null texts for null).
  std::string load(SQLConnectionObject* c, const char* kind, const char* name, const char* database = "main",
                   bool columns = true, ScriptObject* responder = nullptr) {
    // Returns "" when nothing was thrown. A null kind or name leaves that filter out, while the
    // database name is converted unconditionally and so must not be null.
    return error([&] {
      c->loadSchema(kind ? str(kind) : nullptr, name ? str(name) : nullptr, str(database), columns ? 1 : 0,
                    responder);
    });
  }
  // What the body threw, as a value.
  Atom thrown(base::test::BodyRef body) {
    // Zero stands for "nothing thrown": the handler runs only on an exception, and the report test
    // checks the returned value for zero.
    Atom value = 0;
    runProtectedEntry(core, body, [&](Exception* e) { value = e->value(); });
    return value;
  }
  Atom get(Atom object, const char* name) { return top->getPublicProperty(object, name); }
  // Null gets a text of its own so that it differs from an empty string. An untyped table column
  // reads "v::binary:n", a view's column "v:(null):binary:n".
  std::string textOf(Atom value) {
    return atomIsNull(value) ? "(null)" : test::text(atomToString(core, value));
  }
  std::vector<Atom> list(Atom object, const char* name) {
    std::vector<Atom> out;
    const Atom value = get(object, name);
    EXPECT_TRUE(atomIsObject(value) && !atomIsNull(value)) << name;
    // EXPECT_TRUE records a failure but does not stop, so this return keeps a null or non-object
    // from being cast to an array. The cast itself is unchecked: the property has to hold an
    // Array.
    if (!atomIsObject(value) || atomIsNull(value)) return out;
    auto* array = static_cast<ArrayObject*>(atomPtr(value));
    for (uint32_t i = 0; i < array->getLength(); ++i) out.push_back(array->getUintProperty(i));
    return out;
  }
  std::vector<std::string> names(Atom result, const char* listName) {
    std::vector<std::string> out;
    for (Atom each : list(result, listName)) out.push_back(textOf(get(each, "name")));
    return out;
  }
  // name:dataType:collation:flags of a table's or view's columns.
  std::vector<std::string> columns(Atom schema) {
    // One string per column makes a mismatch readable. The flags are k for primary key, n for null
    // allowed and a for autoincrement, in that order and absent when false: an INTEGER PRIMARY KEY
    // AUTOINCREMENT column ends in ":kna", a NOT NULL one in ":".
    std::vector<std::string> out;
    for (Atom each : list(schema, "columns")) {
      const auto flag = [&](const char* name, const char* letter) {
        return get(each, name) == kTrueAtom ? std::string(letter) : std::string();
      };
      out.push_back(textOf(get(each, "name")) + ":" + textOf(get(each, "dataType")) + ":" +
                    textOf(get(each, "defaultCollationType")) + ":" + flag("primaryKey", "k") +
                    flag("allowNull", "n") + flag("autoIncrement", "a"));
    }
    return out;
  }
  // Takes the newest queued result off the connection, so a second call gives the one before it,
  // and an empty queue gives the null atom.
  Atom takeResult(SQLConnectionObject* c) {
    ScriptObject* result = c->getSchemaResult();
    return result ? result->asAtom() : kNullObjectAtom;
  }
  // Listens as the test's own code.
  void listen(EventDispatcherObject* target, const char* type, ScriptObject* body) {
    test::RunningCode code(core, firstSite.movie(), firstSite.securityContext(), domainEnv);
    EXPECT_TRUE(target->addEventListener(str(type), body->asAtom(), false, 0, false));
  }
  // One turn of the main thread: messages already posted are delivered, then the sleep gives the
  // worker time to post more. It enters the core itself, so callers use it outside inCore.
  void drain() {
    inCore([&] { globals.messageQueue()->processMessages(1000); });
    platform::sleepMilliseconds(2);
  }
};

TEST_F(SQLSchemaTest, TheFixturesTablesViewAndIndex) {
  inCore([&] {
    SQLConnectionObject* c = fixture();
    ASSERT_EQ(load(c, nullptr, nullptr), "");
    const Atom result = takeResult(c);
    ASSERT_FALSE(atomIsNull(result));
    // The doubled quote in the fixture's SQL is one quote in the name. AUTOINCREMENT makes the
    // engine add its own sqlite_sequence table, so the database holds three tables and the list
    // two.
    EXPECT_EQ(names(result, "tables"), (std::vector<std::string>{"a b\"c", "plain"}))
        << "sqlite_sequence is never listed";
    EXPECT_EQ(names(result, "views"), std::vector<std::string>{"v"});
    // "INT PRIMARY KEY" is not a rowid alias, so the engine also makes an automatic index for
    // plain. Only the index created by a statement is expected here.
    EXPECT_EQ(names(result, "indices"), std::vector<std::string>{"plain_v"});
    EXPECT_TRUE(list(result, "triggers").empty());
    const std::vector<Atom> tables = list(result, "tables");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(textOf(get(tables[0], "database")), "main");
    EXPECT_EQ(textOf(get(tables[1], "sql")).rfind("CREATE TABLE plain", 0), 0u);
    // The id column allows null because its declaration has no NOT NULL, although it is the
    // primary key. The second column is NOT NULL and has no flag left.
    EXPECT_EQ(columns(tables[0]), (std::vector<std::string>{"id:INTEGER:binary:kna", "name:TEXT:noCase:"}));
    EXPECT_EQ(columns(tables[1]), (std::vector<std::string>{"k:INT:binary:kn", "v::binary:n"}))
        << "an INT key as written";
    // A view's columns carry no declared type, so dataType is null here, where an untyped table
    // column gives an empty string.
    EXPECT_EQ(columns(list(result, "views")[0]),
              (std::vector<std::string>{"k:(null):binary:n", "v:(null):binary:n"}));
    const Atom index = list(result, "indices")[0];
    EXPECT_EQ(textOf(get(index, "table")), "plain");
    EXPECT_TRUE(atomIsNull(takeResult(c))) << "taken";
  });
}

// Table and column names outside ASCII are the engine's, as the command
// line lists them.
TEST_F(SQLSchemaTest, NamesOutsideAsciiAreTheEngines) {
  // The names cover two-, three- and four-byte UTF-8. The last one lies outside the basic plane
  // and needs a surrogate pair in UTF-16. The text goes to the shell between single quotes, so it
  // must not contain one.
  const std::string made = "CREATE TABLE \"名前\" (\"größe\" INTEGER, \"é\" TEXT, \"𝄞\")";
  const std::vector<std::string> expected = base::test::runToolLines(
      "sqlite3 :memory: '" + made +
      "; SELECT name FROM sqlite_master; SELECT name FROM pragma_table_info(\"名前\")'");
  inCore([&] {
    SQLConnectionObject* c = connection();
    ASSERT_EQ(error([&] { c->open(kNullObjectAtom, str("create"), 0, 1024, nullptr); }), "");
    // Created through the engine directly, so the names reach the database as the same UTF-8 bytes
    // the command line gets, and only the load converts them.
    ASSERT_EQ(sqlite3_exec(c->handle()->handle(), made.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(load(c, nullptr, nullptr), "");
    const Atom result = takeResult(c);
    ASSERT_FALSE(atomIsNull(result));
    std::vector<std::string> got = names(result, "tables");
    // The order matches the tool's output: the table's name first, then its columns as declared,
    // four lines in all. With no table listed, at(0) throws instead of reading past the end.
    for (Atom column : list(list(result, "tables").at(0), "columns"))
      got.push_back(textOf(get(column, "name")));
    EXPECT_EQ(got, expected);
  });
}

// Without column details each table's columns read as an empty list.
TEST_F(SQLSchemaTest, KindsNamesAndColumnDetails) {
  inCore([&] {
    SQLConnectionObject* c = fixture();
    ASSERT_EQ(load(c, "table", nullptr, "main", false), "");
    Atom result = takeResult(c);
    EXPECT_EQ(names(result, "tables"), (std::vector<std::string>{"a b\"c", "plain"}));
    EXPECT_TRUE(list(result, "views").empty());
    // The columns property must still be a non-null array here, because list() fails on null.
    for (Atom table : list(result, "tables")) EXPECT_TRUE(list(table, "columns").empty());
    // A name without a kind also finds what belongs to that table: "plain" brings the index
    // plain_v, whose own name differs.
    ASSERT_EQ(load(c, nullptr, "plain"), "");
    result = takeResult(c);
    EXPECT_EQ(names(result, "tables"), std::vector<std::string>{"plain"});
    EXPECT_EQ(names(result, "indices"), std::vector<std::string>{"plain_v"});
    // The temp table lives in the connection's separate "temp" database, so the load below must
    // return scratch alone, with none of the fixture's tables.
    script(c, "CREATE TEMP TABLE scratch (a TEXT)");
    ASSERT_EQ(load(c, nullptr, nullptr, "temp"), "");
    result = takeResult(c);
    EXPECT_EQ(names(result, "tables"), std::vector<std::string>{"scratch"});
    EXPECT_EQ(textOf(get(list(result, "tables")[0], "database")), "temp");
    EXPECT_EQ(columns(list(result, "tables")[0]), std::vector<std::string>{"a:TEXT:binary:n"});
  });
}

// Two loads without a take: the second comes out first.
TEST_F(SQLSchemaTest, TheNewestResultComesFirst) {
  inCore([&] {
    SQLConnectionObject* c = fixture();
    ASSERT_EQ(load(c, "view", nullptr), "");
    ASSERT_EQ(load(c, "index", nullptr), "");
    // The view was loaded first and the index second, so the takes give index, view, then null.
    EXPECT_EQ(names(takeResult(c), "indices"), std::vector<std::string>{"plain_v"});
    EXPECT_EQ(names(takeResult(c), "views"), std::vector<std::string>{"v"});
    EXPECT_TRUE(atomIsNull(takeResult(c)));
    ASSERT_EQ(load(c, "view", nullptr), "");
    EXPECT_EQ(error([&] { c->close(nullptr); }), "");
    EXPECT_TRUE(atomIsNull(takeResult(c))) << "the close drops what nobody took";
  });
}

// The detail depends on which filters were given: none gives 1010, a kind alone 1009, a kind with
// a name 1007. The arguments follow the order name, kind, database, leaving out what was not
// given. The second case asks for "v", which exists as a view, so a match of another kind counts
// as not found.
TEST_F(SQLSchemaTest, NothingFoundFailsWithItsDetail) {
  inCore([&] {
    SQLConnectionObject* empty = connection();
    ASSERT_EQ(error([&] { empty->open(kNullObjectAtom, str("create"), 0, 1024, nullptr); }), "");
    SQLConnectionObject* c = fixture();
    const struct {
      SQLConnectionObject* connection;
      const char* kind;
      const char* name;
      int32_t detail;
      const char* details;
      std::vector<std::string> arguments;
    } cases[] = {
        {empty, nullptr, nullptr, 1010, "No schema objects in database 'main' were found.", {"main"}},
        {c,
         "table",
         "v",
         1007,
         "The schema object with name 'v' of type 'table' in database 'main' was not found.",
         {"v", "table", "main"}},
        {c,
         "trigger",
         nullptr,
         1009,
         "No schema objects with type 'trigger' in database 'main' were found.",
         {"trigger", "main"}},
    };
    for (const auto& each : cases) {
      // With no responder on a synchronous connection the failure is thrown, so the error object
      // can be inspected here.
      const Atom error = thrown([&] {
        each.connection->loadSchema(each.kind ? str(each.kind) : nullptr,
                                    each.name ? str(each.name) : nullptr, str("main"), 1, nullptr);
      });
      ASSERT_TRUE(atomIsObject(error) && !atomIsNull(error));
      EXPECT_EQ(test::text(static_cast<ScriptObject*>(atomPtr(error))->traits()->name()), "SQLError");
      EXPECT_EQ(atomToInt32(get(error, "detailID")), each.detail);
      EXPECT_EQ(textOf(get(error, "details")), each.details);
      EXPECT_EQ(textOf(get(error, "operation")), "schema");
      std::vector<std::string> arguments;
      for (Atom argument : list(error, "detailArguments")) arguments.push_back(textOf(argument));
      EXPECT_EQ(arguments, each.arguments);
    }
    EXPECT_TRUE(atomIsNull(takeResult(empty)));
    EXPECT_EQ(load(c, nullptr, nullptr, "nowhere").rfind("SQLError", 0), 0u) << "an unknown database";
  });
}

// The messages a worker posts, kept for the test to deliver one by one.
struct RecordingSink final : platform::BackgroundMessageSink,
                             platform::FileManagerFactory,
                             platform::BackgroundServices {
  // Takes ownership of the message and delivers nothing, so a test can look at the state between
  // two batches.
  void post(platform::BackgroundWorkMessage* message) override { messages.emplace_back(message); }
  void detachManager(platform::BackgroundWorkManager&) override {}
  CoreFileManager* createFileManager() override { return nullptr; }
  void destroyFileManager(CoreFileManager*) override {}
  CoreFileManager* fileManager() override { return nullptr; }
  std::vector<std::unique_ptr<platform::BackgroundWorkMessage>> messages;
};

// The operation run as on a worker, its messages recorded: entries of more
// than 5,200 estimated bytes go in several batches, each converted as it
// arrives into the one queued result, the last (smaller) one ending it.
TEST_F(SQLSchemaTest, EntriesTravelInBatchesOfAbout5200Bytes) {
  inCore([&] {
    SQLConnectionObject* c = fixture();
    for (int i = 0; i < 40; ++i)
      script(c,
             ("CREATE TABLE batch_table_" + std::to_string(i) + " (a_column_with_a_long_name TEXT)").c_str());
    // The manager keeps references to the sink, so the sink is declared first and destroyed after
    // it.
    RecordingSink sink;
    services::sql::BackgroundSQLWorkManager manager(player, sink, sink);
    services::sql::SqlSchemaFilter filter;
    filter.kind = "table";
    filter.database = "main";
    auto operation = std::make_unique<GetSQLSchemaOperation>(*c, nullptr, filter, true);
    operation->setManager(&manager);
    // Runs to its end on this thread, so every batch is recorded before the first is delivered.
    operation->run(sink);
    ASSERT_GE(sink.messages.size(), 3u);
    ScriptObject* result = nullptr;
    std::vector<size_t> counts;
    for (auto& message : sink.messages) {
      message->deliver(manager);
      // The result is taken once, after the first batch, and pinned. Later batches must append to
      // this same object although it has left the queue, which makes the counts cumulative.
      if (!result) result = pin(c->getSchemaResult());
      ASSERT_NE(result, nullptr);
      counts.push_back(list(result->asAtom(), "tables").size());
    }
    // The 40 tables made here and the fixture's two.
    EXPECT_EQ(counts.back(), 42u);
    const size_t first = counts[0];
    // The last batch is left out because it holds the remainder. Counts of 18, 36 and 42, for
    // example, would pass: steps of 18 and 18, then a last one of 6. The three messages asserted
    // above guarantee at least one comparison.
    for (size_t i = 1; i + 1 < counts.size(); ++i) EXPECT_EQ(counts[i] - counts[i - 1], first) << i;
    EXPECT_LT(counts.back() - counts[counts.size() - 2], first) << "a smaller last batch";
    EXPECT_EQ(c->getSchemaResult(), nullptr) << "one result for all batches";
    operation->complete(nullptr);
    EXPECT_EQ(c->getSchemaResult(), nullptr);
  });
}

// An asynchronous load of more than one batch: the "schema" event comes
// once every entry has arrived; with a responder the result goes to it.
TEST_F(SQLSchemaTest, AnAsynchronousLoadArrivesWhole) {
  // Enough for more than one batch: each table's SQL text has about 114 characters, so 80 of them
  // come to roughly 9,100, against a batch of about 5,200 bytes.
  constexpr int kTables = 80;
  std::string create;
  for (int i = 0; i < kTables; ++i)
    create += "CREATE TABLE table_with_a_rather_long_name_" + std::to_string(i) +
              " (first_column_of_the_table INTEGER, second_column_of_the_table TEXT);";
  SQLConnectionObject* c = nullptr;
  int events = 0;
  Atom answered = 0;
  inCore([&] {
    c = connection();
    EXPECT_EQ(error([&] { c->openAsync(kNullObjectAtom, str("create"), nullptr, 0, 1024, nullptr); }), "");
    listen(c, "schema", listener([&](EventObject*) { ++events; }));
  });
  // The handle used below exists only after the open's completion has been delivered on this
  // thread.
  ASSERT_TRUE(base::test::turnUntil([&] { return c->connected() == 1; }, [&] { drain(); }));
  // Made through the engine while the worker is idle.
  ASSERT_EQ(sqlite3_exec(c->handle()->handle(), create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  inCore([&] { EXPECT_EQ(load(c, "table", nullptr), ""); });
  ASSERT_TRUE(base::test::turnUntil([&] { return events == 1; }, [&] { drain(); }));
  inCore([&] {
    const Atom result = takeResult(c);
    EXPECT_EQ(names(result, "tables").size(), size_t(kTables));
    for (Atom table : list(result, "tables"))
      EXPECT_EQ(columns(table), (std::vector<std::string>{"first_column_of_the_table:INTEGER:binary:n",
                                                          "second_column_of_the_table:TEXT:binary:n"}));
    // argc counts the arguments without the receiver, which is argv[0], so the first argument is
    // argv[1]. The result is pinned because it is read in a later inCore block, after this
    // callback has returned.
    ScriptObject* onResult = function([&](int32_t argc, Atom* argv) {
      if (argc >= 1 && atomIsObject(argv[1]) && !atomIsNull(argv[1]))
        answered = pin(static_cast<ScriptObject*>(atomPtr(argv[1])))->asAtom();
      return kUndefinedAtom;
    });
    ScriptObject* responder =
        pin(top->constructWithSignature<"o">(top->getClassById(p::cls::Responder), onResult));
    EXPECT_EQ(load(c, nullptr, "table_with_a_rather_long_name_7", "main", true, responder), "");
  });
  ASSERT_TRUE(base::test::turnUntil([&] { return answered != 0; }, [&] { drain(); }));
  inCore([&] {
    // The name filter matches whole names: tables ending in _70 to _79 exist too and must not
    // appear.
    EXPECT_EQ(names(answered, "tables"), std::vector<std::string>{"table_with_a_rather_long_name_7"});
    EXPECT_EQ(events, 1) << "the responder takes the place of the event";
    EXPECT_TRUE(atomIsNull(takeResult(c))) << "the responder's result left the queue";
    EXPECT_EQ(error([&] { c->close(nullptr); }), "");
  });
  ASSERT_TRUE(base::test::turnUntil([&] { return c->connected() == 0; }, [&] { drain(); }));
}

// Every connection operation reports exactly once: to a responder when it
// has one (result or status), else as an event ("begin", "commit" or
// "error"), a synchronous failure without a responder thrown instead.
using SQLReportTest = SQLSchemaTest;

TEST_F(SQLReportTest, EachOperationReportsOnceToItsResponderOrAsAnEvent) {
  // The eight combinations of the three flags, each with the single report it must produce.
  const struct {
    bool async, fails, responder;
    const char* report;
  } rows[] = {
      {false, false, false, "event begin"}, {false, false, true, "result"},
      {false, true, false, "thrown 3115"},  {false, true, true, "status 3115"},
      {true, false, false, "event begin"},  {true, false, true, "result"},
      {true, true, false, "event error"},   {true, true, true, "status 3115"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.async ? "async" : "sync") + (row.fails ? " failure" : " success") +
                 (row.responder ? " with a responder" : ""));
    std::vector<std::string> reports;
    SQLConnectionObject* c = nullptr;
    inCore([&] {
      c = connection();
      if (row.async)
        EXPECT_EQ(error([&] { c->openAsync(kNullObjectAtom, str("create"), nullptr, 0, 1024, nullptr); }),
                  "");
      else EXPECT_EQ(error([&] { c->open(kNullObjectAtom, str("create"), 0, 1024, nullptr); }), "");
      // Listening for all three types makes a report of the wrong kind show up as well. The type
      // is captured by value because the loop variable changes, and reports by reference because
      // it outlives the inCore block.
      for (const char* type : {"begin", "commit", "error"})
        listen(c, type,
               listener([&reports, type](EventObject*) { reports.push_back(std::string("event ") + type); }));
    });
    if (row.async) {
      ASSERT_TRUE(base::test::turnUntil([&] { return c->connected() == 1; }, [&] { drain(); }));
    }
    // Declared outside the inCore block because the status callback captures it by reference and,
    // on an asynchronous connection, runs during the later drains.
    const auto errorIdOf = [&](Atom value) { return textOf(get(value, "errorID")); };
    inCore([&] {
      ScriptObject* onResult = function([&](int32_t, Atom*) {
        reports.push_back("result");
        return kUndefinedAtom;
      });
      ScriptObject* onStatus = function([&](int32_t argc, Atom* argv) {
        reports.push_back("status " + (argc >= 1 ? errorIdOf(argv[1]) : std::string("?")));
        return kUndefinedAtom;
      });
      ScriptObject* responder = row.responder ? pin(top->constructWithSignature<"oo">(
                                                    top->getClassById(p::cls::Responder), onResult, onStatus))
                                              : nullptr;
      // A commit with no transaction fails (3115); a begin succeeds.
      const Atom thrownValue = thrown([&] {
        if (row.fails) c->commit(responder);
        else c->begin(str("begin;"), responder);
      });
      if (thrownValue) reports.push_back("thrown " + errorIdOf(thrownValue));
    });
    if (row.async) {
      ASSERT_TRUE(base::test::turnUntil([&] { return !reports.empty(); }, [&] { drain(); }));
      for (int i = 0; i < 5; ++i) drain();  // nothing more arrives
    }
    // Comparing with a list of exactly one entry catches a missing report as well as a second one.
    // A synchronous row needs no drain: its report is there when the call returns.
    EXPECT_EQ(reports, std::vector<std::string>{row.report});
    // In the rows where begin succeeded its transaction is still open, and the close must succeed
    // all the same.
    inCore([&] { EXPECT_EQ(error([&] { c->close(nullptr); }), ""); });
    if (row.async) {
      ASSERT_TRUE(base::test::turnUntil([&] { return c->connected() == 0; }, [&] { drain(); }));
    }
  }
}

// The statement run as on a worker, its messages recorded: rows of more
// than 51,200 estimated bytes go in several batches of about that size,
// the last smaller, each appended in order before the result.
TEST_F(SQLReportTest, RowsTravelInBatchesOfAbout51200Bytes) {
  inCore([&] {
    SQLConnectionObject* c = connection();
    EXPECT_EQ(error([&] { c->open(kNullObjectAtom, str("create"), 0, 1024, nullptr); }), "");
    script(c, "CREATE TABLE t (v TEXT)");
    // The recursion yields 1 to 1000, and the format pads each number to 100 digits. All rows then
    // have the same length, which is what lets the full batches be compared for equal row counts
    // below.
    script(c,
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
           "INSERT INTO t SELECT printf('%0100d', i) FROM n");
    SQLStatementObject* s = statement(c);
    RecordingSink sink;
    services::sql::BackgroundSQLWorkManager manager(player, sink, sink);
    // The operation gets its own text, not the statement's. A prefetch of -1 sets no limit, so all
    // 1000 rows travel in one run.
    auto operation = std::make_unique<ExecuteSQLStatement>(
        *c, *s, nullptr, std::u16string(u"SELECT v FROM t"), true, -1, false);
    operation->setManager(&manager);
    operation->run(sink);
    std::vector<uint32_t> counts;
    for (auto& message : sink.messages) {
      message->deliver(manager);
      // Rows stay pending on the statement until the completion, so this count grows with each
      // batch and its differences are the batch sizes.
      counts.push_back(s->pendingRowCount());
    }
    ASSERT_GE(counts.size(), 3u);
    EXPECT_EQ(counts.back(), 1000u);
    const uint32_t first = counts[0];
    for (size_t i = 1; i + 1 < counts.size(); ++i) EXPECT_EQ(counts[i] - counts[i - 1], first) << i;
    EXPECT_LT(counts.back() - counts[counts.size() - 2], first) << "a smaller last batch";
    // Completion moves the pending rows into the statement's result, so it has to follow the
    // delivery of every batch.
    operation->complete(nullptr);
    ASSERT_NE(s->lastDelivered().data, nullptr);
    EXPECT_EQ(s->lastDelivered().data->getLength(), 1000u);
    EXPECT_EQ(s->pendingRowCount(), 0u) << "the rows went into the result";
  });
}

}  // namespace
}  // namespace velmora
