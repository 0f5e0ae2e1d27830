// The classic display-property setter on a hand-built tree: a table of
// numbers and values with what each leaves in the object and the player
// ("_alpha" in 8.8 fixed point, "_x" of a text field by its corner,
// "_visible" NaN, "_highquality", "_focusrect", "_soundbuftime" behind the
// stage owner's permission), the classic matrix mode's scale within 1/4096
// and its rotation in both matrix forms, and hiding a clip that holds the
// focused text field.
#include <cmath>
#include <deque>
#include <functional>

#include "player/core/tests/PlayerFixture.h"
#include "player/display/ActionList.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"

namespace player::test {
namespace {

// Passed off as a RichEdit by add(). It has no editor members, so code that gets this pointer must
// not call into it; FieldHost answers the bounds question without reading its editor argument.
struct EditorStandIn : gc::GCTracedObject {};

class FieldHost : public ListTargetHost {
 public:
  // The rectangle lists the two x edges, then the two y edges, in twips: the text box starts 40
  // twips in from the object's origin on both axes. The "_x of a field" case gets its number from
  // here: 10 pixels are 200 twips, less 40 gives a tx of 160.
  void editorAutoSizeBounds(RichEdit*, SRECT* out) override { *out = {40, 400, 40, 400}; }
};

struct StageOwnerContext : TestContext {
  StageOwnerContext() : TestContext(false) {}
  bool canAccessStageOwner() const override { return allowed; }
  // Switched off in the middle of a test, so that one context shows both the granted and the
  // refused write.
  bool allowed = true;
};

constexpr MATRIX kIdentity{0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};

// Subclasses of the fixture's tests work through add(), which builds one node, and set(), which
// writes one property by its number; both run inside inCore.
class DisplayPropertiesTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    makePlayer();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    list->setPlayer(&host, gc);
    stage.kind = kStageCharacter;
    list->createRootObject(&stage);
    // At 20 twips to a pixel the 1280 twip stage is 64 pixels wide, the same number as the second
    // rectangle's side.
    list->computeStageMatrix({0, 1280, 0, 1280}, {0, 64, 0, 64}, 2, kShowAll);
  }
  void TearDown() override {
    // A test may have left the player pointing at a context on its own stack, which is gone by
    // now, so both context pointers are cleared before the rest is taken down. The list, the
    // default props and the base then go in the reverse of the order in SetUp.
    player->m_currentActionContext = nullptr;
    player->setCurrentContext(nullptr);
    list.reset();
    host.dropDefaultProps();
    PlayerTest::TearDown();
  }
  // Without a parent the object goes under the list's root. The matrix is set after the insertion,
  // so each object starts the test at the identity.
  SObject* add(int32_t kind, SObject* parent = nullptr) {
    SObject* object = nullptr;
    inCore([&] {
      // The object keeps a pointer to this definition. A deque leaves its elements in place when
      // it grows at the end, so earlier objects stay valid as more are added; a vector could move
      // them. Ids count from 1, since the size is read after the insertion.
      CharacterDefinition& c = characters.emplace_back();
      c.init(nullptr, uint16_t(characters.size()), kind, 0);
      c.bounds = c.edgeBounds = {0, 200, 0, 100};
      object = new (gc) SObject();
      object->setCharacter(&c);
      object->setFlags(kVisible);
      list->insertChildAt(parent ? parent : list->root(), object, 1000, false);
      object->setMatrixPlain(kIdentity);
      if (kind == kEditTextCharacter)
        object->setTextEditor(reinterpret_cast<RichEdit*>(new (gc) EditorStandIn()));
    });
    return object;
  }
  void set(SObject* object, int32_t property, double value) {
    inCore([&] { player->setDisplayProperty(object, property, value); });
  }
  // Only the context carries the mode; the matrix form depends on root.version, which the test
  // sets itself before it adds an object.
  void classicMatrixMode() {
    context = new (gc) ActionContext(nullptr);
    context->matrixDerivedProperties = 1;
    player->m_currentActionContext = context;
  }

  FieldHost host;
  std::unique_ptr<DisplayList> list = std::make_unique<DisplayList>(&host.raster);
  CharacterDefinition stage{};
  std::deque<CharacterDefinition> characters;
  ActionContext* context = nullptr;
};

TEST_F(DisplayPropertiesTest, PropertiesByNumber) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    int32_t kind;
    int32_t property;
    double value;
    std::function<void(SObject*)> before;
    std::function<void(SObject*)> check;
  };
  // The multiplier counts 256 as full, so 50 percent becomes 50 * 256 / 100 = 128.
  auto alpha = [](SObject* o) { return o->props().colorTransform.pairs[kAlphaChannel].multiplier; };
  const Case cases[] = {
      {"_alpha 50", kSpriteCharacter, 6, 50, nullptr, [&](SObject* o) { EXPECT_EQ(alpha(o), 128); }},
      {"_alpha NaN", kSpriteCharacter, 6, nan, nullptr, [&](SObject* o) { EXPECT_EQ(alpha(o), 0); }},
      {"_alpha 100", kSpriteCharacter, 6, 100, nullptr, [&](SObject* o) { EXPECT_EQ(alpha(o), 256); }},
      // The field's corner at (40, 40) twips lands at 10 pixels.
      {"_x of a field", kEditTextCharacter, 0, 10, nullptr,
       [](SObject* o) { EXPECT_EQ(o->matrix().tx, 160); }},
      {"_y", kSpriteCharacter, 1, -2.5, nullptr, [](SObject* o) { EXPECT_EQ(o->matrix().ty, -50); }},
      {"_x NaN", kSpriteCharacter, 0, nan,
       [](SObject* o) {
         // A new object already has a tx of 0, so it is moved to 100 first; otherwise a setter
         // that ignored NaN would pass as well.
         o->setMatrixPlain({0x10000, 0, 0, 0x10000, 100, 0, 0});
       },
       [](SObject* o) { EXPECT_EQ(o->matrix().tx, 0); }},
      {"_visible NaN shows", kSpriteCharacter, 7, nan, [](SObject* o) { o->clearFlags(kVisible); },
       [](SObject* o) { EXPECT_TRUE(o->hasFlag(kVisible) && o->hasFlag(kRedrawWhole)); }},
      {"_visible 0 hides", kSpriteCharacter, 7, 0, nullptr,
       [](SObject* o) { EXPECT_FALSE(o->hasFlag(kVisible)); }},
      {"_width NaN", kSpriteCharacter, 8, nan, nullptr,
       [](SObject* o) { EXPECT_FALSE(o->hasFlag(kNotTimelineControlled)); }},
      {"_xscale", kSpriteCharacter, 2, 50, nullptr,
       [](SObject* o) {
         // A scale that takes effect also takes the object away from the timeline, while the NaN
         // width and the name cases leave that flag clear.
         EXPECT_EQ(o->xScale(), 50);
         EXPECT_TRUE(o->hasFlag(kNotTimelineControlled));
       }},
      {"_name", kSpriteCharacter, 13, 5, nullptr,
       [](SObject* o) { EXPECT_FALSE(o->hasFlag(kNotTimelineControlled)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SObject* object = add(c.kind);
    // Cleared so that a flag found by the check comes from the property write and not from
    // building the object.
    object->clearFlags(kNotTimelineControlled);
    if (c.before) c.before(object);
    set(object, c.property, c.value);
    c.check(object);
  }
  set(nullptr, 6, 50);  // no object: nothing
}

TEST_F(DisplayPropertiesTest, PlayerWideProperties) {
  SObject* object = add(kSpriteCharacter);
  struct Quality {
    double value;
    int32_t quality;
    bool best;
  };
  // Starts as true so that the first pass shows an explicit quality turning the automatic mode
  // off.
  player->m_autoQuality = true;
  for (const Quality& q :
       {Quality{2, 1, true}, Quality{1, 1, false}, Quality{0, 0, false}, Quality{nan(""), 1, false}}) {
    set(object, 16, q.value);
    EXPECT_EQ(player->quality(), q.quality) << q.value;
    EXPECT_EQ(player->bestQuality(), q.best) << q.value;
    EXPECT_FALSE(player->autoQuality());
  }
  // One layout for each of the four writes, also for the step from 2 to 1, where quality() stays 1
  // and only bestQuality() changes.
  EXPECT_EQ(count("stageLayout 2"), 4);
  set(object, 17, 0);
  EXPECT_EQ(list->m_showFocusRect, 0);

  // Hides the fixture's member of the same name within this test.
  StageOwnerContext context;
  player->setCurrentContext(&context);
  set(object, 18, 12.7);
  // The fraction is cut off, not rounded: 12.7 gives 12.
  EXPECT_EQ(player->soundBufferTime(), 12);
  context.allowed = false;
  set(object, 18, 3);
  // The refused write asks for 3, a value other than the stored one, so that an unchanged 12
  // proves it had no effect.
  EXPECT_EQ(player->soundBufferTime(), 12);
}

TEST_F(DisplayPropertiesTest, ClassicMatrixModeScalesAndRotatesTheMatrix) {
  classicMatrixMode();
  struct Case {
    int32_t version;
    int32_t property;
    double value;
    double a, b, c, d;
  };
  const Case cases[] = {
      {7, 2, 100.001, 1, 0, 0, 1},  // within 1/4096: untouched
      {7, 2, 200, 2, 0, 0, 1},     {7, 3, 50, 1, 0, 0, 0.5},  {7, 10, 90, 0, 1, -1, 0},
      {10, 2, 200, 2, 0, 0, 1},    {10, 10, 90, 0, 1, -1, 0},
  };
  for (const Case& t : cases) {
    root.version = t.version;
    SObject* object = add(kSpriteCharacter);
    set(object, t.property, t.value);
    const MATRIX& m = object->matrix();
    // Version 7 keeps the fixed form and version 10 switches to floats, although add() gave both
    // the same fixed identity.
    EXPECT_EQ(matrixIsFloat(m), t.version >= 8) << t.property << " " << t.value;
    EXPECT_NEAR(matrixGetA(m), t.a, 1e-3) << t.property << " " << t.value;
    EXPECT_NEAR(matrixGetB(m), t.b, 1e-3) << t.property << " " << t.value;
    EXPECT_NEAR(matrixGetC(m), t.c, 1e-3) << t.property << " " << t.value;
    EXPECT_NEAR(matrixGetD(m), t.d, 1e-3) << t.property << " " << t.value;
    // Holds for the 100.001 row too: a scale too close to change the matrix still leaves the
    // object out of the timeline's control.
    EXPECT_TRUE(object->hasFlag(kNotTimelineControlled));
  }
  // Within 1/4096 the fixed matrix keeps every bit.
  root.version = 7;
  SObject* object = add(kSpriteCharacter);
  // Building the object may have marked it, so the mark is cleared to show that the write adds
  // none.
  object->clearFlags(kChanged);
  set(object, 2, 100.001);
  // The loop's tolerance of 1e-3 would miss a small drift. 100.001 percent is 1.00001, or about
  // 65536.66 in 16.16, so writing it could change the last bit; the exact comparison rules that
  // out.
  EXPECT_EQ(object->matrix().a, 0x10000);
  EXPECT_FALSE(object->hasFlag(kChanged));
}

TEST_F(DisplayPropertiesTest, HidingAClipThatHoldsTheFocusedFieldDropsTheTextFocus) {
  SObject* clip = add(kSpriteCharacter);
  // The field sits inside the clip and is never hidden itself, so the focus can go only if hiding
  // a parent also considers what it contains.
  SObject* field = add(kEditTextCharacter, clip);
  inCore([&] { list->setButtonFocus(field, false, DisplayList::kFocusByScript, false); });
  // Both must hold beforehand, or the null checks after hiding would prove nothing.
  ASSERT_EQ(list->textFocus(), field);
  ASSERT_EQ(list->focusObject(), field);
  set(clip, 7, 0);
  EXPECT_EQ(list->textFocus(), nullptr);
  EXPECT_EQ(list->focusObject(), nullptr);
  EXPECT_EQ(list->tabFocus(), nullptr);
}

}  // namespace
}  // namespace player::test
