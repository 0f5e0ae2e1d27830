// The page encryption: the AES block against FIPS-197 and the openssl
// command line, one page's stored form recomputed by a python3 script over
// openssl, and keyed database files as the engine writes them through the
// codec VFS: their layout (read with xxd), fresh nonces, code failures,
// wrong keys, key lengths, re-keying (with a child process killed in the
// middle), attached databases, and the key's absence from every file.
#include "services/sql/DatabaseCodec.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "services/sql/CodecContext.h"

namespace services::sql {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the page encryption at three levels: the AES key schedule alone, one page encoded and
// decoded in memory, and whole database files that SQLite writes through the codec VFS. Bytes
// become lowercase hex where they are compared with the output of openssl, xxd or python. The file
// tests share a fixture with one connection: open() first drops the previous connection, so
// switching keys is a single call, and query() turns rows or an error code into one string to
// compare. A wrong key is not reported by open() but by the first query that needs the schema.
Bytes codecBytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string hexOf(std::span<const uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

// A file that cannot be opened gives an empty vector, because the iterator over a failed stream is
// at its end at once. Callers that search or index the bytes depend on the file being there.
Bytes fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Truncating means a shorter image leaves no tail of the old file. The stream closes on return, so
// a connection opened next sees every byte.
void writeFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(KeySchedule, AesBlockMatchesFips197AndOpenssl) {
  KeySchedule schedule;
  const Bytes key = base::test::bytesFromHex("000102030405060708090a0b0c0d0e0f");
  ASSERT_TRUE(schedule.expandKey(key));
  const Bytes plain = base::test::bytesFromHex("00112233445566778899aabbccddeeff");
  uint8_t out[16];
  ASSERT_TRUE(schedule.aesEncryptBlock(plain.data(), out));
  EXPECT_EQ(hexOf(out), "69c4e0d86a7b0430d8cdb78070b4c55a");  // FIPS-197, appendix C.1

  // mt19937 gives the same sequence for the same seed with every standard library, so a failure
  // repeats with the same key and blocks.
  std::mt19937 random(7);
  Bytes otherKey(16), blocks(64);
  for (uint8_t& byte : otherKey) byte = uint8_t(random());
  for (uint8_t& byte : blocks) byte = uint8_t(random());
  // Expanding a second key in the same object also shows that nothing of the first key's schedule
  // stays in use.
  ASSERT_TRUE(schedule.expandKey(otherKey));
  std::string ours;
  // ECB encrypts each 16-byte block on its own, so four single-block results joined together must
  // equal openssl's answer for all 64 bytes. The -nopad option matters: padding would add a fifth
  // block.
  for (size_t at = 0; at < blocks.size(); at += 16) {
    ASSERT_TRUE(schedule.aesEncryptBlock(blocks.data() + at, out));
    ours += hexOf(out);
  }
  const std::vector<std::string> theirs = base::test::runToolLines(
      "printf %s " + hexOf(blocks) + " | xxd -r -p | openssl enc -aes-128-ecb -nopad -K " + hexOf(otherKey) +
      " | xxd -p -c 256");
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(ours, theirs[0]);
}

// Byte i of the 16 key bytes is byte i modulo the length of the given key. Five letters repeat
// three times and the first one fills place 16; of a 20-byte key the last four bytes have no
// effect.
TEST(KeySchedule, KeysAreCycledToSixteenBytes) {
  KeySchedule five, repeated, twenty, first16, empty;
  ASSERT_TRUE(five.expandKey(codecBytesOf("abcde")));
  ASSERT_TRUE(repeated.expandKey(codecBytesOf("abcdeabcdeabcdea")));
  ASSERT_TRUE(twenty.expandKey(codecBytesOf("0123456789abcdefWXYZ")));
  ASSERT_TRUE(first16.expandKey(codecBytesOf("0123456789abcdef")));
  ASSERT_TRUE(empty.expandKey({}));
  EXPECT_TRUE(five.sameKey(repeated));
  EXPECT_TRUE(twenty.sameKey(first16));
  EXPECT_FALSE(five.sameKey(first16));
  EXPECT_TRUE(empty.noKey());
  // The length counts the given bytes that are used, not the cycled result: 5 stays 5, while 20 is
  // capped at 16.
  EXPECT_EQ(five.keyLength(), 5);
  EXPECT_EQ(twenty.keyLength(), 16);
}

// The stored form of a hand-made page, recomputed by the python3 script
// over openssl's output, for page 1 (bytes 16 to 23 in clear) and page 3.
TEST(CodecContext, StoredPageMatchesTheOpensslReference) {
  for (uint32_t pageNumber : {1u, 3u}) {
    SCOPED_TRACE(pageNumber);
    CodecContext codec;
    const Bytes key = codecBytesOf("sixteen byte key");
    ASSERT_TRUE(codec.writeSchedule().expandKey(key));
    // Both schedules get the same key, so the context can decode what it has just encoded.
    ASSERT_TRUE(codec.readSchedule().copyFrom(codec.writeSchedule()));
    // 1024 bytes less 32 reserved leaves 992 bytes of content. That is the 992 handed to the
    // script and the length of the comparisons below; the last 32 bytes belong to the codec and do
    // not come back as they were.
    codec.setSizes(1024, 32);
    Bytes plain(1024);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7 + 3);
    Bytes stored(1024);
    ASSERT_TRUE(codec.encodePage(plain, pageNumber, false, stored));
    const std::string pages = ::testing::TempDir() + "codec_pages_" + std::to_string(getpid()) + ".txt";
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the script reads it.
    std::ofstream(pages) << hexOf(plain) << "\n" << hexOf(stored) << "\n";
    // The script gets the stored page beside the plain one: the nonce is new for each encoding, so
    // the expected bytes cannot be worked out from key and content alone.
    const std::vector<std::string> expected =
        base::test::runToolLines("/usr/bin/python3 " PLUMO_CODEC_REFERENCE " " + hexOf(key) + " " +
                                 std::to_string(pageNumber) + " 992 " + pages);
    unlink(pages.c_str());
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(hexOf(stored), expected[0]);
    // Decoding works in place, so it runs on a copy and the stored form stays available for the
    // damaged case.
    Bytes decoded = stored;
    EXPECT_EQ(codec.decodePage(decoded, pageNumber, false), CodecContext::ReadResult::Decoded);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + 992, plain.begin()));
    decoded = stored;
    // One changed bit in the content, far from the reserved bytes, must be enough for the code to
    // mismatch.
    decoded[500] ^= 1;
    EXPECT_EQ(codec.decodePage(decoded, pageNumber, false), CodecContext::ReadResult::CodeMismatch);
    // The same page again: a fresh nonce, another stored form, one content.
    Bytes again(1024);
    ASSERT_TRUE(codec.encodePage(plain, pageNumber, false, again));
    EXPECT_NE(again, stored);
    EXPECT_EQ(codec.decodePage(again, pageNumber, false), CodecContext::ReadResult::Decoded);
    EXPECT_TRUE(std::equal(again.begin(), again.begin() + 992, plain.begin()));
  }
}

class DatabaseCodecTest : public ::testing::Test {
 protected:
  // The process id and the test name keep parallel runs apart. Old files go first, since one left
  // under another key would make the test's first statement fail.
  void SetUp() override {
    ASSERT_TRUE(vfs_.valid());
    path_ = ::testing::TempDir() + "codec_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db";
    removeFiles(path_);
  }
  // The connection closes before the files go and before vfs_ is destroyed, because it works
  // through that VFS until it is closed.
  void TearDown() override {
    close();
    removeFiles(path_);
    removeFiles(path_ + ".other");
  }
  // The journal goes with its database: a hot journal left behind could be rolled back into a new
  // file of the same name. A missing file is no error here.
  static void removeFiles(const std::string& path) {
    unlink(path.c_str());
    unlink((path + "-journal").c_str());
  }

  // Opens through the codec VFS and keys the main database (no key: clear).
  int open(std::string_view key, const std::string& path = {}) {
    close();
    if (sqlite3_open_v2((path.empty() ? path_ : path).c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs_.name()) != SQLITE_OK)
      return sqlite3_errcode(db_);
    // Success says only that the key was accepted, not that it fits the file. Tests with a wrong
    // key therefore expect SQLITE_OK here and look for the failure in query().
    return key.empty() ? SQLITE_OK : keyDatabase(db_, codecBytesOf(key));
  }
  // Closing a null handle does nothing, so open() and TearDown() can call this whether or not a
  // connection exists.
  void close() {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  // Columns are joined with '|' and rows with ',', so one row of three values reads "100|1|100".
  // Failures while preparing and while stepping both come back as "error " and the code; a wrong
  // key fails while preparing, which reads the schema.
  std::string query(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      return "error " + std::to_string(sqlite3_errcode(db_));
    std::string rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const unsigned char* text = sqlite3_column_text(statement, i);
        rows += (i              ? "|"
                 : rows.empty() ? ""
                                : ",") +
                std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? rows : "error " + std::to_string(rc);
  }
  // Row i, counted from 0, holds 100 copies of the letter i modulo 26, so the first row is all 'a'
  // and so is the 27th. A single transaction spares a journal and a sync for each row. A failed
  // assertion ends only this helper, not the calling test.
  void fill(int rows) {
    ASSERT_EQ(exec("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT)"), SQLITE_OK);
    ASSERT_EQ(exec("BEGIN"), SQLITE_OK);
    for (int i = 0; i < rows; ++i)
      ASSERT_EQ(exec(("INSERT INTO t (v) VALUES ('" + std::string(100, char('a' + i % 26)) + "')").c_str()),
                SQLITE_OK);
    ASSERT_EQ(exec("COMMIT"), SQLITE_OK);
  }

  // Must outlive every connection opened under its name.
  CodecVfs vfs_;
  std::string path_;
  sqlite3* db_ = nullptr;
};

TEST_F(DatabaseCodecTest, KeyedFileHidesItsHeaderButTheClearSizeFields) {
  ASSERT_EQ(open("a key of sixteen"), SQLITE_OK);
  fill(100);
  EXPECT_TRUE(isDatabaseCodecReady(db_));
  close();
  const Bytes file = fileBytes(path_);
  ASSERT_GE(file.size(), 4096u * 3);
  EXPECT_EQ(file[20], 32);
  // Bytes 16 to 23 read: page size 0x1000, which is 4096; write and read version 1; 0x20, which is
  // 32 reserved bytes; then the payload fractions 64, 32 and 32.
  EXPECT_EQ(hexOf(std::span(file).subspan(16, 8)), "1000010120402020");
  const std::vector<std::string> head = base::test::runToolLines("xxd -l 16 " + path_);
  ASSERT_EQ(head.size(), 1u);
  EXPECT_EQ(head[0].find("SQLite format 3"), std::string::npos) << head[0];
  ASSERT_EQ(open("a key of sixteen"), SQLITE_OK);
  EXPECT_EQ(query("SELECT count(*), min(id), max(id) FROM t"), "100|1|100");
  EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
}

TEST_F(DatabaseCodecTest, OnePageWrittenTwiceHasTwoStoredForms) {
  ASSERT_EQ(open("a key of sixteen"), SQLITE_OK);
  fill(10);
  ASSERT_EQ(exec("PRAGMA journal_mode = PERSIST"), SQLITE_OK);
  const Bytes before = fileBytes(path_);
  // The same content again: the row changes in place and changes back.
  ASSERT_EQ(exec("UPDATE t SET v = upper(v) WHERE id = 1"), SQLITE_OK);
  ASSERT_EQ(exec("UPDATE t SET v = lower(v) WHERE id = 1"), SQLITE_OK);
  const Bytes after = fileBytes(path_);
  ASSERT_EQ(before.size(), after.size());
  // Page 2 is the root of the only table and holds all ten rows. Its content is back where it
  // began, so a difference comes from the encryption. Page 1 is left out because its change
  // counter moves with each commit anyway.
  EXPECT_FALSE(std::equal(before.begin() + 4096, before.begin() + 8192, after.begin() + 4096));
  EXPECT_EQ(query("SELECT count(*) FROM t WHERE v = '" + std::string(100, 'a') + "'"), "1");
}

TEST_F(DatabaseCodecTest, FlippedBytesAndWrongKeysFail) {
  ASSERT_EQ(open("a key of sixteen"), SQLITE_OK);
  fill(200);
  close();
  const Bytes good = fileBytes(path_);
  ASSERT_GE(good.size(), 4096u * 4);

  Bytes flipped = good;
  // Page n starts at (n - 1) * 4096. Counting the rows reads every leaf of the table, so the
  // damaged page is sure to be met.
  flipped[2 * 4096 + 100] ^= 0x40;  // page 3
  writeFileBytes(path_, flipped);
  ASSERT_EQ(open("a key of sixteen"), SQLITE_OK);
  EXPECT_EQ(query("SELECT count(*) FROM t"), "error " + std::to_string(SQLITE_IOERR));
  close();

  flipped = good;
  // Byte 200 lies beyond the clear bytes 16 to 23. A failure on page 1 looks the same as a wrong
  // key, hence SQLITE_NOTADB here and SQLITE_IOERR for a later page.
  flipped[200] ^= 0x01;  // page 1
  writeFileBytes(path_, flipped);
  ASSERT_EQ(open("a key of sixteen"), SQLITE_OK);
  EXPECT_EQ(query("SELECT count(*) FROM t"), "error " + std::to_string(SQLITE_NOTADB));
  close();

  // With the undamaged image back, only the key can cause the next two failures. The last open
  // shows that the failed attempts changed nothing.
  writeFileBytes(path_, good);
  ASSERT_EQ(open("another sixteen!"), SQLITE_OK);
  EXPECT_EQ(query("SELECT count(*) FROM t"), "error " + std::to_string(SQLITE_NOTADB));
  ASSERT_EQ(open(""), SQLITE_OK);
  EXPECT_EQ(query("SELECT count(*) FROM t"), "error " + std::to_string(SQLITE_NOTADB));
  ASSERT_EQ(open("a key of sixteen"), SQLITE_OK);
  EXPECT_EQ(query("SELECT count(*) FROM t"), "200");
}

TEST_F(DatabaseCodecTest, KeyLengthsActAsTheirCycledSixteenBytes) {
  ASSERT_EQ(open("0123456789abcdefWXYZ"), SQLITE_OK);
  fill(5);
  ASSERT_EQ(open("0123456789abcdef"), SQLITE_OK);
  EXPECT_EQ(query("SELECT count(*) FROM t"), "5");
  close();
  removeFiles(path_);
  ASSERT_EQ(open("abcde"), SQLITE_OK);
  fill(5);
  ASSERT_EQ(open("abcdeabcdeabcdea"), SQLITE_OK);
  EXPECT_EQ(query("SELECT count(*) FROM t"), "5");
}

TEST_F(DatabaseCodecTest, RekeyKeepsRowIdsAndRefusesWithoutRoomOrInsideATransaction) {
  ASSERT_EQ(open(""), SQLITE_OK);
  fill(5);
  EXPECT_FALSE(isDatabaseCodecReady(db_));
  // An unkeyed database reserves no bytes at the end of its pages, so the codec has no place to
  // put its own.
  EXPECT_EQ(rekeyDatabase(db_, codecBytesOf("a key of sixteen")), kRekeyWithoutRoomCode);
  close();
  removeFiles(path_);

  ASSERT_EQ(open("old key, sixteen"), SQLITE_OK);
  fill(300);
  // The gaps (1, 2, 4, 5, 7 and so on) would close if the re-key renumbered rows, and the list of
  // ids would differ.
  ASSERT_EQ(exec("DELETE FROM t WHERE id % 3 = 0"), SQLITE_OK);
  const std::string rowids = query("SELECT group_concat(id) FROM t");
  ASSERT_EQ(exec("BEGIN; INSERT INTO t (v) VALUES ('x');"), SQLITE_OK);
  EXPECT_EQ(rekeyDatabase(db_, codecBytesOf("new key, sixteen")), SQLITE_BUSY);
  // The rollback succeeds only if the refused re-key left the caller's transaction open.
  ASSERT_EQ(exec("ROLLBACK"), SQLITE_OK);
  ASSERT_EQ(open("old key, sixteen"), SQLITE_OK);
  EXPECT_EQ(query("SELECT group_concat(id) FROM t"), rowids);

  ASSERT_EQ(rekeyDatabase(db_, codecBytesOf("new key, sixteen")), SQLITE_OK);
  EXPECT_EQ(query("SELECT group_concat(id) FROM t"), rowids);
  // Writing through the same connection shows that it goes on under the new key without being
  // reopened.
  ASSERT_EQ(exec("INSERT INTO t (v) VALUES ('after')"), SQLITE_OK);
  ASSERT_EQ(open("old key, sixteen"), SQLITE_OK);
  EXPECT_EQ(query("SELECT count(*) FROM t"), "error " + std::to_string(SQLITE_NOTADB));
  ASSERT_EQ(open("new key, sixteen"), SQLITE_OK);
  EXPECT_EQ(query("SELECT count(*) FROM t WHERE v = 'after'"), "1");
  EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
}

// A re-key that cannot commit (another connection reads) fails and leaves
// the database under its old key.
TEST_F(DatabaseCodecTest, FailedRekeyKeepsTheOldKey) {
  ASSERT_EQ(open("old key, sixteen"), SQLITE_OK);
  fill(500);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &reader, SQLITE_OPEN_READWRITE, vfs_.name()), SQLITE_OK);
  ASSERT_EQ(keyDatabase(reader, codecBytesOf("old key, sixteen")), SQLITE_OK);
  sqlite3_stmt* reading = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT id FROM t", -1, &reading, nullptr), SQLITE_OK);
  // Stopping at the first row keeps the reader's shared lock until the statement is finalized, so
  // the re-key cannot get the exclusive lock its commit needs.
  ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);
  EXPECT_EQ(rekeyDatabase(db_, codecBytesOf("new key, sixteen")), SQLITE_BUSY);
  sqlite3_finalize(reading);
  sqlite3_close_v2(reader);
  // The connection whose re-key failed must still read, so its keys in memory have to be the old
  // ones again, not just the file.
  EXPECT_EQ(query("SELECT count(*) FROM t"), "500");
  ASSERT_EQ(open("old key, sixteen"), SQLITE_OK);
  EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(query("SELECT count(*) FROM t"), "500");
}

// A child process is killed while it re-keys or commits a large
// transaction; the file reopens under the old key and checks whole.
TEST_F(DatabaseCodecTest, KilledChildLeavesADatabaseTheOldKeyOpens) {
  ASSERT_EQ(open("old key, sixteen"), SQLITE_OK);
  fill(20000);
  // A SQLite connection must not be carried over a fork, so the parent closes its own and the
  // child opens another.
  close();
  for (bool rekey : {true, false}) {
    SCOPED_TRACE(rekey ? "re-key" : "commit");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      sqlite3* db = nullptr;
      sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, vfs_.name());
      keyDatabase(db, codecBytesOf("old key, sixteen"));
      if (rekey) {
        rekeyDatabase(db, codecBytesOf("new key, sixteen"));
      } else {
        sqlite3_exec(db, "BEGIN; UPDATE t SET v = upper(v); INSERT INTO t (v) SELECT v FROM t; COMMIT;",
                     nullptr, nullptr, nullptr);
      }
      // Leaving through _exit keeps the child out of TearDown(), which would delete the files that
      // the parent is about to check.
      _exit(0);
    }
    // Killed once its journal holds page images.
    struct stat journal {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The journal must pass 64 * 4096 = 262144 bytes, so the kill lands in the middle of real
    // work. The deadline ends the wait if it never grows that far.
    while (std::chrono::steady_clock::now() < deadline &&
           !(stat((path_ + "-journal").c_str(), &journal) == 0 && journal.st_size > 64 * 4096))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that finished by itself was not interrupted, and the checks below would then prove
    // nothing.
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
    EXPECT_EQ(stat((path_ + "-journal").c_str(), &journal), 0) << "a hot journal is left to roll back";
    ASSERT_EQ(open("old key, sixteen"), SQLITE_OK);
    EXPECT_EQ(query("PRAGMA integrity_check"), "ok");
    // The first read rolls the journal back. In the commit round, any other count would mean that
    // part of the doubling insert had survived.
    EXPECT_EQ(query("SELECT count(*) FROM t"), "20000");
    close();
  }
}

TEST_F(DatabaseCodecTest, AttachedDatabasesTakeTheirKeyOrTheMainOne) {
  ASSERT_EQ(open("main key sixteen"), SQLITE_OK);
  fill(3);
  const std::string other = path_ + ".other";
  ASSERT_EQ(attachEncryptedDatabase(db_, vfs_, other, "other", codecBytesOf("other key 16 byt")), SQLITE_OK);
  ASSERT_EQ(exec("CREATE TABLE other.u (a); INSERT INTO other.u VALUES (42);"), SQLITE_OK);
  ASSERT_EQ(exec("DETACH other"), SQLITE_OK);
  // Unlike open(), attaching reports a wrong key itself. The same name attaches again right after,
  // so the failed attempt leaves nothing attached.
  EXPECT_EQ(attachEncryptedDatabase(db_, vfs_, other, "other", codecBytesOf("main key sixteen")),
            SQLITE_NOTADB);
  ASSERT_EQ(attachEncryptedDatabase(db_, vfs_, other, "other", codecBytesOf("other key 16 byt")), SQLITE_OK);
  EXPECT_EQ(query("SELECT a FROM other.u"), "42");
  ASSERT_EQ(exec("DETACH other"), SQLITE_OK);
  removeFiles(other);
  // No key: the main database's.
  ASSERT_EQ(attachEncryptedDatabase(db_, vfs_, other, "other", {}), SQLITE_OK);
  ASSERT_EQ(exec("CREATE TABLE other.u (a); INSERT INTO other.u VALUES (7);"), SQLITE_OK);
  ASSERT_EQ(exec("DETACH other"), SQLITE_OK);
  // The 32 reserved bytes show that the file is encrypted although no key was given; opening it
  // with the main key spelled out shows which key was used.
  EXPECT_EQ(fileBytes(other)[20], 32);
  ASSERT_EQ(attachEncryptedDatabase(db_, vfs_, other, "other", codecBytesOf("main key sixteen")), SQLITE_OK);
  EXPECT_EQ(query("SELECT a FROM other.u"), "7");
}

// The unkeyed file is an ordinary database for the sqlite3 command line,
// and the key's bytes (as given and as cycled) appear in no file the keyed
// connection wrote, its persistent journal included.
TEST_F(DatabaseCodecTest, UnkeyedFilesAreOrdinaryAndKeysAppearInNoFile) {
  ASSERT_EQ(open(""), SQLITE_OK);
  fill(7);
  close();
  EXPECT_EQ(base::test::runToolLines("sqlite3 " + path_ + " 'SELECT count(*) FROM t'"),
            std::vector<std::string>{"7"});
  removeFiles(path_);

  const std::string key = "Kq7#secret-bytes";
  ASSERT_EQ(open(key), SQLITE_OK);
  // A persistent journal keeps its page images after the commit, so there is something to search.
  // By default the file would be deleted.
  ASSERT_EQ(exec("PRAGMA journal_mode = PERSIST"), SQLITE_OK);
  fill(500);
  ASSERT_EQ(exec("UPDATE t SET v = 'changed' WHERE id < 100"), SQLITE_OK);
  ASSERT_EQ(rekeyDatabase(db_, codecBytesOf("Zx9!other-secret")), SQLITE_OK);
  close();
  for (const std::string& file : {path_, path_ + "-journal"}) {
    const Bytes bytes = fileBytes(file);
    ASSERT_FALSE(bytes.empty()) << file;
    // Parts of the keys are searched for too, so a key stored in pieces would also be found. Both
    // keys are 16 bytes long, so the cycled form is the same as the given one.
    for (std::string_view secret : {std::string_view(key), std::string_view("Zx9!other-secret"),
                                    std::string_view("Kq7#secret"), std::string_view("other-secret")}) {
      const auto found = std::search(bytes.begin(), bytes.end(), secret.begin(), secret.end());
      EXPECT_EQ(found, bytes.end()) << file << " holds " << secret;
    }
  }
}

}  // namespace
}  // namespace services::sql
