// The signed-library cache on the platform file manager, in a temporary
// container planted with ".swz" and ".heu" files: its size limits, lookups
// and use records, the digest check of a hit, the totals, trimming and its
// passes, and the hostile records and links that must delete or follow
// nothing. Digests are checked against openssl's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "net/sockets/NetworkDigests.h"
#include "platform/threads/BackgroundWorkManager.h"
#include "player/core/CrossDomainCache.h"
#include "player/core/SettingsManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/util/PlumoString.h"
#include "services/files/tests/TestContainer.h"

namespace services::test {
namespace {

using player::CrossDomainCache;
using Digest = uint8_t[32];

// One object plays three parts and is passed to the ZVGlobals constructor three times. Its
// factories answer null, so the cache has to be given its file manager directly, as open() does
// with box.files.
struct GlobalsPlatform : player::ZVGlobalsPlatform, player::ASyncHost, platform::FileManagerFactory {
  void platformSetUp(player::ZVGlobals&) override {}
  void platformTearDown(player::ZVGlobals&) override {}
  CoreFileManager* createTemporaryFileManager() override { return nullptr; }
  player::ListedPlayer* constructPlayer(player::ZVGlobals&, gc::GC*, bool) override { return nullptr; }
  void wakeMainThreadForMessages(player::NetworkASync*) override {}
  CoreFileManager* createFileManager() override { return nullptr; }
  void destroyFileManager(CoreFileManager*) override {}
};

// The text goes to the shell in single quotes, so it must not hold one itself; percent signs are
// fine, as printf gets the text as an argument. With -r the digest comes first on the line, hence
// the first 64 characters, raised to upper case to match hexOf().
std::string openssl(const std::string& input) {
  const std::string command = "printf %s '" + input + "' | openssl dgst -sha256 -r";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe) return {};
  char line[256] = {};
  const bool read = fgets(line, sizeof line, pipe) != nullptr;
  EXPECT_EQ(pclose(pipe), 0) << "openssl is needed";
  std::string hex = read ? std::string(line).substr(0, 64) : "";
  for (char& c : hex) c = char(toupper(c));
  return hex;
}

// The count is in bytes, high half first: 20 bytes make the 40 digits of a file stem, 32 the 64
// digits of a record.
std::string hexOf(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < count; ++i) (text += digits[bytes[i] >> 4]) += digits[bytes[i] & 15];
  return text;
}

// A record's bytes: each field and its zero byte.
std::string record(const std::string& shared, const std::string& lastUse, const std::string& count,
                   const std::string& digest, const std::string& host = "") {
  std::string bytes;
  // The last field is ended by a zero byte too. An empty host is left off, so such a record has
  // four fields, not an empty fifth.
  for (const std::string& field : {shared, lastUse, count, digest}) (bytes += field) += '\0';
  if (!host.empty()) (bytes += host) += '\0';
  return bytes;
}

// Each zero byte moves on to the next index. A field without text gets no entry, but reading it
// with [] still gives an empty string.
std::map<int, std::string> fieldsOf(const std::string& bytes) {
  std::map<int, std::string> fields;
  int at = 0;
  for (char c : bytes) c ? void(fields[at] += c) : void(++at);
  return fields;
}

// Tests call open() first: until then there is no cache and the folder name is empty. The cache is
// handed pointers to the members below, so the destructor deletes it in its body, before those
// members go.
class AssetCacheTest : public ::testing::Test {
 protected:
  ~AssetCacheTest() override { delete cache; }

  // Builds a new cache on the same container, as a restart would. The files stay, so a second call
  // shows what the constructor does with a filled folder. References from an earlier call are dead
  // afterwards.
  CrossDomainCache& open() {
    delete cache;
    cache = new CrossDomainCache({&box.files, &globals, &settings, &sha}, "AssetCache");
    folder = cache->folder().utf8();
    return *cache;
  }
  // A library of `size` bytes whose name is its own digest, with its record.
  std::string plant(const std::string& bytes, const std::string& lastUse, bool shared, Digest& digest) {
    // The name takes the first 20 bytes of the digest, the record all 32. The caller gets the stem
    // without an extension, and the digest to pass to lookup().
    EXPECT_TRUE(sha.sha256(bytes.data(), bytes.size(), digest));
    const std::string name = hexOf(digest, 20);
    TestContainer::writeAt(folder + "/" + name + ".swz", bytes);
    TestContainer::writeAt(folder + "/" + name + ".heu",
                           record(shared ? "1" : "0", lastUse, "1", hexOf(digest, 32)));
    return name;
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder + "/" + name); }
  std::string read(const std::string& name) const { return TestContainer::read(folder + "/" + name); }

  // The order matters: globals is built from platform and settings from globals, so each must
  // follow what it uses.
  TestContainer box;
  GlobalsPlatform platform;
  player::ZVGlobals globals{platform, platform, platform};
  player::SettingsManager settings{&globals};
  net::PlayerSha256 sha;
  CrossDomainCache* cache = nullptr;
  std::string folder;
};

TEST_F(AssetCacheTest, FolderIsMadeOnceBelowTheContainersCacheRoot) {
  open();
  const std::string parent = box.root + "/tmp/.vantric/Plumo_Player/AssetCache/";
  ASSERT_EQ(folder.rfind(parent, 0), 0u) << folder;
  const std::string leaf = folder.substr(parent.size());
  ASSERT_EQ(leaf.size(), 8u);
  EXPECT_EQ(leaf.find_first_not_of("ABCDEFGHJKLMNPQRSTUVWXYZ23456789"), std::string::npos) << leaf;
  const std::string first = folder;
  open();
  EXPECT_EQ(folder, first);  // the existing folder is taken again
}

TEST_F(AssetCacheTest, SizeLimits) {
  open();
  // Each source stays set when the next is added, so the test also shows which one wins: 20 MB by
  // default, then the setting in units of 1024 bytes, then the configured megabytes (5 * 1048576 =
  // 5242880), and last the file-read restriction.
  EXPECT_EQ(cache->sizeLimit(), 20971520u);
  settings.setNumber("secureCrossDomainCacheSize", 1000);
  EXPECT_EQ(cache->sizeLimit(), 1000u * 1024);
  globals.config.assetCacheSizeSet = true;
  globals.config.assetCacheSize = 5;
  EXPECT_EQ(cache->sizeLimit(), 5242880u);
  globals.restrictions.localFileRead = true;
  EXPECT_EQ(cache->sizeLimit(), 0u);
}

TEST_F(AssetCacheTest, LookupRecordsUseAndTheStickySharedFlag) {
  open();
  Digest digest;
  const std::string name = plant("library bytes", "5", false, digest);
  TestContainer::writeAt(folder + "/" + name + ".heu", "");  // no record yet: a first use
  EXPECT_EQ(cache->lookup(digest, "a.example.com"), folder + "/" + name + ".swz");
  auto fields = fieldsOf(read(name + ".heu"));
  EXPECT_EQ(fields[0], "0");
  EXPECT_EQ(fields[2], "1");
  EXPECT_EQ(fields[3], hexOf(digest, 32));
  EXPECT_EQ(fields[4], openssl("a.example.com"));
  EXPECT_GT(std::stod(fields[1]), 1.6e12);  // wall-clock milliseconds

  cache->lookup(digest, "b.example.com");
  fields = fieldsOf(read(name + ".heu"));
  EXPECT_EQ(fields[0], "1");
  EXPECT_EQ(fields[2], "2");
  // The host now equals the recorded one. Comparing the two alone would give 0, so the flag must
  // be carried over from the old record.
  cache->lookup(digest, "b.example.com");
  fields = fieldsOf(read(name + ".heu"));
  EXPECT_EQ(fields[0], "1");  // it stays shared
  EXPECT_EQ(fields[2], "3");
  EXPECT_EQ(fields[4], openssl("b.example.com"));

  Digest absent = {1, 2, 3};
  EXPECT_EQ(cache->lookup(absent, "a.example.com"), "");
}

TEST_F(AssetCacheTest, ALibraryOfAnotherDigestOrALinkIsAMiss) {
  open();
  Digest digest;
  const std::string name = plant("the real library", "5", false, digest);
  const std::string before = read(name + ".heu");
  // The name and the record still fit the digest, so it takes a hash of the bytes to tell that
  // this is another file.
  TestContainer::writeAt(folder + "/" + name + ".swz", "a planted file");
  EXPECT_EQ(cache->lookup(digest, "a.example.com"), "");
  EXPECT_EQ(read(name + ".heu"), before);  // a miss records nothing

  // A link to a file with the right bytes outside the folder is no hit either.
  const std::string outside = box.write("outside.swz", "the real library");
  // symlink() fails on a name in use, so the real file has to go first.
  std::filesystem::remove(folder + "/" + name + ".swz");
  ASSERT_EQ(symlink(outside.c_str(), (folder + "/" + name + ".swz").c_str()), 0);
  EXPECT_EQ(cache->lookup(digest, "a.example.com"), "");
}

TEST_F(AssetCacheTest, MissingTotalIsRebuiltWithTwoBlocksEach) {
  open();
  Digest a, b;
  plant(std::string(5000, 'a'), "1", false, a);
  plant(std::string(4096, 'b'), "2", false, b);
  TestContainer::writeAt(folder + "/stray.txt", std::string(9000, 's'));
  // A file counts size / 4096 + 1 blocks: 5000 bytes and exactly 4096 bytes both give 2, a short
  // record 1. The sum is 6 * 4096 = 24576, without the 9000 stray bytes.
  const int32_t expected = (1 + 2) * 4096 + (1 + 2) * 4096;
  EXPECT_EQ(cache->totalSize(), expected);
  EXPECT_EQ(read("cacheSize.txt"), std::to_string(expected) + std::string(1, '\0'));
  EXPECT_EQ(cache->addToTotal(100), expected + 100);
  EXPECT_EQ(cache->totalSize(), expected + 100);
}

// 40 upper-case hex digits of the number: a record's file-name stem.
std::string stemOf(uint32_t n) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", n);
  return std::string(32, '0') + digits;
}

TEST_F(AssetCacheTest, TheIndexScanTakesRecordsByTheMarkersLowEightBits) {
  open();
  CrossDomainCache::IndexScan empty = cache->scanIndex(false);
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_EQ(empty.capacity, CrossDomainCache::kIndexCapacity);
  // The marker is read as a number and cut to eight bits, where 0 is unshared: 256 becomes 0 and
  // is taken, 257 becomes 1 and is not, and an empty marker counts as 0.
  const struct {
    const char* marker;
    bool taken;  // without includeShared
  } rows[] = {{"0", true}, {"1", false}, {"256", true}, {"2", false}, {"257", false}, {"", true}};
  for (uint32_t i = 0; i < std::size(rows); ++i)
    TestContainer::writeAt(folder + "/" + stemOf(i) + ".heu", record(rows[i].marker, std::to_string(10 + i),
                                                                     "3", stemOf(i) + std::string(24, '0')));
  std::map<std::string, bool> unshared, all;
  for (const CrossDomainCache::Entry& e : cache->scanIndex(false).entries) unshared[e.name] = true;
  for (const CrossDomainCache::Entry& e : cache->scanIndex(true).entries) {
    all[e.name] = true;
    EXPECT_EQ(e.useCount, 3);
  }
  for (uint32_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(unshared.count(stemOf(i)), rows[i].taken ? 1u : 0u) << "marker \"" << rows[i].marker << "\"";
    EXPECT_EQ(all.count(stemOf(i)), 1u) << "marker \"" << rows[i].marker << "\"";
  }
}

TEST_F(AssetCacheTest, TheIndexStoreDoublesOnceForTwentyFiveHundredRecords) {
  open();
  // 2500 records do not fit 2000 places but do fit 4000; a second doubling would show as 8000.
  for (uint32_t i = 0; i < 2500; ++i)
    TestContainer::writeAt(folder + "/" + stemOf(i) + ".heu",
                           record("0", "1", "1", stemOf(i) + std::string(24, '0')));
  const CrossDomainCache::IndexScan scan = cache->scanIndex(false);
  EXPECT_EQ(scan.entries.size(), 2500u);
  EXPECT_EQ(scan.capacity, 4000u);
}

TEST_F(AssetCacheTest, ASizeFileIsTheTotalWithoutAnyListing) {
  open();
  Digest a;
  plant(std::string(5000, 'a'), "1", false, a);
  // The library and its record would count 3 blocks, 12288 bytes, so 123456 must have come from
  // this file.
  TestContainer::writeAt(folder + "/cacheSize.txt", std::string("123456") + std::string(1, '\0'));
  EXPECT_EQ(cache->totalSize(), 123456);
}

TEST_F(AssetCacheTest, TrimEvictsOldestUnsharedDownToSixtyPercent) {
  open();
  settings.setNumber("secureCrossDomainCacheSize", 1000);  // 1024000 bytes; 60 %: 614400
  const std::string bytes(200 * 1024, 'x');
  std::string names[7];
  Digest digests[7];
  for (int i = 0; i < 7; ++i) {
    // The shared library is the oldest of all.
    names[i] = plant(bytes + char('0' + i), std::to_string(i), i == 0, digests[i]);
  }
  TestContainer::writeAt(folder + "/stray.txt", "stray");
  // Each library counts 51 blocks and its record one: 212992 bytes.
  EXPECT_EQ(cache->trim(), 2 * 212992);
  EXPECT_TRUE(exists(names[0] + ".swz"));  // shared: not in the first pass
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(exists(names[i] + ".swz") || exists(names[i] + ".heu")) << i;
  EXPECT_TRUE(exists(names[6] + ".swz"));
  EXPECT_TRUE(exists("stray.txt"));  // the first pass was enough
  // Seven libraries make 1490944 bytes, above the limit. Four evictions leave 638976, still over
  // 614400; the fifth leaves 425984 and ends the pass.
  EXPECT_EQ(read("cacheSize.txt"), std::to_string(2 * 212992) + std::string(1, '\0'));
}

TEST_F(AssetCacheTest, SharedLibrariesGoLastAfterTheStrays) {
  open();
  // Sixty percent is 61440 bytes, less than the 212992 that one library and its record count, so
  // the trim cannot stop before the shared one is gone too.
  settings.setNumber("secureCrossDomainCacheSize", 100);  // 102400 bytes
  Digest shared, unshared;
  const std::string sharedName = plant(std::string(200 * 1024, 's'), "1", true, shared);
  const std::string unsharedName = plant(std::string(200 * 1024, 'u'), "2", false, unshared);
  TestContainer::writeAt(folder + "/stray.txt", "stray");
  EXPECT_EQ(cache->trim(), 0);
  EXPECT_FALSE(exists(unsharedName + ".swz"));
  EXPECT_FALSE(exists("stray.txt"));
  EXPECT_FALSE(exists(sharedName + ".swz"));
  EXPECT_FALSE(exists(sharedName + ".heu"));
}

TEST_F(AssetCacheTest, HostileRecordsDeleteNothingOutsideTheirNames) {
  open();
  // The victims lie in the parent of the cache's own folder, just where "../x" plus an extension
  // leads.
  const std::string victim = box.write("tmp/.vantric/Plumo_Player/AssetCache/x.swz", "victim");
  const std::string victimRecord = box.write("tmp/.vantric/Plumo_Player/AssetCache/x.heu", "victim");
  const std::string fake(40, 'A');
  const std::string hostile[] = {
      record("0", "1", "1", "../x"),
      record("0", "1", "1", "../x" + std::string(36, 'A')),
      record("0", "1", "1", std::string(39, 'B') + "/"),
      record("0", "1", "-5", "zz"),
      std::string(500, '1'),  // oversized, no fields
      "0",                    // truncated
  };
  int i = 0;
  for (const std::string& bytes : hostile) {
    // The record files have well-formed stems, 39 times C and a digit, so it is their contents
    // that are put to the test.
    TestContainer::writeAt(folder + "/" + std::string(39, 'C') + char('0' + i++) + ".heu", bytes);
  }
  TestContainer::writeAt(folder + "/" + fake + ".swz", std::string(8192, 'f'));
  // Without a result above zero, the checks below would also hold for a pass that did nothing.
  EXPECT_GT(cache->evictPass(true, 100000000), 0);
  EXPECT_TRUE(std::filesystem::exists(victim));
  EXPECT_TRUE(std::filesystem::exists(victimRecord));
  EXPECT_TRUE(exists(fake + ".swz"));  // no record names it
}

TEST_F(AssetCacheTest, ConfiguredSizeZeroEmptiesTheCache) {
  open();
  Digest a, b;
  const std::string first = plant("one", "1", true, a);
  const std::string second = plant("two", "2", false, b);
  globals.config.assetCacheSizeSet = true;
  globals.config.assetCacheSize = 0;
  // Nothing here calls trim(): the new cache itself meets the limit of 0 and removes the
  // libraries, the shared one included.
  open();
  EXPECT_FALSE(exists(first + ".swz"));
  EXPECT_FALSE(exists(second + ".swz"));
  EXPECT_EQ(cache->sizeLimit(), 0u);
  EXPECT_EQ(cache->lookup(a, "h"), "");
}

TEST_F(AssetCacheTest, TextDigestsMatchOpenssl) {
  for (const char* text : {"", "example.com", "a.b.c.d.e.f.example.org:8080"}) {
    player::PlumoString out;
    player::sha256HexOfText(sha, text, &out);
    EXPECT_STREQ(out.c_str(), openssl(text).c_str()) << text;
  }
  // With a plain PlayerDigests in place of the real hash, no digest is made and the output stays
  // empty.
  player::PlayerDigests none;
  player::PlumoString out;
  player::sha256HexOfText(none, "example.com", &out);
  EXPECT_EQ(out.length(), 0);
}

}  // namespace
}  // namespace services::test
