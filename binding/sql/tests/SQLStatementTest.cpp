// The SQLStatement natives on a player core: parameters bound by script
// type (read back with typeof), the parameter checks' details, the values
// of result rows by declared type, column names, paging by prefetch, the
// item class, counts checked against the sqlite3 command line on the same
// file, update events, and the asynchronous connection's worker (row
// batches, events before the result, a cancel while rows are stepped).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "base/tests/WaitFor.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/sql/SQLClasses.h"
#include "binding/sql/SQLStatementOperation.h"
#include "services/sql/DialectConnection.h"
#include "library/player/playerAbc/desktop/SQLConnection.h"
#include "library/player/playerAbc/desktop/SQLStatements.h"
#include "library/player/playerAbc/events/SQLEvents.h"
#include "library/player/playerAbc/net/NetConnection.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "platform/threads/PlatformThread.h"
#include "player/runtime/ASyncManager.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/BuiltinType.h"

namespace velmora {
namespace {

namespace p = abc::player;

// A result row as its sorted (name, value) texts.
using Row = std::vector<std::pair<std::string, std::string>>;

// One statement run both by the player and by the command line.
struct Step {
  const char* sql;
  int32_t prefetch = -1;
};

// What the sqlite3 command line printed for one statement: its rows (of
// -json output) and whether it reported an error.
struct CommandLineResult {
  std::vector<Row> rows;
  bool failed = false;
};

// The rows of the command line's -json output: objects of names with
// numbers, texts or null (texts as printed, escapes undone), each row's
// members sorted.
std::vector<Row> parseJsonRows(const std::string& json) {
  std::vector<Row> rows;
  size_t at = 0;
  const auto skipSpace = [&] {
    while (at < json.size() && std::isspace(uint8_t(json[at]))) ++at;
  };
  const auto quoted = [&] {
    std::string out;
    for (++at; at < json.size() && json[at] != '"'; ++at) {
      if (json[at] != '\\') {
        out += json[at];
        continue;
      }
      const char escaped = json[++at];
      if (escaped == 'n') out += '\n';
      else if (escaped == 't') out += '\t';
      else if (escaped == 'u') {
        // The command line escapes control characters only.
        out += char(std::stoi(json.substr(at + 1, 4), nullptr, 16));
        at += 4;
      } else out += escaped;
    }
    ++at;
    return out;
  };
  for (; at < json.size(); ++at) {
    if (json[at] != '{') continue;
    Row row;
    ++at;
    for (skipSpace(); at < json.size() && json[at] == '"'; skipSpace()) {
      std::string name = quoted();
      skipSpace();
      ++at;  // the colon
      skipSpace();
      std::string value;
      if (json[at] == '"') value = quoted();
      else
        while (at < json.size() && json[at] != ',' && json[at] != '}') value += json[at++];
      row.emplace_back(std::move(name), std::move(value));
      skipSpace();
      if (json[at] == ',') ++at;
    }
    std::sort(row.begin(), row.end());
    rows.push_back(std::move(row));
  }
  return rows;
}

// The command line's run of the setup statements, then of the steps one a
// line, on an in-memory database: a "---" line before each step splits its
// output, and an error "near line N" names the step on that line.
std::vector<CommandLineResult> commandLineResults(const std::string& setup, const std::vector<Step>& steps) {
  char folder[] = "/tmp/plumo-sqlcli-XXXXXX";
  if (!mkdtemp(folder)) return {};
  const std::string script = std::string(folder) + "/script.sql", errors = std::string(folder) + "/errors";
  std::vector<int> stepLines;
  {
    std::ofstream out(script);
    // The player's connections hold UTF-16 text (an attached file must too).
    out << "PRAGMA encoding = 'UTF-16';\n" << setup << "\n";
    int line = 2 + int(std::count(setup.begin(), setup.end(), '\n'));
    for (const Step& step : steps) {
      out << ".print ---\n" << step.sql << ";\n";
      line += 2;
      stepLines.push_back(line);
    }
  }
  const std::vector<std::string> lines =
      base::test::runToolLines("sqlite3 -json :memory: < " + script + " 2> " + errors + " || true");
  std::vector<std::string> chunks;
  for (const std::string& line : lines) {
    if (line == "---") chunks.emplace_back();
    else if (!chunks.empty()) chunks.back() += line + "\n";
  }
  std::vector<CommandLineResult> results;
  for (const std::string& chunk : chunks) results.push_back({parseJsonRows(chunk), false});
  std::ifstream reported(errors);
  for (std::string line; std::getline(reported, line);) {
    const size_t near = line.find("near line ");
    if (near == std::string::npos) continue;
    const int number = std::atoi(line.c_str() + near + 10);
    for (size_t i = 0; i < stepLines.size() && i < results.size(); ++i)
      if (stepLines[i] == number) results[i].failed = true;
  }
  std::remove(script.c_str());
  std::remove(errors.c_str());
  rmdir(folder);
  return results;
}

class SQLStatementTest : public test::EventTest {
 protected:
  // Made as application code: the SQL classes refuse other sandboxes.
  SQLConnectionObject* connection(bool synchronous, Atom reference = kNullObjectAtom) {
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    auto* c = pin(static_cast<SQLConnectionObject*>(
        top->constructWithSignature(top->getClassById(p::cls::SQLConnection))));
    const std::string opened = error([&] {
      if (synchronous) c->open(reference, str("create"), 0, 1024, nullptr);
      else c->openAsync(reference, str("create"), nullptr, 0, 1024, nullptr);
    });
    EXPECT_EQ(opened, "");
    return c;
  }
  SQLStatementObject* statement(SQLConnectionObject* c) {
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    auto* s = pin(static_cast<SQLStatementObject*>(
        top->constructWithSignature(top->getClassById(p::cls::SQLStatement))));
    s->setSqlConnection(c);
    return s;
  }
  // internalExecute as the script layer calls it; the thrown error's text.
  std::string run(SQLStatementObject* s, const char* sql, Atom parameters = kNullObjectAtom,
                  int32_t prefetch = -1, bool reprepare = true) {
    String* text = core->internUtf8(sql);
    return error([&] { s->internalExecute(text, parameters, reprepare ? 1 : 0, prefetch, nullptr); });
  }
  ScriptObject* object() { return top->constructWithSignature(top->objectClass()); }
  Atom get(Atom object, const char* name) { return top->getPublicProperty(object, name); }
  std::string text(Atom value) { return test::text(atomToString(core, value)); }
  // The rows of the newest result (none when its data is null). The
  // SQLResult's values are read as the statement gave them.
  std::vector<Atom> rows(SQLStatementObject* s) {
    std::vector<Atom> out;
    ArrayObject* array = s->lastDelivered().data;
    if (!array) return out;
    for (uint32_t i = 0; i < array->getLength(); ++i) out.push_back(array->getUintProperty(i));
    return out;
  }
  // The first column's values of a query as texts.
  std::vector<std::string> column(SQLStatementObject* s, const char* sql, const char* name) {
    EXPECT_EQ(run(s, sql), "") << sql;
    std::vector<std::string> out;
    for (Atom row : rows(s)) out.push_back(text(get(row, name)));
    return out;
  }
  // A listener whose body runs as application code, under a context that
  // lives while it runs. A C++ body's function runs under the player
  // library's own code context, whose security context is the first site's
  // stand-in, no real context: an operation made there (a statement run
  // from a result's listener) would read it as one.
  ScriptObject* listener(test::ListenerBody body) {
    return test::EventTest::listener([this, body = std::move(body)](EventObject* event) {
      test::RunningCode code(core, nullptr, security().application(), domainEnv);
      body(event);
    });
  }
  // Listens as application code, the code that made the connections and
  // statements.
  void listen(EventDispatcherObject* target, const char* type, ScriptObject* body) {
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    EXPECT_TRUE(target->addEventListener(str(type), body->asAtom(), false, 0, false));
  }
  void drain() {
    inCore([&] { globals.messageQueue()->processMessages(1000); });
    platform::sleepMilliseconds(2);
  }
  // A row's own properties, found by enumeration (so a name is read as it
  // was made, not through the lookup that made it), as sorted name-value
  // texts.
  Row members(Atom row) {
    Row out;
    auto* object = static_cast<ScriptObject*>(atomPtr(row));
    for (int32_t index = object->nextNameIndex(0); index > 0; index = object->nextNameIndex(index))
      out.emplace_back(text(object->nextName(index)), text(object->nextValue(index)));
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<Row> members(const std::vector<Atom>& rows) {
    std::vector<Row> out;
    for (Atom row : rows) out.push_back(members(row));
    return out;
  }
  // A step on the statement; BEGIN and COMMIT on its connection, as script
  // must send them (they give the statement no result).
  static bool sentToConnection(const Step& step) {
    return std::string_view(step.sql) == "BEGIN" || std::string_view(step.sql) == "COMMIT";
  }
  std::string runOrSend(SQLStatementObject* s, const Step& step) {
    SQLConnectionObject* c = s->connectionObject();
    if (!sentToConnection(step)) return run(s, step.sql, kNullObjectAtom, step.prefetch);
    if (std::string_view(step.sql) == "BEGIN") return error([&] { c->begin(str("BEGIN"), nullptr); });
    return error([&] { c->commit(nullptr); });
  }
  // Runs each step on `s` and compares it with the command line's run of
  // the same statements after the same setup: a step fails here exactly
  // where the command line reports an error, and a step that succeeds
  // gives the rows the command line printed (the first page of a prefetch).
  void expectSameAsCommandLine(SQLStatementObject* s, const std::string& setup,
                               const std::vector<Step>& steps) {
    const std::vector<CommandLineResult> expected = commandLineResults(setup, steps);
    ASSERT_EQ(expected.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      const std::string thrown = runOrSend(s, step);
      EXPECT_EQ(!thrown.empty(), expected[i].failed) << step.sql << ": " << thrown;
      if (!thrown.empty() || sentToConnection(step)) continue;
      std::vector<Row> want = expected[i].rows;
      if (step.prefetch > 0 && want.size() > size_t(step.prefetch)) want.resize(size_t(step.prefetch));
      EXPECT_EQ(members(rows(s)), want) << step.sql;
    }
  }
};

// Each script value binds as its kind; typeof reads what the engine stored.
TEST_F(SQLStatementTest, ParametersBindByScriptType) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ScriptObject* epoch = top->constructWithSignature<"n">(top->dateClass(), 0.0);
    // Selected, not stored: no column's conversion comes between.
    const struct {
      const char* name;
      Atom value;
      const char* bound;
    } cases[] = {
        {":a", core->doubleToAtom(1.5), "real"},
        {":a", makeIntAtom(3), "integer"},
        {":a", core->doubleToAtom(4294967296.0), "real"},
        {":a", core->doubleToAtom(2147483648.0), "real"},
        {":a", core->doubleToAtom(2147483647.0), "integer"},
        {":a", core->doubleToAtom(std::nan("")), "null"},
        {":a", kNullObjectAtom, "null"},
        {":a", kUndefinedAtom, "null"},
        {"@a", str("x")->asAtom(), "text"},
        {":a", kTrueAtom, "integer"},
        {":a", epoch->asAtom(), "real"},
        {":a", object()->asAtom(), "blob"},
    };
    for (const auto& each : cases) {
      ScriptObject* parameters = object();
      top->setPublicProperty(parameters->asAtom(), each.name, each.value);
      const std::string sql = std::string("select typeof(") + each.name + ") as k";
      ASSERT_EQ(run(s, sql.c_str(), parameters->asAtom()), "") << each.bound;
      const std::vector<Atom> got = rows(s);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(text(get(got[0], "k")), each.bound) << each.name << " " << each.bound;
    }

    // By index: 0 is the first position, 1 the second; ?NNN names a position.
    ScriptObject* byIndex = object();
    byIndex->setUintProperty(0, str("x")->asAtom());
    byIndex->setUintProperty(1, kNullObjectAtom);
    EXPECT_EQ(run(s, "select ? as r").rfind("SQLError 3115", 0), 0u);
    ASSERT_EQ(run(s, "select ? || '|' || typeof(?) as r", byIndex->asAtom()), "");
    EXPECT_EQ(text(get(rows(s)[0], "r")), "x|null");
    ASSERT_EQ(run(s, "select ?2 || ?1 as r", byIndex->asAtom()), "");
    EXPECT_TRUE(atomIsNull(get(rows(s)[0], "r"))) << "x joined with null";
    ScriptObject* pair = object();
    pair->setUintProperty(0, str("a")->asAtom());
    pair->setUintProperty(1, str("b")->asAtom());
    ASSERT_EQ(run(s, "select ?2 || ?1 as r", pair->asAtom()), "");
    EXPECT_EQ(text(get(rows(s)[0], "r")), "ba");
  });
}

TEST_F(SQLStatementTest, ParameterChecksCarryTheirDetails) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ASSERT_EQ(run(s, "create table t (v)"), "");
    const auto detail = [&](ScriptObject* parameters, const char* sql) {
      Atom thrown = kUndefinedAtom;
      runProtectedEntry(
          core, [&] { s->internalExecute(str(sql), parameters->asAtom(), 1, -1, nullptr); },
          [&](Exception* e) { thrown = e->value(); });
      return thrown;
    };
    ScriptObject* two = object();
    top->setPublicProperty(two->asAtom(), ":a", makeIntAtom(1));
    top->setPublicProperty(two->asAtom(), ":b", makeIntAtom(2));
    const Atom mismatch = detail(two, "insert into t values (:a)");
    ASSERT_TRUE(atomIsObject(mismatch));
    EXPECT_EQ(text(get(mismatch, "detailID")), "1004");
    EXPECT_EQ(text(get(mismatch, "details")),
              "Mismatch in parameter count. Found 1 in SQL specified and 2 value(s) set in parameters "
              "property.\nExpecting values for ':a'");
    EXPECT_EQ(text(get(mismatch, "detailArguments")), "1,2,:a");
    ScriptObject* other = object();
    top->setPublicProperty(other->asAtom(), ":b", makeIntAtom(1));
    const Atom unknown = detail(other, "insert into t values (:a)");
    ASSERT_TRUE(atomIsObject(unknown));
    EXPECT_EQ(text(get(unknown, "detailID")), "1003");
    EXPECT_EQ(text(get(unknown, "details")),
              "':b' parameter name(s) found in parameters property but not in the SQL specified.");
    EXPECT_EQ(text(get(unknown, "detailArguments")), ":b");
  });
}

// Values by storage class and declared type.
TEST_F(SQLStatementTest, RowValuesFollowTheDeclaredType) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    // A database made elsewhere: written through the stock engine, so no
    // value of the dialect's own conversions comes between.
    const char* made =
        "create table t (b1 boolean, b2 boolean, d date, n1 numeric, n2 numeric, x xml, l xmllist, bad xml, "
        "tx text, big integer, raw blob, other);"
        "insert into t values (0, 'false', julianday('2010-05-01 10:30:15'), 'abc', '12.5', '<a>1</a>', "
        "'<a/><b/>', '<a', 12, 9007199254740993, x'0a', 'plain');";
    ASSERT_EQ(sqlite3_exec(c->handle()->handle(), made, nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string before = traced();
    ASSERT_EQ(run(s, "select * from t"), "");
    const std::vector<Atom> got = rows(s);
    ASSERT_EQ(got.size(), 1u);
    const Atom row = got[0];
    EXPECT_EQ(get(row, "b1"), kFalseAtom);
    EXPECT_EQ(get(row, "b2"), kTrueAtom);
    const Atom date = get(row, "d");
    ASSERT_TRUE(atomIsBuiltinType(date, kBuiltinDate));
    ScriptObject* local =
        top->constructWithSignature<"nnnnnnn">(top->dateClass(), 2010.0, 4.0, 1.0, 10.0, 30.0, 15.0, 0.0);
    EXPECT_EQ(static_cast<DateObject*>(atomPtr(date))->value(), static_cast<DateObject*>(local)->value());
    EXPECT_EQ(text(get(row, "n1")), "abc");
    EXPECT_TRUE(atomIsString(get(row, "n1")));
    EXPECT_EQ(atomToNumber(get(row, "n2")), 12.5);
    EXPECT_TRUE(atomIsBuiltinType(get(row, "x"), kBuiltinXML));
    EXPECT_TRUE(atomIsBuiltinType(get(row, "l"), kBuiltinXMLList));
    EXPECT_TRUE(atomIsString(get(row, "bad"))) << "unparsable XML stays its text";
    EXPECT_TRUE(atomIsString(get(row, "tx")));
    EXPECT_EQ(text(get(row, "tx")), "12");
    // Integers travel as doubles: exact to 2^53, rounded beyond.
    EXPECT_EQ(atomToNumber(get(row, "big")), 9007199254740992.0);
    EXPECT_EQ(text(get(row, "other")), "plain");
    EXPECT_TRUE(atomIsUndefined(get(row, "raw"))) << "a blob that is not AMF leaves its property unset";
    EXPECT_GT(traced().size(), before.size()) << "and is reported as uncaught";
  });
}

// An object parameter is stored as an AMF blob and read back as an object
// with its properties; XML and XMLList parameters are stored as their XML
// text (not "null") and read back as XML values by the columns' declared
// types.
TEST_F(SQLStatementTest, ObjectsAndXmlTravelThroughTheDatabase) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ASSERT_EQ(run(s, "create table t (o object, x xml, l xmllist)"), "");
    ScriptObject* stored = object();
    top->setPublicProperty(stored->asAtom(), "count", makeIntAtom(5));
    top->setPublicProperty(stored->asAtom(), "label", str("five")->asAtom());
    ScriptObject* xml = top->constructWithSignature<"S">(top->xmlClass(), str("<a n=\"1\">one</a>"));
    ScriptObject* xmlList = top->constructWithSignature<"S">(top->xmlListClass(), str("<b/><c/>"));
    ScriptObject* parameters = object();
    top->setPublicProperty(parameters->asAtom(), ":o", stored->asAtom());
    top->setPublicProperty(parameters->asAtom(), ":x", xml->asAtom());
    top->setPublicProperty(parameters->asAtom(), ":l", xmlList->asAtom());
    ASSERT_EQ(run(s, "insert into t values (:o, :x, :l)", parameters->asAtom()), "");
    ASSERT_EQ(run(s,
                  "select o, x, l, typeof(o) as ko, typeof(x) as kx, typeof(l) as kl, x || '' as tx, l || '' "
                  "as tl from t"),
              "");
    const std::vector<Atom> got = rows(s);
    ASSERT_EQ(got.size(), 1u);
    const Atom row = got[0];
    EXPECT_EQ(text(get(row, "ko")) + " " + text(get(row, "kx")) + " " + text(get(row, "kl")),
              "blob text text");
    EXPECT_EQ(text(get(row, "tx")), "<a n=\"1\">one</a>");
    EXPECT_EQ(text(get(row, "tl")), "<b/>\n<c/>");
    const Atom back = get(row, "o");
    ASSERT_TRUE(atomIsObject(back) && !atomIsNull(back));
    EXPECT_NE(back, stored->asAtom()) << "a copy read from the bytes";
    EXPECT_EQ(atomToInt32(get(back, "count")), 5);
    EXPECT_EQ(text(get(back, "label")), "five");
    ASSERT_TRUE(atomIsBuiltinType(get(row, "x"), kBuiltinXML));
    EXPECT_EQ(text(get(row, "x")), "one") << "simple content";
    EXPECT_EQ(text(get(get(row, "x"), "@n")), "1");
    ASSERT_TRUE(atomIsBuiltinType(get(row, "l"), kBuiltinXMLList));
    EXPECT_EQ(text(get(row, "l")), "<b/>\n<c/>");
  });
}

TEST_F(SQLStatementTest, ColumnNamesItemClassAndResultsWithoutRows) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ASSERT_EQ(run(s, "create table t (c)"), "");
    ASSERT_EQ(run(s, "insert into t values (5)"), "");
    EXPECT_NE(s->getResult(), nullptr);
    EXPECT_EQ(s->lastDelivered().data, nullptr);
    EXPECT_EQ(s->lastDelivered().rowsAffected, 1);
    EXPECT_EQ(s->lastDelivered().lastInsertRowId, 1);
    ASSERT_EQ(run(s, "update t set c = 6"), "");
    ScriptObject* updated = s->getResult();
    EXPECT_NE(updated, nullptr);
    EXPECT_EQ(s->lastDelivered().data, nullptr);
    EXPECT_TRUE(s->lastDelivered().complete);
    EXPECT_EQ(s->lastDelivered().rowsAffected, 1);
    EXPECT_EQ(s->lastDelivered().lastInsertRowId, 0);
    // A CREATE after the update counts no changes (the engine's own schema
    // row is not the statement's).
    ASSERT_EQ(run(s, "create table z (a)"), "");
    EXPECT_EQ(s->lastDelivered().rowsAffected, 0);
    EXPECT_EQ(s->lastDelivered().lastInsertRowId, 0);
    while (s->getResult()) {
    }
    // Two results not taken come back newest first.
    ASSERT_EQ(run(s, "select 1"), "");
    ScriptObject* older = pin(s->getResult());
    ScriptObject* newer = pin(s->getResult() ? nullptr : older);
    s->setSqlConnection(c);
    ASSERT_EQ(run(s, "select 1"), "");
    ASSERT_EQ(run(s, "select 2"), "");
    EXPECT_NE(s->getResult(), nullptr);
    EXPECT_NE(s->getResult(), nullptr);
    EXPECT_EQ(s->getResult(), nullptr);
    EXPECT_EQ(newer, older);

    ASSERT_EQ(run(s, "select c as \"t.c\", 1 as \"a.b\", 2 as a_b from t"), "");
    const std::vector<Atom> got = rows(s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(text(get(got[0], "t_c")), "6");
    EXPECT_EQ(text(get(got[0], "a_b")), "2") << "the later column wins";

    ScriptObject* arrayClass = top->arrayClass();
    s->setItemClass(arrayClass);
    ASSERT_EQ(run(s, "select 1 as v"), "");
    EXPECT_TRUE(atomIsBuiltinType(rows(s)[0], kBuiltinArray));
    s->setItemClass(nullptr);
    EXPECT_EQ(s->itemClass(), top->objectClass());
    ASSERT_EQ(run(s, "select 1 as v"), "");
    EXPECT_TRUE(atomIsBuiltinType(rows(s)[0], kBuiltinObject));
  });
}

// A prefetch pages the rows; the prepared statement stays while rows remain
// (and after the last page, for the next run of the text).
TEST_F(SQLStatementTest, PrefetchPagesTheRows) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ASSERT_EQ(run(s, "create table t (v)"), "");
    ASSERT_EQ(run(s,
                  "with recursive n(i) as (select 1 union all select i + 1 from n where i < 25) "
                  "insert into t select i from n"),
              "");
    const struct {
      int32_t total;
      int32_t prefetch;
      std::vector<size_t> pages;
    } cases[] = {{25, 10, {10, 10, 5}}, {5, 2, {2, 2, 1}}};
    for (const auto& each : cases) {
      const std::string sql = "select v from t where v <= " + std::to_string(each.total) + " order by v";
      ASSERT_EQ(run(s, sql.c_str(), kNullObjectAtom, each.prefetch), "");
      for (size_t page = 0; page < each.pages.size(); ++page) {
        if (page > 0) {
          ASSERT_EQ(error([&] { s->internalNext(each.prefetch, nullptr); }), "");
        }
        ASSERT_NE(s->getResult(), nullptr);
        EXPECT_EQ(rows(s).size(), each.pages[page]) << each.prefetch << " page " << page;
        const bool last = page + 1 == each.pages.size();
        EXPECT_EQ(s->lastDelivered().complete, last);
        EXPECT_EQ(s->prepared(), 1);
        EXPECT_EQ(s->isExecuting(), last ? 0 : 1);
      }
    }
    // A cancel of a paged statement finalizes it.
    ASSERT_EQ(run(s, "select v from t", kNullObjectAtom, 3), "");
    EXPECT_EQ(s->prepared(), 1);
    s->internalCancel();
    EXPECT_EQ(s->prepared(), 0);
  });
}

// A statement run again with its text on its connection is reset and
// rebound, not prepared anew: the engine statement stays, each run binds its
// own parameters, and a paged run starts from its first row again. A new
// text, a failed run, a closed or another connection prepare anew.
TEST_F(SQLStatementTest, ARunOfTheSameTextKeepsThePreparedStatement) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    const char* insert = "insert into t values (:v)";
    ASSERT_EQ(run(s, "create table t (v unique)"), "");
    // The engine counts the runs of one prepared statement.
    const auto runs = [&] { return sqlite3_stmt_status(s->preparedSlot().load(), SQLITE_STMTSTATUS_RUN, 0); };
    for (int32_t v = 1; v <= 3; ++v) {
      ScriptObject* parameters = object();
      top->setPublicProperty(parameters->asAtom(), ":v", makeIntAtom(v));
      ASSERT_EQ(run(s, insert, parameters->asAtom()), "");
      ASSERT_EQ(s->prepared(), 1);
      EXPECT_EQ(runs(), v);
      EXPECT_EQ(s->lastDelivered().lastInsertRowId, v);
    }
    // Without its parameter the kept statement is refused, as a new one is.
    EXPECT_EQ(run(s, insert).rfind("SQLError 3115", 0), 0u);
    ASSERT_EQ(run(s, "select group_concat(v) as all_v from t"), "");
    EXPECT_EQ(text(get(rows(s)[0], "all_v")), "1,2,3");
    ASSERT_EQ(run(s, "select v from t order by v", kNullObjectAtom, 2), "");
    ASSERT_EQ(error([&] { s->internalNext(2, nullptr); }), "");
    ASSERT_EQ(run(s, "select v from t order by v", kNullObjectAtom, 2), "");
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(members(rows(s)), (std::vector<Row>{{{"v", "1"}}, {{"v", "2"}}})) << "from the first row";
    s->internalCancel();

    // A failure (a unique value again) drops the statement.
    ScriptObject* again = object();
    top->setPublicProperty(again->asAtom(), ":v", makeIntAtom(1));
    EXPECT_EQ(run(s, insert, again->asAtom()).rfind("SQLError 3131", 0), 0u);
    EXPECT_EQ(s->prepared(), 0);
    // Another connection and a closed one: each statement is its own.
    ASSERT_EQ(run(s, "select 1 as one"), "");
    ASSERT_EQ(s->prepared(), 1);
    SQLConnectionObject* other = connection(true);
    s->setSqlConnection(other);
    EXPECT_EQ(s->prepared(), 0);
    ASSERT_EQ(run(s, "select 1 as one"), "");
    EXPECT_EQ(sqlite3_db_handle(s->preparedSlot().load()), other->handle()->handle());
    EXPECT_EQ(error([&] { other->close(nullptr); }), "");
    EXPECT_EQ(s->prepared(), 0);
    s->setSqlConnection(c);
    ASSERT_EQ(run(s, "select 1 as one"), "");
    EXPECT_EQ(sqlite3_db_handle(s->preparedSlot().load()), c->handle()->handle());
    EXPECT_EQ(runs(), 1);
  });
}

// The SQLResult a run queues reads through its getters as the run ended:
// the rows or null, the changed rows, whether it is complete, the row id.
TEST_F(SQLStatementTest, TheQueuedResultReadsAsTheRunEnded) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ASSERT_EQ(run(s, "create table t (v)"), "");
    const struct {
      const char* sql;
      int32_t prefetch;
      double rows;  // -1: null data
      double rowsAffected;
      bool complete;
      double lastInsertRowID;
    } cases[] = {{"insert into t values (1), (2), (3)", -1, -1, 3, true, 3},
                 {"update t set v = v + 1 where v > 1", -1, -1, 2, true, 0},
                 {"select v from t", -1, 3, 0, true, 0},
                 {"select v from t", 2, 2, 0, false, 0}};
    for (const auto& each : cases) {
      while (s->getResult()) {
      }
      ASSERT_EQ(run(s, each.sql, kNullObjectAtom, each.prefetch), "") << each.sql;
      ScriptObject* result = s->getResult();
      ASSERT_NE(result, nullptr) << each.sql;
      const Atom data = get(result->asAtom(), "data");
      if (each.rows < 0) EXPECT_TRUE(atomIsNull(data)) << each.sql;
      else EXPECT_EQ(static_cast<ArrayObject*>(atomPtr(data))->getLength(), uint32_t(each.rows)) << each.sql;
      EXPECT_EQ(atomToNumber(get(result->asAtom(), "rowsAffected")), each.rowsAffected) << each.sql;
      EXPECT_EQ(get(result->asAtom(), "complete"), each.complete ? kTrueAtom : kFalseAtom) << each.sql;
      EXPECT_EQ(atomToNumber(get(result->asAtom(), "lastInsertRowID")), each.lastInsertRowID) << each.sql;
    }
    s->internalCancel();
  });
}

// The parameter names' engine places are kept for the statement they were
// found in: a new text with the same names in another order, and the old
// text again, each bind by their own statement's places.
TEST_F(SQLStatementTest, NamesBindByThePlacesOfTheTextRun) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ScriptObject* parameters = object();
    top->setPublicProperty(parameters->asAtom(), ":a", makeIntAtom(1));
    top->setPublicProperty(parameters->asAtom(), ":b", makeIntAtom(2));
    const struct {
      const char* sql;
      const char* first;
      const char* second;
    } cases[] = {{"select :a as first, :b as second", "1", "2"},
                 {"select :a as first, :b as second", "1", "2"},
                 {"select :b as first, :a as second", "2", "1"},
                 {"select :a as first, :b as second", "1", "2"}};
    for (const auto& each : cases) {
      ASSERT_EQ(run(s, each.sql, parameters->asAtom()), "") << each.sql;
      EXPECT_EQ(text(get(rows(s)[0], "first")), each.first) << each.sql;
      EXPECT_EQ(text(get(rows(s)[0], "second")), each.second) << each.sql;
    }
  });
}

// A statement that fails after stepping rows (an integer overflow at the
// third row, a corrupt page) leaves none of them to a later result: not to
// the next select, not past a failed prepare and a begin, not into a paged
// select's first page. Each step fails where the command line reports an
// error, and gives the rows it prints otherwise.
TEST_F(SQLStatementTest, AFailedStatementLeavesNoRowsToTheNextResult) {
  char folder[] = "/tmp/plumo-sqlfail-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string damaged = std::string(folder) + "/damaged.db";
  // 300 rows over 1 KiB pages, the last page (a leaf of them) overwritten.
  const std::string made =
      "PRAGMA encoding = 'UTF-16'; PRAGMA page_size = 1024; CREATE TABLE big (v TEXT); "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
      "INSERT INTO big SELECT printf('%050d', i) FROM n";
  base::test::runToolLines("sqlite3 " + damaged + " \"" + made + "\"");
  const int pages = std::atoi(base::test::runToolLine("sqlite3 " + damaged + " 'PRAGMA page_count'").c_str());
  ASSERT_GT(pages, 10);
  {
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(pages - 1) * 1024);
    const std::string garbage(1024, '\xff');
    file.write(garbage.data(), std::streamsize(garbage.size()));
  }
  const std::string setup =
      "CREATE TABLE t (v INTEGER);\n"
      "INSERT INTO t VALUES (1), (2), (-9223372036854775808);\n"
      "ATTACH '" +
      damaged + "' AS bad;";
  const char* overflow = "SELECT abs(v) AS a FROM t ORDER BY rowid";
  const std::vector<std::vector<Step>> scenarios = {
      {{overflow}, {"SELECT 5 AS x"}},
      {{overflow}, {"SELECT nosuch FROM t"}, {"BEGIN"}, {"SELECT 5 AS x"}, {"COMMIT"}},
      {{overflow}, {"SELECT v FROM t ORDER BY rowid", 2}},
      {{"SELECT v FROM bad.big ORDER BY rowid"}, {"SELECT 5 AS x"}},
  };
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    ASSERT_EQ(sqlite3_exec(c->handle()->handle(), setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(c->handle()->handle());
    const std::string thrown = run(statement(c), overflow);
    EXPECT_EQ(thrown.rfind("SQLError 3115", 0), 0u) << thrown;
    for (const std::vector<Step>& steps : scenarios) expectSameAsCommandLine(statement(c), setup, steps);
    EXPECT_EQ(error([&] { c->close(nullptr); }), "");
  });
  std::remove(damaged.c_str());
  rmdir(folder);
}

// Column names outside ASCII are the engine's names, as the command line
// prints them: aliases and a table's own columns.
TEST_F(SQLStatementTest, ColumnNamesOutsideAsciiAreTheEnginesNames) {
  const std::string setup =
      "CREATE TABLE u (\"größe\" INTEGER, \"名前\" TEXT);\nINSERT INTO u VALUES (3, 'ä');";
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    ASSERT_EQ(sqlite3_exec(c->handle()->handle(), setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    expectSameAsCommandLine(statement(c), setup,
                            {{"SELECT 1 AS \"é\", 2 AS \"größe\", 3 AS \"名前\""},
                             {"SELECT * FROM u"},
                             {"SELECT \"名前\" AS \"Ω€\", \"größe\" AS \"𝄞\" FROM u"}});
  });
}

// A DATE column holding a number beyond the engine's calendar reads as an
// invalid Date (time NaN): where the command line's datetime() of the
// number is null.
TEST_F(SQLStatementTest, ADateBeyondTheCalendarReadsAsAnInvalidDate) {
  const char* values[] = {"1e300", "-1e300", "1e20",         "-5e15",     "5373484.5",
                          "-0.5",  "0",      "2455317.9375", "5373484.49"};
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ASSERT_EQ(run(s, "CREATE TABLE t (d DATE)"), "");
    for (const char* value : values) {
      const bool valid = base::test::runToolLine(std::string("sqlite3 :memory: 'SELECT datetime(") + value +
                                                 ") IS NOT NULL'") == "1";
      ASSERT_EQ(run(s, "DELETE FROM t"), "");
      ASSERT_EQ(run(s, (std::string("INSERT INTO t (d) VALUES (") + value + ")").c_str()), "");
      ASSERT_EQ(run(s, "SELECT d FROM t"), "");
      ASSERT_EQ(rows(s).size(), 1u);
      const Atom date = get(rows(s)[0], "d");
      ASSERT_TRUE(atomIsBuiltinType(date, kBuiltinDate)) << value;
      EXPECT_EQ(!std::isnan(static_cast<DateObject*>(atomPtr(date))->value()), valid) << value;
    }
  });
}

// The counts equal what the command line reads from the same file.
TEST_F(SQLStatementTest, ChangesAndRowIdsMatchTheCommandLine) {
  char folder[] = "/tmp/plumo-sqlstmt-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/counts.db";
  std::vector<double> rowIds;
  double updated = -1, deleted = -1;
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ASSERT_EQ(run(s, "create table t (v)"), "");
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(run(s, "insert into t values (1)"), "");
      rowIds.push_back(s->lastDelivered().lastInsertRowId);
    }
    ASSERT_EQ(run(s, "update t set v = 2 where rowid > 1"), "");
    updated = s->lastDelivered().rowsAffected;
    ASSERT_EQ(run(s, "delete from t where rowid = 3"), "");
    deleted = s->lastDelivered().rowsAffected;
    // The command line reads a copy of the in-memory database.
    const std::string copy = "vacuum into '" + path + "'";
    ASSERT_EQ(sqlite3_exec(c->handle()->handle(), copy.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(error([&] { c->close(nullptr); }), "");
  });
  const std::vector<std::string> lines = base::test::runToolLines(
      "sqlite3 " + path +
      " \"select group_concat(rowid) from t; select count(*) from t where v = 2; select max(rowid) from t\"");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1,2");
  EXPECT_EQ(rowIds, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(std::to_string(int(updated) - int(deleted)), lines[1]) << "two updated, one of them deleted";
  EXPECT_EQ(deleted, 1);
  std::remove(path.c_str());
  rmdir(folder);
}

TEST_F(SQLStatementTest, SynchronousUpdateEventsArriveDuringTheExecute) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    std::vector<std::string> heard;
    bool inResult = false;
    ScriptObject* onChange = listener([&](EventObject* event) {
      heard.push_back(text(get(event->asAtom(), "type")) + " " + text(get(event->asAtom(), "table")) + " " +
                      text(get(event->asAtom(), "rowID")) + (inResult ? " late" : ""));
    });
    for (const char* type : {"insert", "update", "delete"}) listen(c, type, onChange);
    ScriptObject* onResult = listener([&](EventObject*) { inResult = true; });
    listen(s, "result", onResult);
    ASSERT_EQ(run(s, "create table t (v)"), "");
    ASSERT_EQ(run(s, "insert into t values (1)"), "");
    EXPECT_TRUE(heard.empty()) << "no event without registration";
    c->registerUpdateNotification();
    inResult = false;
    ASSERT_EQ(run(s, "update t set v = 2"), "");
    EXPECT_EQ(heard, (std::vector<std::string>{"update t 1"}));
    // A listener that throws is reported; the statement goes on.
    ScriptObject* thrower = listener([&](EventObject*) { top->throwArgumentError(2008); });
    listen(c, "delete", thrower);
    inResult = false;
    ASSERT_EQ(run(s, "delete from t where v > 0"), "");
    EXPECT_EQ(heard.back(), "delete t 1");
    ASSERT_EQ(run(s, "select count(*) as n from t"), "");
    EXPECT_EQ(text(get(rows(s)[0], "n")), "0");
  });
}

// A synchronous run binds plain values where they are; a value that must be
// converted (here a Date beside them) sends the whole run through copied
// entries. Each value reads back the same both ways: a text whole, a NUL
// inside it included, in either width, the empty text as a text.
TEST_F(SQLStatementTest, HeldAndCopiedParametersBindAlike) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ScriptObject* epoch = top->constructWithSignature<"n">(top->dateClass(), 0.0);
    const struct {
      Atom value;
      const char* hex;  // of the UTF-16LE text the engine holds; null: not a text
    } cases[] = {
        {str("plain")->asAtom(), "70006C00610069006E00"},
        {core->newStringFromLatin1("caf\xe9")->asAtom(), "630061006600E900"},
        {String::createUtf16(core, u"\u0436\u00e9")->asAtom(), "3604E900"},
        {core->newStringFromLatin1(std::string("a\0b", 3))->asAtom(), "610000006200"},
        {String::createUtf16(core, std::u16string_view(u"\u0436\0b", 3))->asAtom(), "360400006200"},
        {str("")->asAtom(), ""},
        {makeIntAtom(7), nullptr},
        {core->doubleToAtom(1.5), nullptr},
        {core->doubleToAtom(std::nan("")), nullptr},
        {kTrueAtom, nullptr},
        {kNullObjectAtom, nullptr},
        {kUndefinedAtom, nullptr},
    };
    const char* sql = "select typeof(:t) as k, quote(:t) as q, hex(:t) as h, :t as v, :d is not null as d";
    for (const auto& each : cases) {
      std::vector<Row> read;
      for (Atom other : {makeIntAtom(1), epoch->asAtom()}) {
        ScriptObject* parameters = object();
        top->setPublicProperty(parameters->asAtom(), ":t", each.value);
        top->setPublicProperty(parameters->asAtom(), ":d", other);
        ASSERT_EQ(run(s, sql, parameters->asAtom()), "") << text(each.value);
        ASSERT_EQ(rows(s).size(), 1u);
        read.push_back(members(rows(s)[0]));
      }
      EXPECT_EQ(read[0], read[1]) << text(each.value);
      if (each.hex) {
        EXPECT_EQ(text(get(rows(s)[0], "h")), each.hex) << text(each.value);
        EXPECT_EQ(text(get(rows(s)[0], "k")), "text") << text(each.value);
        EXPECT_EQ(text(get(rows(s)[0], "v")), text(each.value)) << text(each.value);
      }
    }
    // More parameters than are held: copied, bound by their names.
    ScriptObject* many = object();
    std::string columns;
    for (int i = 0; i < 10; ++i) {
      const std::string name = ":p" + std::to_string(i);
      top->setPublicProperty(many->asAtom(), name.c_str(), makeIntAtom(i * 11));
      columns += (i ? ", " : "") + name + " as c" + std::to_string(i);
    }
    ASSERT_EQ(run(s, ("select " + columns).c_str(), many->asAtom()), "");
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(text(get(rows(s)[0], ("c" + std::to_string(i)).c_str())), std::to_string(i * 11));
  });
}

// A column written without a type converts nothing, as the stock engine
// keeps it: texts (one holding a NUL, one that reads as a number) stored
// through held and through copied parameters come back as the same texts,
// and literals give what the command line gives for the same table.
TEST_F(SQLStatementTest, AnUntypedColumnKeepsTextsWhole) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ASSERT_EQ(run(s, "create table t (v unique, w)"), "");
    ScriptObject* epoch = top->constructWithSignature<"n">(top->dateClass(), 0.0);
    const Atom texts[] = {
        str("abc")->asAtom(),
        str("007")->asAtom(),
        core->newStringFromLatin1(std::string("a\0b", 3))->asAtom(),
        String::createUtf16(core, std::u16string_view(u"\u0436\0b", 3))->asAtom(),
    };
    for (Atom value : texts) {
      // A plain value beside it keeps the parameters held; a Date copies them.
      for (Atom other : {makeIntAtom(1), epoch->asAtom()}) {
        ScriptObject* parameters = object();
        top->setPublicProperty(parameters->asAtom(), ":v", value);
        top->setPublicProperty(parameters->asAtom(), ":w", other);
        ASSERT_EQ(run(s, "insert into t values (:v, :w)", parameters->asAtom()), "") << text(value);
        ASSERT_EQ(run(s, "select v, typeof(v) as k, length(cast(v as blob)) as n from t"), "");
        ASSERT_EQ(rows(s).size(), 1u);
        const Atom read = get(rows(s)[0], "v");
        EXPECT_TRUE(atomIsString(read)) << text(value);
        EXPECT_EQ(text(read), text(value));
        EXPECT_EQ(text(get(rows(s)[0], "k")), "text") << text(value);
        EXPECT_EQ(atomToNumber(get(rows(s)[0], "n")), 2.0 * atomToString(core, value)->length())
            << text(value);
        ASSERT_EQ(run(s, "delete from t"), "");
      }
    }
    const char* setup = "create table u (v unique, w);";
    ASSERT_EQ(run(s, setup), "");
    expectSameAsCommandLine(s, setup,
                            {{"insert into u values ('abc', 'x')"},
                             {"insert into u values ('12', 2)"},
                             {"insert into u values (1.5, '007')"},
                             {"insert into u values ('abc', 3)"},
                             {"select v, typeof(v) as k, w, typeof(w) as kw from u order by rowid"}});
  });
}

// The statement's kept operation serves run after run: each result reads as
// its own run ended, after a thrown failure, a failure to a responder, new
// parameters, another text, and a run made from a result's listener.
TEST_F(SQLStatementTest, TheKeptOperationReadsAsANewOneAfterEachRun) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ASSERT_EQ(run(s, "create table t (v integer unique, w text)"), "");
    while (s->getResult()) {
    }
    const auto insert = [&](Atom v, Atom w, ScriptObject* responder = nullptr) {
      ScriptObject* parameters = object();
      top->setPublicProperty(parameters->asAtom(), ":v", v);
      top->setPublicProperty(parameters->asAtom(), ":w", w);
      return error([&] {
        s->internalExecute(str("insert into t values (:v, :w)"), parameters->asAtom(), 0, -1, responder);
      });
    };
    const auto last = [&] {
      ScriptObject* result = s->getResult();
      EXPECT_NE(result, nullptr);
      return result ? result->asAtom() : kUndefinedAtom;
    };
    ASSERT_EQ(insert(makeIntAtom(1), str("a")->asAtom()), "");
    EXPECT_EQ(atomToNumber(get(last(), "lastInsertRowID")), 1);
    EXPECT_EQ(insert(makeIntAtom(1), str("b")->asAtom()).rfind("SQLError 3131", 0), 0u);
    ASSERT_EQ(insert(makeIntAtom(2), str("b")->asAtom()), "");
    EXPECT_EQ(atomToNumber(get(last(), "lastInsertRowID")), 2);
    // A failure told to a responder, then a success to it.
    std::vector<std::string> answers;
    ScriptObject* onResult = function([&](int32_t, Atom* argv) {
      answers.push_back("result " + text(get(argv[1], "rowsAffected")) + " " +
                        text(get(argv[1], "lastInsertRowID")));
      return kUndefinedAtom;
    });
    ScriptObject* onStatus = function([&](int32_t, Atom* argv) {
      answers.push_back("status " + text(get(argv[1], "errorID")));
      return kUndefinedAtom;
    });
    ScriptObject* responder =
        pin(top->constructWithSignature<"oo">(top->getClassById(p::cls::Responder), onResult, onStatus));
    EXPECT_EQ(insert(makeIntAtom(2), str("c")->asAtom(), responder), "");
    EXPECT_EQ(insert(makeIntAtom(3), str("c")->asAtom(), responder), "");
    EXPECT_EQ(answers, (std::vector<std::string>{"status 3131", "result 1 3"}));
    // Another text: no row id of the inserts before, the rows it selects.
    ASSERT_EQ(run(s, "select v, w from t order by v"), "");
    const Atom selected = last();
    EXPECT_EQ(atomToNumber(get(selected, "lastInsertRowID")), 0);
    EXPECT_EQ(atomToNumber(get(selected, "rowsAffected")), 0);
    EXPECT_EQ(
        members(rows(s)),
        (std::vector<Row>{{{"v", "1"}, {"w", "a"}}, {{"v", "2"}, {"w", "b"}}, {{"v", "3"}, {"w", "c"}}}));
    // A run from the result's listener makes its own operation; both land.
    bool again = true;
    ScriptObject* onRunResult = listener([&](EventObject*) {
      if (!std::exchange(again, false)) return;
      EXPECT_EQ(insert(makeIntAtom(5), str("e")->asAtom()), "");
    });
    listen(s, "result", onRunResult);
    ASSERT_EQ(insert(makeIntAtom(4), str("d")->asAtom()), "");
    EXPECT_EQ(atomToNumber(get(last(), "lastInsertRowID")), 5) << "the newest result first";
    EXPECT_EQ(atomToNumber(get(last(), "lastInsertRowID")), 4);
    EXPECT_EQ(s->getResult(), nullptr);
    ASSERT_EQ(insert(makeIntAtom(6), str("f")->asAtom()), "");
    EXPECT_EQ(atomToNumber(get(last(), "lastInsertRowID")), 6);
    EXPECT_EQ(column(s, "select group_concat(v || w) as all_v from t", "all_v"),
              std::vector<std::string>{"1a,2b,3c,4d,5e,6f"});
  });
}

// Results nobody took come back newest first, rows or none: one without
// rows waits unmade until a newer result queues it.
TEST_F(SQLStatementTest, ResultsNobodyTookComeBackNewestFirst) {
  inCore([&] {
    SQLConnectionObject* c = connection(true);
    SQLStatementObject* s = statement(c);
    ASSERT_EQ(run(s, "create table t (v)"), "");
    while (s->getResult()) {
    }
    const char* runs[] = {"insert into t values (1)", "select v from t", "insert into t values (2), (3)",
                          "update t set v = v + 1", "select v from t"};
    for (const char* sql : runs) ASSERT_EQ(run(s, sql), "") << sql;
    std::vector<std::string> taken;
    while (ScriptObject* result = s->getResult()) {
      const Atom data = get(result->asAtom(), "data");
      taken.push_back(atomIsNull(data)
                          ? "none " + text(get(result->asAtom(), "rowsAffected"))
                          : "rows " + std::to_string(static_cast<ArrayObject*>(atomPtr(data))->getLength()));
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"rows 3", "none 3", "none 2", "rows 1", "none 1"}));
  });
}

// On the worker: batches of about 51,200 bytes, update events before the
// result, and a cancel while rows are stepped.
TEST_F(SQLStatementTest, AsynchronousRowsComeInBatchesAfterTheirEvents) {
  SQLConnectionObject* c = nullptr;
  SQLStatementObject* s = nullptr;
  std::vector<std::string> heard;
  ScriptObject* result = nullptr;
  inCore([&] {
    c = connection(false);
    s = statement(c);
    ScriptObject* onChange = listener([&](EventObject* event) {
      heard.push_back(text(get(event->asAtom(), "type")) + " " + text(get(event->asAtom(), "rowID")));
    });
    listen(c, "insert", onChange);
    ScriptObject* onResult = listener([&](EventObject*) {
      heard.push_back("result");
      result = pin(s->getResult());
    });
    listen(s, "result", onResult);
  });
  ASSERT_TRUE(base::test::turnUntil([&] { return c->connected() == 1; }, [&] { drain(); }));
  const auto runAsync = [&](const char* sql) {
    result = nullptr;
    inCore([&] { EXPECT_EQ(run(s, sql), "") << sql; });
    EXPECT_TRUE(base::test::turnUntil([&] { return result != nullptr; }, [&] { drain(); }))
        << sql << traced();
  };
  runAsync("create table t (v)");
  inCore([&] { c->registerUpdateNotification(); });
  heard.clear();
  runAsync(
      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3) "
      "insert into t select i from n");
  EXPECT_EQ(heard, (std::vector<std::string>{"insert 1", "insert 2", "insert 3", "result"}));
  inCore([&] { c->unregisterUpdateNotification(); });
  runAsync(
      "with recursive n(i) as (select 4 union all select i + 1 from n where i < 1000) "
      "insert into t select i from n");
  // 1000 rows of one integer column: 16 estimated bytes a row, 3200 a batch.
  runAsync("select v from t");
  inCore([&] {
    EXPECT_EQ(rows(s).size(), 1000u);
    EXPECT_EQ(text(get(rows(s)[999], "v")), "1000");
  });
  // A cancel while a long query steps ends it with "Operation aborted.".
  result = nullptr;
  Atom failure = kUndefinedAtom;
  inCore([&] {
    ScriptObject* onError = listener([&](EventObject* event) { failure = pin(event)->asAtom(); });
    listen(s, "error", onError);
    EXPECT_EQ(run(s, "with recursive n(i) as (select 1 union all select i + 1 from n) select i from n"), "");
  });
  platform::sleepMilliseconds(20);
  inCore([&] { s->internalCancel(); });
  EXPECT_TRUE(base::test::turnUntil([&] { return failure != kUndefinedAtom; }, [&] { drain(); })) << traced();
  inCore([&] {
    const Atom error = get(failure, "error");
    EXPECT_EQ(text(get(error, "errorID")), "3118");
    EXPECT_EQ(s->prepared(), 0);
    EXPECT_EQ(s->isExecuting(), 0);
  });
  // The batches posted before the cancel reach no later result.
  runAsync("SELECT 5 AS x");
  inCore([&] { EXPECT_EQ(members(rows(s)), commandLineResults("", {{"SELECT 5 AS x"}}).at(0).rows); });
  inCore([&] { EXPECT_EQ(error([&] { c->close(nullptr); }), ""); });
  EXPECT_TRUE(base::test::turnUntil([&] { return c->connected() == 0; }, [&] { drain(); }));
}

}  // namespace
}  // namespace velmora
