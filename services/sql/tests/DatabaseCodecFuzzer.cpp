// Damaged encrypted database files through the codec VFS: a keyed file made
// once, then per input cut short and changed at the offsets the input names
// (header size fields, reserved bytes, content, codes, nonces); opening it
// with the key and reading everything must end in a result or an error,
// never in a fault.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "services/sql/DatabaseCodec.h"

namespace {

const std::string kKey = "fuzzing key 16 b";

std::span<const uint8_t> keyBytes() { return {reinterpret_cast<const uint8_t*>(kKey.data()), kKey.size()}; }

struct Fixture {
  services::sql::CodecVfs vfs;
  std::string path = "/tmp/plumo_codec_fuzz_" + std::to_string(getpid()) + ".db";
  std::vector<uint8_t> image;

  Fixture() {
    unlink(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs.name());
    services::sql::keyDatabase(db, keyBytes());
    sqlite3_exec(
        db,
        "PRAGMA page_size = 1024; CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT); CREATE INDEX tb ON t (b);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
        "INSERT INTO t (b) SELECT printf('%0100d', i) FROM n;",
        nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    std::ifstream file(path, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // The image is all the inputs need: the file goes, so no run leaves it behind.
    unlink(path.c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  if (fixture.image.empty() || size == 0) return 0;
  std::vector<uint8_t> damaged = fixture.image;
  // The first byte cuts the file to that many 256ths of its length (255:
  // whole); then each three bytes are an offset (16 bits) and an XOR mask.
  if (data[0] != 255) damaged.resize(damaged.size() * data[0] / 255);
  for (size_t i = 1; i + 2 < size; i += 3) {
    const size_t offset = (size_t(data[i]) << 8 | data[i + 1]) % (damaged.empty() ? 1 : damaged.size());
    if (!damaged.empty()) damaged[offset] ^= data[i + 2];
  }
  const std::string path = fixture.path + ".damaged";
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
  }
  unlink((path + "-journal").c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, fixture.vfs.name()) == SQLITE_OK &&
      services::sql::keyDatabase(db, keyBytes()) == SQLITE_OK) {
    sqlite3_exec(db,
                 "PRAGMA integrity_check; SELECT * FROM t; SELECT b FROM t ORDER BY b; "
                 "UPDATE t SET b = b || 'x' WHERE a % 7 = 0; DELETE FROM t WHERE a % 11 = 0;",
                 nullptr, nullptr, nullptr);
  }
  sqlite3_close_v2(db);
  unlink(path.c_str());
  return 0;
}
