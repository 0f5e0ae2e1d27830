// The menu base's list over what a platform answers: a platform of up to
// four items shows add, contains, index of, by name (unnamed items match a
// null name) and remove; this platform's own menu stays empty after an add.
#include "player/window/Menu.h"

#include <gtest/gtest.h>

#include "gc/tests/GCFixture.h"
#include "player/core/PlatformMenus.h"

namespace player {
namespace {

class ListMenu final : public Menu {
 public:
  uint32_t numItems() override { return count; }
  MenuItem* itemAt(uint32_t index) override { return index < count ? items[index] : nullptr; }
  bool insertItemAt(MenuItem* item, uint32_t index) override {
    if (count == 4 || index > count) return false;
    for (uint32_t i = count; i > index; --i) items[i] = items[i - 1];
    items[index] = item;
    ++count;
    return true;
  }
  bool removeItemAt(uint32_t index) override {
    if (index >= count) return false;
    for (uint32_t i = index; i + 1 < count; ++i) items[i] = items[i + 1];
    --count;
    return true;
  }
  Menu* parentMenu() override { return nullptr; }
  MenuItem* items[4] = {};
  uint32_t count = 0;
};

class MenuTest : public gc::test::GCTest {
 protected:
  MenuTest() { mode = gc::kGCModeIncremental; }
};

TEST_F(MenuTest, TheListRunsOverThePlatformsAnswers) {
  PlayerMenus factory;
  MenuItem* a = factory.newMenuItem(gc, nullptr, false);
  MenuItem* b = factory.newMenuItem(gc, nullptr, true);
  auto* menu = new (gc) ListMenu();
  EXPECT_EQ(menu->itemByName(nullptr), nullptr);
  EXPECT_TRUE(menu->addItem(a));
  EXPECT_TRUE(menu->addItem(b));
  EXPECT_EQ(menu->indexOfItem(b), 1);
  EXPECT_TRUE(menu->containsItem(a));
  EXPECT_EQ(menu->itemByName(nullptr), a);  // the first unnamed one
  EXPECT_TRUE(menu->removeItem(a));
  EXPECT_FALSE(menu->removeItem(a));
  EXPECT_EQ(menu->indexOfItem(a), -1);
  EXPECT_EQ(menu->itemAt(0), b);
  EXPECT_TRUE(b->isSeparator());
  EXPECT_FALSE(a->isSeparator());
}

TEST_F(MenuTest, ThisPlatformsMenuStaysEmptyAndItsItemsAnswerFixedValues) {
  PlayerMenus factory;
  Menu* menu = factory.newMenu(gc);
  MenuItem* item = factory.newMenuItem(gc, nullptr, true);
  EXPECT_FALSE(menu->addItem(item));
  EXPECT_EQ(menu->numItems(), 0u);
  EXPECT_FALSE(menu->containsItem(item));
  EXPECT_EQ(menu->indexOfItem(item), -1);
  EXPECT_FALSE(menu->removeItem(item));
  EXPECT_EQ(menu->itemByName(nullptr), nullptr);
  item->setLabel(u"Open");
  EXPECT_TRUE(item->label().empty());
  EXPECT_TRUE(item->isSeparator());
  EXPECT_EQ(item->menu(), nullptr);
}

}  // namespace
}  // namespace player
