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
#include "binding/core/SymbolClassTable.h"
#include "player/display/CharacterDefinition.h"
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

// A class bound to a movie's binary data starts with the character's bytes,
// at position 0; writing changes the array's copy, never the movie's bytes.
TEST_F(DataErrorsTest, AClassBoundToBinaryDataStartsWithItsBytes) {
  uint8_t bytes[] = {'d', 'a', 't', 'a'};
  player::CharacterDefinition* binary = player::CharacterDefinition::create();
  binary->init(nullptr, 9, player::kBinaryDataCharacter, 87);
  binary->data = bytes;
  binary->dataLength = int32_t(sizeof bytes);
  run([&] {
    auto* movie = reinterpret_cast<player::ScriptPlayer*>(&movieStandIn);
    ClassClosure* byteArray = top->getClassById(abc::player::cls::ByteArray);
    top->addMovie(movie);
    top->newSymbolClassTable(movie)->bind(binary, byteArray);
    auto* bound = dynamic_cast<ByteArrayObject*>(top->constructWithSignature(byteArray));
    ASSERT_NE(bound, nullptr);
    ByteArrayFile& file = bound->file();
    ASSERT_EQ(file.length(), 4u);
    EXPECT_EQ(file.position, 0u);
    EXPECT_EQ(std::string(file.data(), file.data() + file.length()), "data");
    file.write("D", 1);
    EXPECT_EQ(bytes[0], 'd') << "the movie's bytes are never written";
    top->symbolClassTable(movie)->unbind(binary);
    EXPECT_EQ(dynamic_cast<ByteArrayObject*>(top->constructWithSignature(byteArray))->file().length(), 0u)
        << "an unbound class starts empty";
    top->removeMovie(movie);
  });
  player::CharacterDefinition::destroy(binary, nullptr);
}

}  // namespace
}  // namespace velmora
