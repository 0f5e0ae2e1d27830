// libFuzzer entry of a movie's definition tags (clang builds only): each
// input is a movie file. Its tags are read to the last frame, as the
// player reads them when it plays on (every definition handler: shapes,
// morph shapes, fonts and text, buttons, sounds, bitmaps, sprites), and
// then every character that draws is placed alone and drawn through the
// movie's own builders (the shape records, fill and line styles, glyph
// shapes of static text), and every button's records are read with their
// filter lists and condition actions, as placing a button reads them.
// A fresh heap and movie per input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/tests/FuzzerEntries.h"
#include "player/display/ButtonRecords.h"
#include "player/movie/tests/MovieDrawFixture.h"

namespace {

using namespace player;

// The characters drawn per input: drawing is the costly part.
constexpr int32_t kDrawnCharacters = 48;
constexpr int32_t kButtonRecords = 256;

struct DefinitionsFuzzRun : test::MovieDrawFixture {
  void TestBody() override {}
  using MovieDrawFixture::SetUp;
  using MovieDrawFixture::TearDown;

  void readButton(const CharacterDefinition& button) {
    ButtonRecordReader reader(button, movie->version >= 8);
    for (int32_t i = 0; i < kButtonRecords && reader.next(); ++i) {
    }
    int32_t conditions = 0;
    forEachButtonCondition(button, [&](uint16_t, int32_t) { ++conditions; });
  }

  void one(const uint8_t* data, size_t size) {
    load(std::vector<uint8_t>(data, data + size));
    if (!loaded()) return;
    movie->dispatchToFrame(1 << 20);
    int32_t drawn = 0;
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
      CharacterDefinition* character = movie->findCharacter(uint16_t(id));
      if (!character) continue;
      switch (character->kind) {
        case kButtonCharacter:
          readButton(*character);
          break;
        case kShapeCharacter:
        case kMorphShapeCharacter:
        case kStaticTextCharacter:
          if (drawn++ < kDrawnCharacters) {
            SObject* object = node(character, nullptr, 1);
            draw(object);
            object->freeRenderData();
          }
          break;
        default:
          break;
      }
    }
  }
};

}  // namespace

PLUMO_FUZZER_FRESH_ENTRY(DefinitionsFuzzRun)
