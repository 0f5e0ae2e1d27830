// 10,000 rows inserted in one transaction into a database file through the
// page-encryption VFS, keyed and unkeyed, in the same run. The end of the
// run prints the time ratio (keyed over unkeyed: the cost of the codec).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "bench/RatioReporter.h"
#include "services/sql/DatabaseCodec.h"

namespace {

// Rows inserted per iteration; also the factor that turns iterations into items per second.
constexpr int kRows = 10000;

// Times only the transaction: each iteration builds a new file, table and prepared insert with the
// clock stopped, so the keyed and unkeyed runs differ just in the keying step.
void insertRows(benchmark::State& state, bool keyed) {
  // SQLite holds a pointer to the VFS while a connection is open, so this object must outlive
  // every db opened in the loop.
  services::sql::CodecVfs vfs;
  const std::string path = "/tmp/plumo_sql_codec_bench_" + std::to_string(getpid()) + ".db";
  const std::string key = "bench key 16 byt";
  for (auto _ : state) {
    state.PauseTiming();
    // A file left by the previous iteration would already hold table t, and CREATE TABLE would
    // fail.
    unlink(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs.name());
    // The key goes in before the first statement, since CREATE TABLE already writes pages.
    if (keyed)
      services::sql::keyDatabase(db, std::span(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
    sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, value REAL)", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t (name, value) VALUES (?1, ?2)", -1, &insert, nullptr);
    state.ResumeTiming();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string name = "row " + std::to_string(i);
      // SQLITE_TRANSIENT makes SQLite copy the text, because name dies at the end of this pass
      // while the binding stays.
      sqlite3_bind_text(insert, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 2, i * 0.5);
      sqlite3_step(insert);
      // A stepped statement takes no new bindings until it is reset.
      sqlite3_reset(insert);
    }
    // Inside the timing, since the pages still dirty in the cache reach the VFS here.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    state.PauseTiming();
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
    state.ResumeTiming();
  }
  unlink(path.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows);
}

void BM_InsertRowsKeyed(benchmark::State& state) { insertRows(state, true); }
void BM_InsertRowsUnkeyed(benchmark::State& state) { insertRows(state, false); }

BENCHMARK(BM_InsertRowsKeyed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRowsUnkeyed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("Keyed insert time over unkeyed insert time (10,000 rows):",
                                {{"BM_InsertRowsKeyed", "BM_InsertRowsUnkeyed"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
