// The SQL classes' natives called through their bindings on a player core,
// as the compiled halves call them: the statement's completeness test of
// its text over a table checked against python3's sqlite3 module (Latin-1
// and UTF-16 Strings alike), and the idle state a new statement and a new
// connection read.
#include "binding/sql/SQLClasses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "library/player/playerAbc/desktop/SQLConnection.h"
#include "library/player/playerAbc/desktop/SQLStatements.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/events/tests/EventFixture.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/VTable.h"

namespace velmora {
namespace {

namespace p = abc::player;

class SQLClassesTest : public test::PlayerCoreTest {
 protected:
  // Made as application code: the SQL classes refuse other sandboxes.
  ScriptObject* make(uint32_t classId) {
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    return top->constructWithSignature(top->getClassById(classId));
  }
  // A member called by its binding (private natives included).
  Atom call(ScriptObject* object, uint32_t method, std::initializer_list<Atom> args = {}) {
    Multiname name;
    core->playerPool()->parseMultiname(method, name);
    std::vector<Atom> argv{object->asAtom()};
    argv.insert(argv.end(), args);
    return top->callPropertyByBinding(argv[0], &name, int32_t(args.size()), argv.data(), object->vtable,
                                      top->lookupBinding(object->vtable->traits, &name));
  }
  // A getter read by its binding (private ones included).
  Atom read(ScriptObject* object, uint32_t getter) {
    Multiname name;
    core->playerPool()->parseMultiname(getter, name);
    return top->getPropertyByBinding(object->asAtom(), &name, object->vtable);
  }
  Atom get(ScriptObject* object, const char* name) { return top->getPublicProperty(object->asAtom(), name); }
};

// The texts as UTF-8 (the line file's form); a text with a character above
// Latin-1 becomes a 16-bit String, the others 8-bit ones.
const char* const kTexts[] = {
    "",
    "SELECT 1",
    "SELECT 1;",
    "select * from t where a = 'x;y'",
    "select * from t where a = 'x;y';",
    "SELECT 'open;",
    "SELECT \"col;\" FROM t;",
    "SELECT 1; -- a comment;",
    "SELECT 1 -- a comment;",
    "SELECT 1 /* ; */",
    "/* ; */ SELECT 1; /* open",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u;",
    "CREATE TRIGGER tr AFTER INSERT ON t BEGIN DELETE FROM u; END;",
    "CREATE TABLE t(a); INSERT INTO t VALUES (1)",
    "CREATE TABLE t(a); INSERT INTO t VALUES (1);",
    "INSERT INTO t VALUES ('caf\xc3\xa9');",
    "INSERT INTO t VALUES ('\xce\xb1\xce\xb2;",
    "INSERT INTO t VALUES ('\xce\xb1\xce\xb2');",
};

TEST_F(SQLClassesTest, IsSQLCompleteAgreesWithPythonsSqlite3) {
  const std::string file = base::test::scratchPath("sql_classes_texts.txt");
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (const char* text : kTexts) std::fprintf(f, "%s\n", text);
  std::fclose(f);
  const std::vector<std::string> answers =
      base::test::runToolLines(std::string("/usr/bin/python3 ") + PLUMO_SQL_COMPLETE_CHECKER + " " + file);
  ASSERT_EQ(answers.size(), std::size(kTexts));
  run([&] {
    ScriptObject* statement = make(p::cls::SQLStatement);
    int wide = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
      String* text = core->newStringFromUtf8WithLength(kTexts[i]);
      wide += !text->is8Bit();
      const Atom answer = call(statement, p::mn::SQLStatement_isSQLComplete, {text->asAtom()});
      EXPECT_EQ(answer, answers[i] == "1" ? kTrueAtom : kFalseAtom) << '"' << kTexts[i] << '"';
    }
    EXPECT_EQ(wide, 2) << "the table reaches the engine from 16-bit Strings too";
    EXPECT_EQ(call(statement, p::mn::SQLStatement_isSQLComplete, {kNullStringAtom}), kFalseAtom);
  });
}

// What the natives read before anything opens or runs: a statement idle
// (not prepared, not executing, no connection, rows made as Objects), a
// connection not connected whose update listeners count up.
TEST_F(SQLClassesTest, NewStatementsAndConnectionsReadIdle) {
  run([&] {
    ScriptObject* statement = make(p::cls::SQLStatement);
    EXPECT_NE(dynamic_cast<SQLStatementObject*>(statement), nullptr);
    EXPECT_EQ(read(statement, p::mn::SQLStatement_get_prepared), kFalseAtom);
    EXPECT_EQ(call(statement, p::mn::SQLStatement_isExecuting), kFalseAtom);
    EXPECT_EQ(get(statement, "sqlConnection"), kNullObjectAtom);
    EXPECT_EQ(get(statement, "itemClass"), top->objectClass()->asAtom());

    auto* connection = dynamic_cast<SQLConnectionObject*>(make(p::cls::SQLConnection));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(get(connection, "connected"), kFalseAtom);
    for (uint32_t i = 1; i <= 2; ++i) {
      call(connection, p::mn::SQLConnection_registerUpdateNotification);
      EXPECT_EQ(connection->updateListenerCount(), i);
    }
  });
}

}  // namespace
}  // namespace velmora
