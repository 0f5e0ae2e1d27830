// The shared-object file: the image byte by byte against the python
// oracle's AMF0, write then read, sync bytes, the version and name checks,
// the long-name record and the folder scan, and the replacement steps on a
// file manager held in memory.
#include "classic/sharedobjects/SharedObjectFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "classic/sharedobjects/tests/AmfFixture.h"

namespace classic::test {
namespace {

using player::PlumoFileString;
using Bytes = std::vector<uint8_t>;

// Files and folders in memory; a test can make folder creation or writes fail.
struct MemoryFiles : CoreFileManager {
  // Holds its own copy of the bytes from the moment of opening, so a write, replacement or
  // deletion made meanwhile does not change what an open reader returns.
  struct Reader : player::IPlumoFileReadWriteTemp {
    explicit Reader(Bytes b) : bytes(std::move(b)) {}
    bool size(int64_t& s) override {
      s = int64_t(bytes.size());
      return true;
    }
    // A short read is a success: with 10 bytes stored and 8 already read, asking for 4 gives got =
    // 2, and the next call gives got = 0, still answering true. Callers have to look at got to see
    // the end.
    bool read(void* buffer, size_t count, size_t& got) override {
      got = std::min(count, bytes.size() - at);
      std::memcpy(buffer, bytes.data() + at, got);
      at += got;
      return true;
    }
    bool write(const void*, size_t) override { return false; }
    Bytes bytes;
    size_t at = 0;
  };
  // Appends go straight into the map entry of the path, so the bytes are visible before the writer
  // is released. It keeps a reference to its MemoryFiles, which must outlive it.
  struct Writer : player::IPlumoFileAppendOnly {
    Writer(MemoryFiles& f, std::string p) : files(f), path(std::move(p)) {}
    bool append(const void* data, size_t length) override {
      if (files.failWrites) return false;
      auto* b = static_cast<const uint8_t*>(data);
      files.files[path].insert(files.files[path].end(), b, b + length);
      return true;
    }
    MemoryFiles& files;
    std::string path;
  };
  static std::string key(PlumoFileString& p) { return p.utf8() ? p.utf8() : ""; }
  // Mode 1 creates or empties the entry at once, before anything is appended; with another mode
  // the old bytes stay and a new entry appears with the first append. The failWrites flag is not
  // looked at here, so a failing write still gets a writer and an entry left behind for the code
  // under test to deal with.
  player::IPlumoFileAppendOnly* openForWrite(PlumoFileString& p, int32_t mode) override {
    if (mode == 1) files[key(p)].clear();
    return new Writer(*this, key(p));
  }
  player::IPlumoFileReadOnly* openForRead(PlumoFileString& p) override {
    auto it = files.find(key(p));
    return it == files.end() ? nullptr : new Reader(it->second);
  }
  bool fileExists(PlumoFileString& p) override { return files.count(key(p)) != 0; }
  // The journal line is added before the outcome is known, so a delete of an absent file is listed
  // too.
  bool deleteFile(PlumoFileString& p) override {
    journal.push_back("delete " + key(p));
    return files.erase(key(p)) != 0;
  }
  bool createFolders(PlumoFileString& p) override {
    if (failFolders) return false;
    folders.insert(key(p));
    return true;
  }
  // Takes the place of an existing target, as a rename does. The iterator stays valid while
  // files[key(to)] may insert, because std::map insertion moves no other entry; the source is
  // erased last, after its bytes are copied.
  bool replaceFile(PlumoFileString& from, PlumoFileString& to) override {
    journal.push_back("replace " + key(from) + " " + key(to));
    auto it = files.find(key(from));
    if (it == files.end()) return false;
    files[key(to)] = it->second;
    files.erase(key(from));
    return true;
  }
  std::map<std::string, Bytes> files;
  std::set<std::string> folders;
  std::vector<std::string> journal;
  bool failFolders = false;
  bool failWrites = false;
};

class SharedObjectFileTest : public AmfTest {
 protected:
  // A shared object's script object with a "data" object.
  SharedObjectImage image(const char* soName, ScriptObject*& data) {
    SharedObjectImage so;
    so.scriptObject = object();
    data = object();
    set(so.scriptObject, "data", value(data));
    so.name = soName;
    return so;
  }
  // Copies just the bytes up to the write position, and copies them because the writer owns its
  // buffer and dies on return. The flag empty is an output of writeFileHeader that tests hand on
  // to writeFile.
  Bytes fileImage(SharedObjectImage& so, bool& empty) {
    TCScriptVariableParser writer(*amfHost, false);
    writeFileHeader(writer, so, empty);
    return Bytes(writer.buffer().data(), writer.buffer().data() + writer.buffer().position());
  }
  // Big-endian like the file: 0x0102 becomes 01 02. Bits above the low 16 are dropped.
  static void putU16(Bytes& b, size_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
  }
  static void putU32(Bytes& b, size_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  }
  // Record 2 by hand: version, reserved word when given, name, data version
  // and raw entries.
  static Bytes record2(uint16_t version, bool reserved, const std::string& name, const Bytes& entries) {
    // The body starts at offset 6 of the finished file, so the signature is at 6 to 9 and the
    // version at 10 and 11. Tests that patch or inspect single bytes rely on these offsets.
    Bytes body = {'T', 'C', 'S', 'O'};
    putU16(body, version);
    // The value 7 is what the version test expects to find in so.reservedWord after loading.
    if (reserved) putU32(body, 7);
    putU16(body, name.size());
    body.insert(body.end(), name.begin(), name.end());
    putU32(body, 0);
    body.insert(body.end(), entries.begin(), entries.end());
    Bytes out;
    // The tag sits above the low six bits, and 63 in those bits says that a u32 length follows: 2
    // * 64 + 63 = 191 = 0xBF. That length counts the body alone, not these six header bytes.
    putU16(out, 2 * 64 + 63);
    putU32(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  MemoryFiles files;
};

TEST_F(SharedObjectFileTest, TheImageIsRecordTwoWithSyncBytes) {
  ScriptObject* data = nullptr;
  SharedObjectImage so = image("game", data);
  so.reservedWord = 0x01020304;
  so.dataVersion = 9;
  set(data, "score", number(12));
  set(data, "who", string("ann"));
  set(data, "f", value(native([](ScriptObject*, void*) {})));
  data->setVariable(name("gone"), ScriptAtom(), kDontEnumerate);  // a deletion still to store
  // Not enumerable but with a value, so it is left out of the image, unlike "gone", which is
  // undefined. The function f is left out as well: the expected body holds score, who and gone.
  data->setVariable(name("hidden"), number(1), kDontEnumerate);
  // Status bits live on the property's record, so the property has to be set first for
  // findVariable to have one to change.
  data->findVariable(name("who"))->setStatusBits(kSyncSentUnacknowledged, data->m_records);
  bool empty = true;
  const Bytes bytes = fileImage(so, empty);
  EXPECT_FALSE(empty);
  // The expected bytes come from a separate encoder in Python, so an error shared by this codec's
  // reader and writer cannot hide here. The script prints one line of hex, header included.
  const auto lines = base::test::runToolLines(
      "python3 -c 'import sys; sys.path.insert(0, \"" PLUMO_AMF_SCRIPTS
      "\"); from amf0_oracle import *\n"
      "body = b\"TCSO\" + struct.pack(\">HI\", 4, 0x01020304) + name(\"game\") + struct.pack(\">I\", 9)\n"
      "body += name(\"score\") + enc(12) + b\"\\x00\" + name(\"who\") + enc(\"ann\") + b\"\\x02\"\n"
      "body += name(\"gone\") + enc(Undef()) + b\"\\x00\"\n"
      "print((struct.pack(\">HI\", 0xBF, len(body)) + body).hex())'");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(hex(bytes), lines[0]);

  // Local-only objects store 0 as every sync byte.
  so.localOnly = true;
  const Bytes local = fileImage(so, empty);
  EXPECT_EQ(local.size(), bytes.size());
  // The last entry, "gone", takes 8 bytes: 2 for the name length, 4 for the name, 1 for the
  // undefined marker and 1 for its sync byte. The ninth byte from the end is therefore the sync
  // byte of "who".
  EXPECT_EQ(bytes[bytes.size() - 9], kSyncSentUnacknowledged);
  EXPECT_EQ(local[local.size() - 9], 0);  // who's sync byte, before "gone"
}

// Covers what must survive a round trip: an array, a property that refers back to the data object
// itself, and the sync state that decides whether changes still have to be sent.
TEST_F(SharedObjectFileTest, WriteThenReadRestoresDataAndSyncState) {
  ScriptObject* data = nullptr;
  SharedObjectImage so = image("game", data);
  so.longName = "dir/game";
  set(data, "list", value(arrayOf({number(1), string("x")})));
  set(data, "self", value(data));
  set(data, "n", number(2));
  data->findVariable(name("n"))->setStatusBits(kSyncChangedLocally, data->m_records);
  data->findVariable(name("list"))->setStatusBits(kSyncSentUnacknowledged, data->m_records);
  bool empty = true;
  const Bytes bytes = fileImage(so, empty);
  // The long-name record is matched ignoring case, and a different path must not match.
  EXPECT_TRUE(fileHasLongName(bytes.data(), bytes.size(), "DIR/Game"));
  EXPECT_FALSE(fileHasLongName(bytes.data(), bytes.size(), "dir/other"));

  ScriptObject* back = nullptr;
  SharedObjectImage loaded = image("GAME", back);  // the name compares ignoring case
  ASSERT_TRUE(loadImage(bytes.data(), bytes.size(), *amfHost, loaded));
  EXPECT_TRUE(loaded.unsentChanges);
  // The stored reference has to resolve to the object being loaded into, not to a copy of it. This
  // depends on writer and reader giving the data object the same place in their reference tables.
  EXPECT_EQ(objectOfAtom(get(back, "self")), back);
  EXPECT_EQ(get(back, "n").numberValue(), 2);
  EXPECT_EQ(back->findVariable(name("n"))->statusBits(), kSyncChangedLocally);
  EXPECT_EQ(back->findVariable(name("list"))->statusBits(), kSyncChangedLocally);  // sent again
  ScriptObject* list = objectOfAtom(get(back, "list"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(text(get(list, "1")), "x");
}

TEST_F(SharedObjectFileTest, VersionsSignatureAndNameDecideWhatLoads) {
  // In order: u16 name length 1, the name, number marker 0, the eight bytes of the double 1.0 (3f
  // f0 and six zeros), then the sync byte, 13 bytes in all.
  const Bytes entry = {0, 1, 'a', 0, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0, 0};  // a = 1, sync 0
  const Bytes whole = record2(4, true, "so", entry);
  // The two damaged files differ in kind: one has lost its last byte, so the header promises 31
  // body bytes and 30 are there; the other ends after a single body byte.
  struct Case {
    const char* what;
    Bytes file;
    bool loads;
  } cases[] = {
      {"version 4 with its reserved word", record2(4, true, "so", entry), true},
      {"version 3 without one", record2(3, false, "so", entry), true},
      {"version 2", record2(2, false, "so", entry), true},
      {"version 5", record2(5, true, "so", entry), false},
      {"another name", record2(4, true, "sx", entry), false},
      {"record longer than the file", Bytes(whole.begin(), whole.end() - 1), false},
      {"too short", {0, 0xbf, 0, 0, 0, 2, 'T'}, false},
  };
  for (Case& c : cases) {
    ScriptObject* data = nullptr;
    SharedObjectImage so = image("SO", data);
    EXPECT_EQ(loadImage(c.file.data(), c.file.size(), *amfHost, so), c.loads) << c.what;
    // A refused file must leave the data object untouched, and an accepted one must have filled
    // it, so "a" is undefined exactly when loading fails.
    EXPECT_EQ(get(data, "a").m_data == kAtomUndefined, !c.loads) << c.what;
    // Testing c.loads first keeps file[11], the low byte of the version, from being read in the
    // 7-byte file. Versions 2 and 3 carry no reserved word to compare.
    if (c.loads && c.file[11] == 4) {
      EXPECT_EQ(so.reservedWord, 7u);
    }
  }
  Bytes wrongMagic = record2(4, true, "so", entry);
  // Offset 6 is the first signature byte, just after the record header.
  wrongMagic[6] = 'X';
  ScriptObject* data = nullptr;
  SharedObjectImage so = image("so", data);
  EXPECT_FALSE(loadImage(wrongMagic.data(), wrongMagic.size(), *amfHost, so));
  // A cut inside the data keeps what was read before it.
  Bytes two = entry;
  // A boolean entry: name length 1, "b", marker 1, value 1, sync byte 0. Dropping the last byte
  // below removes its sync byte alone, and that is enough for "b" not to be stored.
  two.insert(two.end(), {0, 1, 'b', 1, 1, 0});
  Bytes cut = record2(4, true, "so", two);
  cut.resize(cut.size() - 1);
  // Lowers the declared length to match the cut: 43 bytes become 42, so the low length byte
  // becomes 36. Without this the record would be longer than the file and be refused before any
  // entry was read.
  cut[5] = uint8_t(cut.size() - 6);
  ScriptObject* partial = nullptr;
  SharedObjectImage half = image("so", partial);
  EXPECT_TRUE(loadImage(cut.data(), cut.size(), *amfHost, half));
  EXPECT_EQ(get(partial, "a").numberValue(), 1);
  EXPECT_EQ(get(partial, "b").m_data, kAtomUndefined);
}

TEST_F(SharedObjectFileTest, ReplacementGoesThroughATemporaryFile) {
  ScriptObject* data = nullptr;
  SharedObjectImage so = image("game", data);
  set(data, "k", number(1));
  bool empty = true;
  const Bytes bytes = fileImage(so, empty);
  PlumoFileString path("/docs/#SharedObjects/site/game.sol");
  EXPECT_EQ(std::string(temporaryPathOf(path).utf8()), "/docs/#SharedObjects/site/game.sxx");
  ASSERT_TRUE(writeFile(files, path, nullptr, bytes.data(), bytes.size(), empty));
  EXPECT_EQ(files.files[path.utf8()], bytes);
  EXPECT_EQ(files.files.count("/docs/#SharedObjects/site/game.sxx"), 0u);
  // The replacement must be the last file operation: a later delete or second replace would show
  // up here.
  EXPECT_EQ(files.journal.back(),
            "replace /docs/#SharedObjects/site/game.sxx /docs/#SharedObjects/site/game.sol");
  EXPECT_TRUE(files.folders.count("/docs/#SharedObjects/site"));

  ScriptObject* back = nullptr;
  SharedObjectImage loaded = image("game", back);
  ASSERT_TRUE(loadFile(files, path, *amfHost, loaded));
  EXPECT_EQ(get(back, "k").numberValue(), 1);

  // A failed folder or write is reported and leaves the stored file.
  files.failFolders = true;
  // A length of 3 would leave a visibly shorter file, so comparing with the full bytes further
  // down proves that neither failed attempt reached the stored file.
  EXPECT_FALSE(writeFile(files, path, nullptr, bytes.data(), 3, false));
  files.failFolders = false;
  files.failWrites = true;
  EXPECT_FALSE(writeFile(files, path, nullptr, bytes.data(), 3, false));
  // Opening in mode 1 already creates the temporary entry before the append fails, so its absence
  // shows that it was cleaned up.
  EXPECT_EQ(files.files.count("/docs/#SharedObjects/site/game.sxx"), 0u);
  EXPECT_EQ(files.files[path.utf8()], bytes);
  files.failWrites = false;

  // An empty "data" deletes the file and the alternative path.
  ScriptObject* none = nullptr;
  SharedObjectImage emptied = image("game", none);
  // The data object has no properties, which makes writeFileHeader set empty; that flag, not the
  // length of the bytes, is what the next check looks at.
  const Bytes nothing = fileImage(emptied, empty);
  EXPECT_TRUE(empty);
  PlumoFileString alternative("/docs/old/game.sol");
  // The content is irrelevant; the file just has to exist so that its deletion can be seen.
  files.files["/docs/old/game.sol"] = {1};
  ASSERT_TRUE(writeFile(files, path, &alternative, nothing.data(), nothing.size(), empty));
  // Looks at the whole map, so a forgotten temporary file would fail the test as well.
  EXPECT_TRUE(files.files.empty());
}

}  // namespace
}  // namespace classic::test
