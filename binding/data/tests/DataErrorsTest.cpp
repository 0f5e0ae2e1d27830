// The stream and byte-array errors raised on a player's top level come as
// the player's error classes: EOFError, MemoryError and IOError by class
// number, RangeError from the builtin block; and a player core bound with
// the ByteArray rows makes native byte arrays.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "binding/data/ByteArray.h"
#include "binding/data/ByteArrayObject.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/core/tests/PlayerCoreFixture.h"

namespace velmora {
namespace {

using test::PlayerToplevelTest;
using DataErrorsTest = PlayerToplevelTest;

struct SilentSubscriber : GlobalMemorySubscriber {
  void notifyGlobalMemoryChanged(uint8_t*, uint32_t) override {}
};

TEST_F(DataErrorsTest, EachFailureRaisesItsPlayerClass) {
  SilentSubscriber domain;
  const struct {
    const char* failure;
    std::function<void(ByteArrayFile&)> act;
    const char* raised;  // class and id
  } cases[] = {
      {"a read past the end", [](ByteArrayFile& f) { f.readU32(); }, "EOFError 2030"},
      {"a wrapped position", [](ByteArrayFile& f) { f.position = 0xFFFFFFFFu, f.writeU16(1); },
       "MemoryError 1000"},
      {"corrupt zlib data", [](ByteArrayFile& f) { f.uncompress(false); }, "IOError 2058"},
      {"a UTF-8 text over 65535 bytes",
       [&](ByteArrayFile& f) { f.writeUTF(String::createUtf16(core, std::u16string(65536, u'a'))); },
       "RangeError 2006"},
      {"a release with a subscriber",
       [&](ByteArrayFile& f) {
         f.setLength(2000);
         ASSERT_TRUE(f.subscribe(&domain));
         f.releaseBuffer();
       },
       "RangeError 1506"},
  };
  run([&] {
    CharsetCodePages charsets;
    for (const auto& c : cases) {
      ByteArrayFile file(top, charsets);
      file.writeU8(7);
      file.position = 0;
      const std::string e = error([&] { c.act(file); });
      EXPECT_EQ(e.substr(0, e.find(':')), c.raised) << c.failure << ": " << e;
    }
  });
}

// The player's own core binds ByteArray to its native types.
TEST_F(DataErrorsTest, ThePlayersByteArrayIsTheNativeOne) {
  run([&] {
    ClassClosure* byteArray = top->getClassById(abc::player::cls::ByteArray);
    ASSERT_NE(dynamic_cast<ByteArrayClass*>(byteArray), nullptr);
    auto* made = dynamic_cast<ByteArrayObject*>(top->constructWithSignature(byteArray));
    ASSERT_NE(made, nullptr);
    made->writeShort(0x1234);
    made->setPosition(0);
    EXPECT_EQ(made->readUnsignedShort(), 0x1234u);
    EXPECT_EQ(error([&] { made->readInt(); }).substr(0, 13), "EOFError 2030");
  });
}

}  // namespace
}  // namespace velmora
