// A display object's CSM settings: made from its character's text-settings
// record on first use (through the host, or here when the host makes
// none), kept while the character stays and rebuilt when it changes.
#include <gtest/gtest.h>

#include "player/display/SObject.h"
#include "textfields/CSMSettings.h"
#include "textfields/tests/RichEditFakes.h"

namespace text::test {
namespace {

class CSMSettingsObjectTest : public FieldTest {};

TEST_F(CSMSettingsObjectTest, RebuiltWhenTheCharacterChanges) {
  FontMovie m(10, {moviewriter::defineFont2(1, squareFont({'A'}), 2),
                   moviewriter::defineFont2(2, squareFont({'B'}), 2)});
  static const uint8_t kRecord[] = {uint8_t(1 << 6 | 2 << 3), 0, 0, 0, 0, 0, 0, 0, 0};
  m.movie.tagData(1).textSettings = {kRecord, int32_t(sizeof kRecord)};
  auto* object = new (gc) player::SObject();
  object->setCharacter(m.font(1));
  CSMSettings* first = ensureCSMSettings(object);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->antiAliasType, 1);
  EXPECT_EQ(first->gridFitType, 2);
  EXPECT_EQ(first->owner, object);
  EXPECT_EQ(ensureCSMSettings(object), first);  // the same character: kept
  EXPECT_EQ(effectiveAntiAliasType(*first), 1);
  m.movie.antiAliasOverride = 0;
  EXPECT_EQ(effectiveAntiAliasType(*first), 0);  // the owner's movie forces normal

  object->setCharacter(m.font(2));
  CSMSettings* second = ensureCSMSettings(object);
  EXPECT_EQ(second->characterId, 2);
  EXPECT_EQ(second->antiAliasType, 0);  // no record for that character
  EXPECT_EQ(second->gridFitType, 7);
}

}  // namespace
}  // namespace text::test
