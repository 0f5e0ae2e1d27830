// 10,000 rows selected and inserted through a script SQLStatement on a
// synchronous connection of the SQL tests' player core (the rows made
// item objects, the inserts bound from a parameters object), against a bare
// sqlite3_step loop over the same statements on the same kind of
// database, in one run; the end of the run prints the time ratios
// (statement over bare loop: the cost of the front end).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "RatioReporter.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/sql/SQLClasses.h"
#include "library/player/playerAbc/desktop/SQLConnection.h"
#include "library/player/playerAbc/desktop/SQLStatements.h"
#include "services/sql/DialectConnection.h"
#include "vm/builtins/ArrayObject.h"

namespace {

namespace p = velmora::abc::player;

constexpr int kRows = 10000;
constexpr const char* kFill =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
    "INSERT INTO t (name, value) SELECT 'row ' || i, i * 0.5 FROM n";

// Borrows the test fixture as a plain object: the using lines make its members public, and code
// here calls SetUp by hand where a test runner would.
struct SqlBenchCore : velmora::test::EventTest {
  using velmora::test::EventTest::core;
  using velmora::test::EventTest::inCore;
  using velmora::test::EventTest::pin;
  using velmora::test::EventTest::SetUp;
  using velmora::test::EventTest::str;
  using velmora::test::EventTest::TearDown;
  using velmora::test::EventTest::top;
  // Needed only so that the class can be instantiated; no test is run through it.
  void TestBody() override {}

  // Makes a script SQLConnection, opens it and creates table t through the raw sqlite3 handle
  // beneath, so no SQLStatement takes part in the setup. Callers close it themselves.
  velmora::SQLConnectionObject* connection() {
    velmora::test::RunningCode code(core, nullptr, security().application(), domainEnv);
    auto* c = pin(static_cast<velmora::SQLConnectionObject*>(
        top->constructWithSignature(top->getClassById(p::cls::SQLConnection))));
    c->open(velmora::kNullObjectAtom, str("create"), 0, 4096, nullptr);
    sqlite3_exec(c->handle()->handle(), "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, value REAL)",
                 nullptr, nullptr, nullptr);
    return c;
  }
  velmora::SQLStatementObject* statement(velmora::SQLConnectionObject* c) {
    velmora::test::RunningCode code(core, nullptr, security().application(), domainEnv);
    auto* s = pin(static_cast<velmora::SQLStatementObject*>(
        top->constructWithSignature(top->getClassById(p::cls::SQLStatement))));
    s->setSqlConnection(c);
    return s;
  }
  // The text as the statement's script half holds it: one String for every
  // run, as its text member keeps it.
  void run(velmora::SQLStatementObject* s, velmora::String* sql, velmora::Atom parameters, bool reprepare) {
    // reprepare decides whether the text is prepared anew or the statement's earlier preparation
    // is used again.
    s->internalExecute(sql, parameters, reprepare ? 1 : 0, -1, nullptr);
    // Takes the queued results one by one until none is left, so that they do not pile up from run
    // to run.
    while (s->getResult()) {
    }
  }
  // Makes a new String from the literal on each call, which suits the callers that reprepare
  // anyway; the insert loop passes one pinned String instead.
  void run(velmora::SQLStatementObject* s, const char* sql, velmora::Atom parameters, bool reprepare) {
    run(s, str(sql), parameters, reprepare);
  }
};

// Built on first use and kept until the process ends, so both statement benchmarks share one core
// and its set-up cost stays out of their loops.
SqlBenchCore& benchCore() {
  static SqlBenchCore* instance = [] {
    auto* made = new SqlBenchCore;
    made->SetUp();
    return made;
  }();
  return *instance;
}

void BM_StatementSelectRows(benchmark::State& state) {
  SqlBenchCore& c = benchCore();
  c.inCore([&] {
    velmora::SQLConnectionObject* connection = c.connection();
    // Runs before the loop, so filling the table is not timed.
    sqlite3_exec(connection->handle()->handle(), kFill, nullptr, nullptr, nullptr);
    velmora::SQLStatementObject* s = c.statement(connection);
    size_t rows = 0;
    for (auto _ : state) {
      // Prepares again on every pass, to match the bare loop, which also prepares and finalizes
      // its select once per iteration.
      c.run(s, "SELECT id, name, value FROM t", velmora::kNullObjectAtom, true);
      // Taken from the last result delivered, 0 if it carried no data. The counter should read
      // 10000; another number means the timing covers different work from the bare loop's.
      rows = s->lastDelivered().data ? s->lastDelivered().data->getLength() : 0;
    }
    state.counters["rows"] = double(rows);
    c.run(s, "SELECT 1", velmora::kNullObjectAtom, true);
    connection->close(nullptr);
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void BM_BareStepSelectRows(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, value REAL)", nullptr, nullptr,
               nullptr);
  sqlite3_exec(db, kFill, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* select = nullptr;
    // The -1 lets SQLite read up to the terminator of the UTF-16 text.
    sqlite3_prepare16_v2(db, u"SELECT id, name, value FROM t", -1, &select, nullptr);
    double sum = 0;
    size_t units = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      sum += sqlite3_column_double(select, 0) + sqlite3_column_double(select, 2);
      // The text is fetched before its size: text16 converts the stored value to UTF-16, and
      // bytes16 then reports the length of that form. The size is in bytes, so 'row 1' adds 10 to
      // units.
      benchmark::DoNotOptimize(sqlite3_column_text16(select, 1));
      units += size_t(sqlite3_column_bytes16(select, 1));
    }
    sqlite3_finalize(select);
    // Keeps the compiler from dropping the column reads as unused.
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(units);
  }
  sqlite3_close_v2(db);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

// Timed from begin to commit, with one parameters object whose two properties are overwritten for
// each row.
void BM_StatementInsertRows(benchmark::State& state) {
  SqlBenchCore& c = benchCore();
  c.inCore([&] {
    velmora::SQLConnectionObject* connection = c.connection();
    velmora::SQLStatementObject* s = c.statement(connection);
    // Pinned, like the strings below, because they are used across the whole loop while each row
    // allocates new ones.
    velmora::ScriptObject* parameters = c.pin(c.top->constructWithSignature(c.top->objectClass()));
    // As compiled code stores them: by names interned once (its constant
    // pool's), a value text made new each row.
    velmora::String* nameKey = c.pin(c.str(":name"));
    velmora::String* valueKey = c.pin(c.str(":value"));
    velmora::String* insert = c.pin(c.str("INSERT INTO t (name, value) VALUES (:name, :value)"));
    for (auto _ : state) {
      connection->begin(c.str("begin;"), nullptr);
      for (int i = 0; i < kRows; ++i) {
        c.top->setPublicProperty(parameters->asAtom(), nameKey,
                                 c.core->newStringFromLatin1("row " + std::to_string(i))->asAtom());
        c.top->setPublicProperty(parameters->asAtom(), valueKey, c.core->doubleToAtom(i * 0.5));
        // Only the first row prepares; the other 9,999 reuse that statement with new values. Each
        // iteration has to prepare once more because the DELETE below ran through the same
        // SQLStatement.
        c.run(s, insert, parameters->asAtom(), i == 0);
      }
      connection->commit(nullptr);
      state.PauseTiming();
      // Empties the table untimed, so every iteration inserts into an empty t and the ids start at
      // 1 again.
      c.run(s, "DELETE FROM t", velmora::kNullObjectAtom, true);
      state.ResumeTiming();
    }
    connection->close(nullptr);
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

// The floor for the insert: prepare, 10,000 bind, step and reset rounds, commit and finalize are
// all timed, and just the DELETE is left out.
void BM_BareStepInsertRows(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, value REAL)", nullptr, nullptr,
               nullptr);
  for (auto _ : state) {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare16_v2(db, u"INSERT INTO t (name, value) VALUES (:name, :value)", -1, &insert, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string name = "row " + std::to_string(i);
      // The copy is needed because name is destroyed before the next row is bound.
      sqlite3_bind_text(insert, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 2, i * 0.5);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    state.PauseTiming();
    sqlite3_exec(db, "DELETE FROM t", nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  sqlite3_close_v2(db);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

BENCHMARK(BM_StatementSelectRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStepSelectRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatementInsertRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStepInsertRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // These strings must equal the registered function names above, so a renamed benchmark has to be
  // renamed here too.
  bench::RatioReporter reporter("Statement time over the bare sqlite3_step loop (10,000 rows):",
                                {{"BM_StatementSelectRows", "BM_BareStepSelectRows"},
                                 {"BM_StatementInsertRows", "BM_BareStepInsertRows"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
