// The player's coordinate conversions and classic display properties on a
// hand-built tree of a display list: the walk that stops before the root,
// the device matrix on request, the round trip through an invertible chain,
// both bounds methods, the property table with its classic-context scale
// and rotation, and the generated names of unnamed objects; the setter by
// number ("_alpha" in 8.8 fixed point, "_x" of a text field by its corner,
// "_visible" NaN, the player-wide numbers, the classic matrix mode within
// 1/4096 in both matrix forms) and hiding a clip that holds the focused
// text field; the player's kept chain inverse against a fresh walk.
#include <cmath>
#include <deque>
#include <functional>

#include "player/core/tests/PlayerFixture.h"
#include "player/display/ActionList.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"

namespace player::test {
namespace {

// An empty collected object handed out as the editor. FieldHost ignores the editor pointer it is
// given, so nothing here reads it as a RichEdit.
struct EditorStandIn : gc::GCTracedObject {};

class FieldHost : public ListTargetHost {
 public:
  RichEdit* makeTextEditor(SObject*) override {
    return reinterpret_cast<RichEdit*>(new (gcOfHost) EditorStandIn());
  }
  void editorAutoSizeBounds(RichEdit*, SRECT* out) override { *out = fieldBounds; }
  // Has to be set before the first text editor is made, since makeTextEditor allocates from it;
  // SetUp does so.
  gc::GC* gcOfHost = nullptr;
  // The order is xmin, xmax, ymin, ymax: the corner is at (40, 60) and the width is 360 twips, or
  // 18 pixels at 20 twips each.
  SRECT fieldBounds{40, 400, 60, 600};
};

class DisplayCoordinatesTest : public PlayerTest {
 protected:
  // The order matters: the host gets the collector and its default properties before the list is
  // attached to it, and the stage character has its kind before the root object is created from
  // it.
  void SetUp() override {
    PlayerTest::SetUp();
    makePlayer();
    gc->setOwner(&host);
    host.gcOfHost = gc;
    host.makeDefaultProps(gc);
    list->setPlayer(&host, gc);
    stage.kind = kStageCharacter;
    list->createRootObject(&stage);
    // The stage frame of 1280 twips is 64 pixels a side and goes into a box of 64, so device units
    // are much coarser than twips.
    list->computeStageMatrix({0, 1280, 0, 1280}, {0, 64, 0, 64}, 2, kShowAll);
  }
  // The list is released here and not left to the member's destructor, which would run only after
  // PlayerTest::TearDown. It goes before the host's default properties are dropped, and the
  // context and security pointers are cleared first.
  void TearDown() override {
    player->m_state.actionContext = nullptr;
    player->setCurrentContext(nullptr);
    list.reset();
    host.dropDefaultProps();
    PlayerTest::TearDown();
  }
  // Places a visible object with its own character of 200 x 100 twips, under the given parent or
  // under the root when there is none. Ids count up from 1 because the size is read after the new
  // character is added. The matrix is set once the object is in the tree.
  SObject* add(int32_t kind, const MATRIX& m, SObject* parent = nullptr) {
    CharacterDefinition& c = characters.emplace_back();
    c.init(nullptr, uint16_t(characters.size()), kind, 0);
    c.bounds = c.edgeBounds = {0, 200, 0, 100};
    auto* object = new (gc) SObject();
    object->setCharacter(&c);
    object->setFlags(kVisible);
    list->insertChildAt(parent ? parent : list->root(), object, 1000, false);
    object->setMatrixPlain(m);
    return object;
  }
  void set(SObject* object, int32_t property, double value) {
    inCore([&] { player->displayProperties().setDisplayProperty(object, property, value); });
  }
  // Classic scale and rotation reads from the matrix.
  void classicContext() {
    context = new (gc) ActionContext(nullptr);
    context->matrixDerivedProperties = 1;
    player->m_state.actionContext = context;
  }

  FieldHost host;
  std::unique_ptr<DisplayList> list = std::make_unique<DisplayList>(&host.raster);
  CharacterDefinition stage{};
  // A deque, because each object is given a pointer to its character and adding at the end of a
  // deque leaves earlier elements where they are. A vector could move them.
  std::deque<CharacterDefinition> characters;
  ActionContext* context = nullptr;
};

// Matrix entries are 16.16 fixed point, so 0x10000 is 1.0; the offsets are in twips.
const MATRIX kIdentity{0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};

// Objects placed without a name get the player's next generated name,
// flagged; the counter goes on from one object to the next.
TEST_F(DisplayCoordinatesTest, UnnamedObjectsGetGeneratedNames) {
  SObject* first = add(kSpriteCharacter, kIdentity);
  SObject* second = add(kSpriteCharacter, kIdentity);
  player->assignInstanceName(first);
  player->assignInstanceName(second);
  EXPECT_EQ(first->name(), player->makeNameAtom("instance1"));
  EXPECT_EQ(second->name(), player->makeNameAtom("instance2"));
  EXPECT_TRUE(first->hasFlag(kAutomaticName));
  EXPECT_TRUE(second->hasFlag(kAutomaticName));
}

TEST_F(DisplayCoordinatesTest, TheWalkStopsBeforeTheRootAndAddsTheDeviceMatrixOnRequest) {
  // The root's own matrix is never applied.
  list->root()->setMatrixPlain({0x20000, 0, 0, 0x20000, 999, 999, kFixedForm});
  SObject* object = add(kShapeCharacter, {0x10000, 0, 0, 0x20000, 100, 40, kFixedForm});
  SPOINT p{10, 10};
  // x is 10 + 100 = 110 and y is 10 * 2 + 40 = 60. Had the root's doubled matrix been applied as
  // well, both would be far off.
  player->displayProperties().localToGlobal(object, &p, false);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 60);

  // The expected point goes through one combined matrix, the object's own first and the device's
  // second, so it is rounded once. Swapping the two would apply the object's offset in device
  // units.
  MATRIX device, both;
  list->getDeviceMatrix(&device);
  MATRIX own = object->matrix();
  matrixConcat(&own, &device, &both);
  SPOINT want, q{10, 10};
  matrixTransformPoint(both, {10, 10}, &want);
  player->displayProperties().localToGlobal(object, &q, true);
  EXPECT_EQ(q.x, want.x);
  EXPECT_EQ(q.y, want.y);

  // The root itself maps nothing.
  SPOINT r{7, 9};
  player->displayProperties().localToGlobal(list->root(), &r, false);
  EXPECT_EQ(r.x, 7);
  EXPECT_EQ(r.y, 9);
}

TEST_F(DisplayCoordinatesTest, GlobalToLocalUndoesLocalToGlobal) {
  // Both matrices scale and skew but can be inverted, so the round trip has an exact answer apart
  // from rounding.
  SObject* outer = add(kSpriteCharacter, {0xE000, 0x4000, -0x3000, 0x11000, 300, -120, kFixedForm});
  SObject* inner = add(kShapeCharacter, {0x18000, -0x2000, 0x1000, 0x9000, -55, 210, kFixedForm}, outer);
  for (bool device : {false, true}) {
    for (SPOINT start : {SPOINT{0, 0}, SPOINT{1234, -567}, SPOINT{-20000, 9000}}) {
      SPOINT p = start;
      player->displayProperties().localToGlobal(inner, &p, device);
      player->displayProperties().globalToLocal(inner, &p, device);
      // Without the device matrix the way there and back may lose 2 twips. With it the point is
      // rounded in the coarser device units, and going back magnifies that error, hence 30.
      EXPECT_NEAR(p.x, start.x, device ? 30 : 2) << device;
      EXPECT_NEAR(p.y, start.y, device ? 30 : 2) << device;
    }
  }
  // A singular chain leaves the point alone.
  inner->setMatrixPlain({0, 0, 0, 0, 5, 5, kFixedForm});
  // A matrix of zeros has no inverse, so the input must come back unchanged instead of being
  // divided by a zero determinant.
  SPOINT p{321, 123};
  player->displayProperties().globalToLocal(inner, &p, false);
  EXPECT_EQ(p.x, 321);
  EXPECT_EQ(p.y, 123);
}

// The player's conversion keeps the inverse of the chain it walked last;
// after each change on the way it must still answer as a fresh walk.
TEST_F(DisplayCoordinatesTest, GlobalToLocalAnswersAsAFreshWalkAfterEveryChange) {
  SObject* outer = add(kSpriteCharacter, {0xE000, 0x4000, -0x3000, 0x11000, 300, -120, kFixedForm});
  SObject* inner = add(kShapeCharacter, {0x18000, -0x2000, 0x1000, 0x9000, -55, 210, kFixedForm}, outer);
  // Twin has the matrix and the parent of inner, and beside has the matrix outer starts with.
  // Answers for them can therefore agree with a kept inverse by value while the objects on the way
  // differ.
  SObject* twin = add(kShapeCharacter, inner->matrix(), outer);
  SObject* beside = add(kSpriteCharacter, outer->matrix());
  SObject* target = inner;
  const MATRIX shifted{0x10000, 0, 0, 0x10000, 17, -9, kFixedForm};
  const MATRIX squeezed{0x8000, 0, 0, 0x30000, 44, 5, kFixedForm};
  const MATRIX singular{0, 0, 0, 0, 5, 5, kFixedForm};
  const SRECT stageFrame{0, 1280, 0, 1280}, stageBox{0, 96, 0, 48};
  // The steps build on each other: every change stays in place for the later ones, and from the
  // third on the target is twin. After the move under beside the chain no longer passes the
  // squeezed outer, and after the next move it is one object shorter.
  const struct Step {
    const char* name;
    std::function<void()> change;
  } steps[] = {
      {"first walk", [] {}},
      {"same chain again", [] {}},
      {"another object with equal matrices", [&] { target = twin; }},
      {"the target's matrix", [&] { twin->setMatrixPlain(shifted); }},
      {"an ancestor's matrix", [&] { outer->setMatrixPlain(squeezed); }},
      {"the same matrix in float form", [&] { outer->convertMatrixForm(true); }},
      {"moved under another parent", [&] { list->insertChildAt(beside, twin, 1000, false); }},
      {"the parent removed from the way", [&] { list->insertChildAt(list->root(), twin, 1000, false); }},
      {"the stage's matrix", [&] { list->computeStageMatrix(stageFrame, stageBox, 2, kShowAll); }},
      {"a singular matrix", [&] { twin->setMatrixPlain(singular); }},
  };
  // Each step begins with the device choice the one before ended with, so
  // the kept chain has the changed chain's length and only the change
  // itself can tell them apart.
  bool device = true;
  for (const Step& step : steps) {
    step.change();
    for (int pass = 0; pass < 2; ++pass) {
      // The first pass reuses the device choice of the previous step and the second flips it. The
      // first step runs true then false, the next false then true, so each step covers both.
      if (pass) device = !device;
      for (SPOINT start : {SPOINT{0, 0}, SPOINT{1234, -567}, SPOINT{-20000, 9000}}) {
        SPOINT cached = start, fresh = start;
        player->displayProperties().globalToLocal(target, &cached, device);
        // The free function walks the chain anew and is the reference. Equality is exact because a
        // kept inverse may save work but must not change the rounding.
        globalToLocal(&player->displayProperties(), target, &fresh, device);
        EXPECT_EQ(cached.x, fresh.x) << step.name << " " << device;
        EXPECT_EQ(cached.y, fresh.y) << step.name << " " << device;
      }
    }
  }
}

TEST_F(DisplayCoordinatesTest, BothBoundsMethodsGiveTheStageBounds) {
  SObject* outer = add(kSpriteCharacter, {0x10000, 0, 0, 0x10000, 400, 200, kFixedForm});
  SObject* inner = add(kShapeCharacter, {0x20000, 0, 0, 0x10000, 20, 40, kFixedForm}, outer);
  // The two settings select the two bounds methods, which must agree.
  for (int32_t code : {667, 668}) {
    player->displayProperties().setApiVersionSetting(code);
    SRECT r;
    player->displayProperties().localRectToGlobal(inner, &r, false);
    // In x, 0 to 200 doubled and moved by 20 is 20 to 420, and outer's 400 makes it 420 to 820. In
    // y, 0 to 100 plus 40 and 200 is 240 to 340. The tolerance of 20 twips is one pixel.
    EXPECT_NEAR(r.xmin, 420, 20) << code;
    EXPECT_NEAR(r.xmax, 820, 20) << code;
    EXPECT_NEAR(r.ymin, 240, 20) << code;
    EXPECT_NEAR(r.ymax, 340, 20) << code;
  }
  EXPECT_EQ(inner->matrix().tx, 20) << "the older method puts the matrix back";
}

TEST_F(DisplayCoordinatesTest, DisplayPropertyTable) {
  SObject* object = add(kShapeCharacter, {0x8000, 0, 0, 0x10000, 100, 200, kFixedForm});
  // Positions are reported in pixels: the offsets of 100 and 200 twips read as 5 and 10. Numbers
  // outside the table, such as 26, 30 and -1, give 1 for an object, while without an object each
  // of the listed numbers gives 0.
  const struct {
    int32_t index;
    double value;
  } plain[] = {{0, 5.0},  {1, 10.0}, {4, 1.0},  {5, 1.0},  {7, 1.0},  {11, 1.0}, {19, 1.0},
               {22, 0.0}, {23, 0.0}, {25, 0.0}, {26, 1.0}, {30, 1.0}, {-1, 1.0}};
  for (const auto& c : plain) {
    EXPECT_EQ(player->displayProperties().getDisplayProperty(object, c.index), c.value) << c.index;
    EXPECT_EQ(player->displayProperties().getDisplayProperty(nullptr, c.index), 0.0) << c.index;
  }
  EXPECT_EQ(player->displayProperties().getDisplayProperty(object, 6), 100.0);
  // mouseX and mouseY: the pointer's last stage point (twips) in the
  // object's own space, in pixels.
  player->m_lastMousePos = {300, 500};
  // The object's matrix is undone first: (300 - 100) / 0.5 is 400 twips, or 20 pixels, and (500 -
  // 200) / 1 is 300 twips, or 15 pixels.
  EXPECT_EQ(player->displayProperties().getDisplayProperty(object, 20), 20.0);
  EXPECT_EQ(player->displayProperties().getDisplayProperty(object, 21), 15.0);
  player->m_lastMousePos = {0, 0};
  object->clearFlags(kVisible);
  EXPECT_EQ(player->displayProperties().getDisplayProperty(object, 7), 0.0);

  const struct {
    double cached;
    double reported;
  } rotations[] = {{540, 180}, {-190, 170}, {190, -170}, {45, 45}, {-180, -180}};
  for (const auto& r : rotations) {
    object->setScaleRotationSize(kRotationProperty, r.cached);
    EXPECT_EQ(player->displayProperties().getDisplayProperty(object, 10), r.reported) << r.cached;
  }
  object->setScaleRotationSize(kXScaleProperty, 37.5);
  EXPECT_EQ(player->displayProperties().getDisplayProperty(object, 2), 37.5)
      << "the cached scale without a classic context";

  // The cached values rebuilt the matrix; a classic context reads it.
  object->setMatrixPlain({0x8000, 0, 0, 0x10000, 100, 200, kFixedForm});
  inHeap([&] { classicContext(); });
  // The cached scale of 37.5 and the last cached rotation of -180 are ignored now; the entry
  // 0x8000 is 0.5 and reads as 50 percent.
  EXPECT_EQ(player->displayProperties().getDisplayProperty(object, 2), 50.0);
  EXPECT_EQ(player->displayProperties().getDisplayProperty(object, 3), 100.0);
  EXPECT_EQ(player->displayProperties().getDisplayProperty(object, 10), 0.0);
  // With a = 0, b = 1, c = -1 and d = 0 the x axis points along y, a quarter turn.
  object->setMatrixPlain({0, 0x10000, -0x10000, 0, 0, 0, kFixedForm});
  EXPECT_NEAR(player->displayProperties().getDisplayProperty(object, 10), 90.0, 0.01);
  // A huge column is capped, never overflowing the product.
  for (int32_t b : {0, 0x7FFFFFFF}) {
    object->setMatrixPlain({0x7FFFFFFF, b, 0, 0x10000, 0, 0, kFixedForm});
    // 21474836 is 0x7FFFFFFF / 100 without the remainder, the largest length whose product with
    // 100 still fits a signed 32-bit number. With both entries at the maximum the column is longer
    // still, yet the answer is the same.
    EXPECT_EQ(player->displayProperties().getDisplayProperty(object, 2), 21474836.0 * 100.0 / 65536.0) << b;
  }
}

TEST_F(DisplayCoordinatesTest, TextFieldPositionIsItsBoundsCorner) {
  SObject* field = add(kEditTextCharacter, {0x10000, 0, 0, 0x10000, 100, 200, kFixedForm});
  // The host's field bounds count only once an editor exists, which is made here through
  // FieldHost.
  inHeap([&] { field->createTextEditor(); });
  // The corner plus the offset gives 40 + 100 = 140 twips, or 7 pixels, and 60 + 200 = 260 twips,
  // or 13. The offset alone would read as 5 and 10.
  EXPECT_EQ(player->displayProperties().getDisplayProperty(field, 0), 7.0);
  EXPECT_EQ(player->displayProperties().getDisplayProperty(field, 1), 13.0);
  EXPECT_EQ(player->displayProperties().getDisplayProperty(field, 8), 18.0);
}

// --- the setter ---

TEST_F(DisplayCoordinatesTest, PropertiesByNumber) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    int32_t kind;
    int32_t property;
    double value;
    std::function<void(SObject*)> before;
    std::function<void(SObject*)> check;
  };
  // The multiplier is in 8.8 fixed point, where 256 is 1.0, so 50 percent is 128. NaN ends up as
  // 0, fully transparent, and is not ignored.
  auto alpha = [](SObject* o) { return o->props().colorTransform.pairs[kAlphaChannel].multiplier; };
  const Case cases[] = {
      {"_alpha 50", kSpriteCharacter, 6, 50, nullptr, [&](SObject* o) { EXPECT_EQ(alpha(o), 128); }},
      {"_alpha NaN", kSpriteCharacter, 6, nan, nullptr, [&](SObject* o) { EXPECT_EQ(alpha(o), 0); }},
      {"_alpha 100", kSpriteCharacter, 6, 100, nullptr, [&](SObject* o) { EXPECT_EQ(alpha(o), 256); }},
      // The field's corner at (40, 60) twips lands at 10 pixels.
      {"_x of a field", kEditTextCharacter, 0, 10, nullptr,
       [](SObject* o) { EXPECT_EQ(o->matrix().tx, 160); }},
      {"_y", kSpriteCharacter, 1, -2.5, nullptr, [](SObject* o) { EXPECT_EQ(o->matrix().ty, -50); }},
      {"_x NaN", kSpriteCharacter, 0, nan,
       [](SObject* o) {
         // Starting from an offset of 100 tells a NaN that is written as 0 from one that is
         // ignored.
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
         EXPECT_EQ(o->xScale(), 50);
         EXPECT_TRUE(o->hasFlag(kNotTimelineControlled));
       }},
      {"_name", kSpriteCharacter, 13, 5, nullptr,
       [](SObject* o) { EXPECT_FALSE(o->hasFlag(kNotTimelineControlled)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SObject* object = add(c.kind, kIdentity);
    if (c.kind == kEditTextCharacter) inHeap([&] { object->createTextEditor(); });
    // Cleared last, after the object is placed and its editor made, so that a set flag in the
    // checks can only come from the setter. The flag thus shows whether a value was taken: _xscale
    // sets it, while _width with NaN and _name leave it clear.
    object->clearFlags(kNotTimelineControlled);
    if (c.before) c.before(object);
    set(object, c.property, c.value);
    c.check(object);
  }
  set(nullptr, 6, 50);  // no object: nothing
}

TEST_F(DisplayCoordinatesTest, PlayerWideProperties) {
  SObject* object = add(kSpriteCharacter, kIdentity);
  struct Quality {
    double value;
    int32_t quality;
    bool best;
  };
  // Setting the quality by hand must end the automatic choice, so that is switched on beforehand;
  // the first value has to clear it and the others must not bring it back.
  player->m_autoQuality = true;
  // 2 is the same quality number as 1 with the best flag added, and NaN is treated like 1.
  for (const Quality& q :
       {Quality{2, 1, true}, Quality{1, 1, false}, Quality{0, 0, false}, Quality{nan(""), 1, false}}) {
    set(object, 16, q.value);
    EXPECT_EQ(player->clock().quality(), q.quality) << q.value;
    EXPECT_EQ(player->clock().bestQuality(), q.best) << q.value;
    EXPECT_FALSE(player->clock().autoQuality());
  }
  // One layout for each of the four values, so even a repeated quality number lays the stage out
  // again.
  EXPECT_EQ(count("stageLayout 2"), 4);
  set(object, 17, 0);
  EXPECT_EQ(list->m_showFocusRect, 0);

  // Code of a context that may or may not reach the stage owner's content.
  SecurityContext* owner = security().remote(1);
  root.scriptContext = owner;
  player->setCurrentContext(security().make("http://host1.example.com/other.swf"));
  set(object, 18, 12.7);
  // The fraction is dropped, not rounded: 12.7 becomes 12.
  EXPECT_EQ(player->displayProperties().soundBufferTime(), 12);
  // The override makes the owner refuse this caller, so the 3 is dropped without notice and the 12
  // stays.
  owner->setAccessOverride(2);
  set(object, 18, 3);
  EXPECT_EQ(player->displayProperties().soundBufferTime(), 12);
  // The override is taken back before the caller changes, so the next refusal can only come from
  // the differing host.
  owner->setAccessOverride(0);
  player->setCurrentContext(security().remote(2));
  set(object, 18, 3);
  EXPECT_EQ(player->displayProperties().soundBufferTime(), 12)
      << "another host's content does not reach the stage owner";
}

TEST_F(DisplayCoordinatesTest, ClassicMatrixModeScalesAndRotatesTheMatrix) {
  classicContext();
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
    SObject* object = add(kSpriteCharacter, kIdentity);
    set(object, t.property, t.value);
    const MATRIX& m = object->matrix();
    // The setter leaves a fixed-point matrix for version 7 and a float one for version 10. The
    // matrixGet calls read either form, so both are compared with the same numbers, for example a
    // quarter turn as 0, 1, -1, 0.
    EXPECT_EQ(matrixIsFloat(m), t.version >= 8) << t.property << " " << t.value;
    EXPECT_NEAR(matrixGetA(m), t.a, 1e-3) << t.property << " " << t.value;
    EXPECT_NEAR(matrixGetB(m), t.b, 1e-3) << t.property << " " << t.value;
    EXPECT_NEAR(matrixGetC(m), t.c, 1e-3) << t.property << " " << t.value;
    EXPECT_NEAR(matrixGetD(m), t.d, 1e-3) << t.property << " " << t.value;
    EXPECT_TRUE(object->hasFlag(kNotTimelineControlled));
  }
  // Within 1/4096 the fixed matrix keeps every bit.
  root.version = 7;
  // The tolerance of 1e-3 above could not tell 1.00001 from 1, so this case compares the raw bits.
  // 100.001 percent differs from the present scale by 0.00001, well under 1/4096 = 0.000244, and
  // must leave the matrix untouched.
  SObject* object = add(kSpriteCharacter, kIdentity);
  // Cleared after placing the object, so that the flag would show any write by the setter, even
  // one of equal values.
  object->clearFlags(kChanged);
  set(object, 2, 100.001);
  EXPECT_EQ(object->matrix().a, 0x10000);
  EXPECT_FALSE(object->hasFlag(kChanged));
}

TEST_F(DisplayCoordinatesTest, HidingAClipThatHoldsTheFocusedFieldDropsTheTextFocus) {
  SObject* clip = add(kSpriteCharacter, kIdentity);
  SObject* field = add(kEditTextCharacter, kIdentity, clip);
  inHeap([&] { field->createTextEditor(); });
  inCore([&] { list->setButtonFocus(field, false, DisplayList::kFocusByScript, false); });
  // Both kinds of focus must really be on the field first, or the null checks at the end would
  // pass without anything having been dropped.
  ASSERT_EQ(list->textFocus(), field);
  ASSERT_EQ(list->focusObject(), field);
  set(clip, 7, 0);
  // The property was set on the clip and not on the field, so the focus has to be searched for
  // among what the clip holds. Text, object and tab focus are all dropped together, leaving none
  // on a field that can no longer be seen.
  EXPECT_EQ(list->textFocus(), nullptr);
  EXPECT_EQ(list->focusObject(), nullptr);
  EXPECT_EQ(list->tabFocus(), nullptr);
}

}  // namespace
}  // namespace player::test
