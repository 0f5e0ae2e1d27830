// The area's bytes and the accessor's rules: the fresh header, the
// registry's entries, visibility by sandbox family, removal by mode, the
// table's room, the slot's post results and expiry, and hostile bytes
// written by another movie.
#include <gtest/gtest.h>

#include <cstring>

#include "net/media/local/PlatformLocalConnectionManager.h"
#include "net/media/local/tests/LocalConnectionTestSupport.h"

namespace net {
namespace {

using testing::FakeTicks;
using testing::messageTo;
using testing::RecordingHost;

uint32_t wordAt(const uint8_t* area, size_t offset) {
  uint32_t v;
  std::memcpy(&v, area + offset, 4);
  return v;
}

class AreaTest : public ::testing::Test {
 protected:
  AreaTest() { EXPECT_EQ(area.lock(), 1); }
  ~AreaTest() override { area.unlock(); }
  const uint8_t* bytes() const { return area.memory(); }
  std::string registry(size_t length) const {
    return std::string(reinterpret_cast<const char*>(bytes() + kLocalRegistryOffset), length);
  }

  FakeTicks ticks;
  LocalConnectionSegments segments{ticks};
  RecordingHost host;
  PlatformLocalConnectionManager area{host, segments, false, 0};
};

TEST_F(AreaTest, FreshAreaHasItsHeaderAtTheOffsetsAndAnEntryIsThreeStrings) {
  ASSERT_TRUE(area.attached());
  EXPECT_EQ(wordAt(bytes(), 0), 1u);
  EXPECT_EQ(wordAt(bytes(), 4), 1u);
  EXPECT_EQ(wordAt(bytes(), 8), 0u);
  EXPECT_EQ(wordAt(bytes(), 12), 0u);
  EXPECT_EQ(bytes()[40976], 0);
  ASSERT_TRUE(area.registerName("x", 0, 0, '2'));
  EXPECT_EQ(registry(11), std::string("x\0::2\0::1\0\0", 11));
  EXPECT_EQ(area.receiverKind("X", 0), 2);

  ticks.now = 77;
  area.unlock();
  ASSERT_EQ(area.lock(), 1);
  EXPECT_EQ(area.postMessage(messageTo("x"), 9, 2, 0), 1);
  EXPECT_EQ(wordAt(bytes(), 8), 77u);
  EXPECT_EQ(wordAt(bytes(), 12), 5u);
  EXPECT_EQ(std::memcmp(bytes() + 16, messageTo("x").data(), 5), 0);
}

// Who may register a name another sandbox holds, and who sees it.
TEST_F(AreaTest, RegistrationsClashOnlyWithinASandboxFamily) {
  struct Case {
    const char* name;
    int32_t sandbox;
    bool registers;
  };
  ASSERT_TRUE(area.registerName("site.com:chat", kLocalSandboxRemote, kLocalSandboxRemote, '3'));
  const Case cases[] = {
      {"SITE.com:Chat", kLocalSandboxRemote, false},            // letter case only
      {"site.com:chat", kLocalSandboxLocalWithNetwork, false},  // same family
      {"site.com:chat", kLocalSandboxLocalWithFile, true},      // the other family
      {"Site.com:chat", kLocalSandboxLocalWithFile, false},     // now taken there too
      {"site.com:chat", kLocalSandboxLocalTrusted, false},      // sees every entry
      {"other:chat", kLocalSandboxLocalTrusted, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(area.registerName(c.name, c.sandbox, c.sandbox, '3'), c.registers)
        << c.name << " " << c.sandbox;
  EXPECT_EQ(area.receiverKind("other:chat", kLocalSandboxRemote), 3);
  EXPECT_EQ(area.receiverKind("nobody", kLocalSandboxRemote), 0);
  const std::vector<std::string_view> names = area.listNames("SITE", ":CHAT");
  EXPECT_EQ(names.size(), 2u);
}

TEST_F(AreaTest, RemovalSeesOnlyWhatItsModeSees) {
  ASSERT_TRUE(area.registerName("x", 0, kLocalSandboxRemote, '3'));
  ASSERT_TRUE(area.registerName("y", 0, kLocalSandboxRemote, '3'));
  EXPECT_FALSE(area.unregisterName("x", kLocalSandboxLocalWithFile));
  EXPECT_EQ(area.receiverKind("x", kLocalSandboxRemote), 3);
  EXPECT_TRUE(area.unregisterName("X", kLocalSandboxLocalTrusted));
  EXPECT_EQ(area.receiverKind("x", kLocalSandboxRemote), 0);
  // The rest moved down.
  EXPECT_EQ(registry(11), std::string("y\0::3\0::1\0\0", 11));
}

TEST_F(AreaTest, ABareNameIsKindOneAndSeenByEveryMode) {
  std::memcpy(area.memory() + kLocalRegistryOffset, "bare\0", 6);
  EXPECT_EQ(area.receiverKind("bare", kLocalSandboxLocalWithFile), 1);
  EXPECT_EQ(area.receiverKind("bare", kLocalSandboxRemote), 1);
  EXPECT_FALSE(area.registerName("bare", kLocalSandboxRemote, 0, '3'));
  EXPECT_TRUE(area.unregisterName("bare", kLocalSandboxLocalWithFile));
  EXPECT_EQ(area.memory()[kLocalRegistryOffset], 0);
}

TEST_F(AreaTest, ARegistrationMustFitWithItsEndMark) {
  // One name of n bytes takes n + 9 bytes and the end mark one more.
  const size_t filler = kLocalRegistrySize - 10 - 20;
  ASSERT_TRUE(area.registerName(std::string(filler, 'a'), 0, 0, '3'));
  EXPECT_FALSE(area.registerName(std::string(12, 'b'), 0, 0, '3'));
  EXPECT_TRUE(area.registerName(std::string(11, 'b'), 0, 0, '3'));
  EXPECT_FALSE(area.registerName("c", 0, 0, '3'));
  EXPECT_EQ(area.memory()[kLocalAreaSize - 1], 0);
}

TEST_F(AreaTest, PostResultsFollowTheReceiverAndTheSendersVersion) {
  ASSERT_TRUE(area.registerName("t", 0, 0, '3'));
  struct Case {
    const char* target;
    int32_t version;
    int32_t expected;
    int32_t result;
    bool stays;
  };
  const Case cases[] = {
      {"nobody", 11, 3, 2, false},  // nobody listens: cleared
      {"t", 10, 3, 1, true},        // the kind it expected
      {"t", 10, 1, 2, true},        // 9 or 10: the error, the message stays
      {"t", 11, 1, 2, false},       // above 10: withdrawn
      {"t", 8, 1, 1, true},         // 8 and below never compare kinds
  };
  for (const Case& c : cases) {
    area.clearMessage();
    EXPECT_EQ(area.postMessage(messageTo(c.target), c.version, c.expected, 0), c.result) << c.target;
    EXPECT_EQ(wordAt(bytes(), 12) != 0, c.stays) << c.target << " " << c.version;
  }
  // A pending message makes the slot busy.
  EXPECT_EQ(area.postMessage(messageTo("t"), 10, 3, 0), 0);
  // Longer than the slot: refused, nothing written.
  area.clearMessage();
  EXPECT_EQ(area.postMessage(std::vector<uint8_t>(kLocalMessageCapacity + 1, 2), 10, 3, 0), 2);
  EXPECT_EQ(wordAt(bytes(), 12), 0u);
}

TEST_F(AreaTest, AMessageExpiresAfterThreeHundredTicksWithItsTargetsRegistrations) {
  ASSERT_TRUE(area.registerName("gone", 0, kLocalSandboxRemote, '3'));
  ASSERT_TRUE(area.registerName("gone", kLocalSandboxLocalWithFile, kLocalSandboxLocalWithFile, '3'));
  ASSERT_TRUE(area.registerName("kept", 0, kLocalSandboxRemote, '3'));
  ticks.now = 0xFFFFFF00u;  // the post's time wraps past zero before expiry
  area.unlock();
  ASSERT_EQ(area.lock(), 1);
  ASSERT_EQ(area.postMessage(messageTo("gone"), 10, 3, 0), 1);
  for (uint32_t late : {300u, 301u}) {
    ticks.now = 0xFFFFFF00u + late;
    area.unlock();
    ASSERT_EQ(area.lock(), 1);
    EXPECT_EQ(area.expireStaleMessage(), late == 301) << late;
  }
  EXPECT_EQ(wordAt(bytes(), 12), 0u);
  EXPECT_EQ(area.receiverKind("gone", kLocalSandboxRemote), 0);
  EXPECT_EQ(area.receiverKind("gone", kLocalSandboxLocalWithFile), 0);
  EXPECT_EQ(area.receiverKind("kept", kLocalSandboxRemote), 3);
}

// Bytes another movie wrote: nothing read passes the slot or the registry.
TEST_F(AreaTest, HostileBytesAreBoundedByTheSlotAndTheRegistry) {
  uint8_t* m = area.memory();
  auto setLength = [&](uint32_t n) { std::memcpy(m + 12, &n, 4); };
  auto setMessage = [&](std::vector<uint8_t> b) { std::memcpy(m + 16, b.data(), b.size()); };
  char target[kLocalTargetBufferSize];
  struct Case {
    std::vector<uint8_t> head;
    uint32_t length;
    bool readable;
  };
  const Case cases[] = {
      {{0x02, 0x00, 0x01, 'a'}, 4, true},
      {{0x02}, 1, false},                               // too short
      {{0x02, 0x00, 0x05, 'a'}, 4, false},              // runs past the message
      {{0x0C, 0x00, 0x00, 0x00, 0x01, 'b'}, 6, true},   // long string
      {{0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 'b'}, 6, false},  // long string past the end
      {{0x02, 0x00, 0x01, 'a'}, 0xFFFFFFFF, true},      // length cut to the slot
      {{0x05, 0x00}, 2, false},                         // not a string
      {{0x02, 0x00, 0x02, 'a', 0}, 5, false},           // a NUL in the name
  };
  for (const Case& c : cases) {
    setMessage(c.head);
    setLength(c.length);
    EXPECT_EQ(area.pendingTarget(target), c.readable) << c.length;
  }
  std::span<const uint8_t> taken;
  setLength(0xFFFFFFFF);
  ASSERT_TRUE(area.takeMessage(taken));
  EXPECT_EQ(taken.size(), kLocalMessageCapacity);
  // A name that fills the whole buffer does not fit with its terminator.
  std::vector<uint8_t> big = {0x02, 0x04, 0x00};
  big.resize(3 + 1024, 'n');
  setMessage(big);
  setLength(uint32_t(big.size()));
  EXPECT_FALSE(area.pendingTarget(target));

  // A registry without any terminator, and tags without a name.
  std::memset(m + kLocalRegistryOffset, 'z', kLocalRegistrySize);
  EXPECT_EQ(area.receiverKind("z", 0), 0);
  EXPECT_FALSE(area.registerName("q", 0, 0, '3'));
  EXPECT_EQ(area.listNames("", "").size(), 1u);
  const char tags[] = "::3\0::1\0w\0::\x7f\0::1\0";
  std::memcpy(m + kLocalRegistryOffset, tags, sizeof tags);
  EXPECT_EQ(area.receiverKind("::3", 0), 0);
  EXPECT_EQ(area.receiverKind("w", 0), 1);
}

TEST(SegmentHashTest, PerUserNamesComeFromTheUserId) {
  EXPECT_EQ(segmentHash(501), 59918130u);
  // The one id whose hash is 0 takes 1.
  EXPECT_EQ(segmentHash(1073774593u), 1u);
}

}  // namespace
}  // namespace net
