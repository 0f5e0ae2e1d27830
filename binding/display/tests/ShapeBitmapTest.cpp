// Shape, MorphShape, Bitmap and the shader objects on a player core over
// the test display list: the script-shape character the Shapes of a movie
// share, their lazy Graphics, the classes scripts may not construct, the
// Bitmap's node over a BitmapData's pixels with its smoothing and snapping,
// and the precision hint.
#include <gtest/gtest.h>

#include <string>

#include "binding/core/SymbolClassTable.h"
#include "binding/display/BitmapClasses.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/display/GraphicsClasses.h"
#include "binding/display/ShaderClasses.h"
#include "binding/display/ShapeClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "binding/display/tests/MemoryRasterPlayer.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/GraphicsCommandList.h"
#include "player/movie/BitmapTags.h"

namespace velmora::test {
namespace {

// Builds display objects without their script constructors, so a test runs the native half itself
// where it needs one. bitmapData() relies on the raster player that SetUp hands to the BitmapData
// class.
class ShapeBitmapTest : public DisplayTest {
 protected:
  // A new instance of the class through its construct operation (the
  // script constructor's native half is left to the test).
  template <class T>
  T* construct(uint32_t classId) {
    // Zero arguments still need slot 0 for the receiver, which is null here.
    Atom receiver[1] = {kNullObjectAtom};
    const Atom made = top->getClassById(classId)->construct(0, receiver);
    // The dynamic_cast turns an object of an unexpected class into null, where a static_cast would
    // hand the test a wrongly typed pointer.
    return pin(dynamic_cast<T*>(static_cast<ScriptObject*>(atomPtr(made))));
  }
  // Runs the native constructor by hand with "auto" snapping and smoothing off. Without data the
  // Bitmap still has its node.
  BitmapObject* bitmap(BitmapDataObject* data = nullptr) {
    auto* b = construct<BitmapObject>(p::cls::Bitmap);
    b->ctor(data, str("auto"), false);
    return b;
  }
  BitmapDataObject* bitmapData(int32_t width, int32_t height) {
    auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
    auto* b =
        pin(static_cast<BitmapDataObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    // The object has no pixels of its own until this call, so it must come before any use of the
    // data.
    b->constructPixels(width, height, true, 0xFF000000u);
    return b;
  }
  void SetUp() override {
    DisplayTest::SetUp();
    // Follows the base SetUp, which readies the toplevel this line needs, and precedes every
    // bitmapData() call of a test.
    static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData))->setRasterPlayer(&raster);
  }

  MemoryRasterPlayer raster;
};

TEST_F(ShapeBitmapTest, ScriptShapesShareTheScriptShapeCharacter) {
  inCore([&] {
    // inCore runs its body with no code running, so this guard supplies the context whose movie
    // provides the script-shape character. It must stay in scope while the shapes are made.
    auto code = runAs(ownContext);
    ShapeObject *first = nullptr, *second = nullptr;
    // error() gives an empty string when nothing was thrown, so this confirms that both
    // constructions finished before the pointers are used.
    ASSERT_EQ(error([&] {
                first = construct<ShapeObject>(p::cls::Shape);
                second = construct<ShapeObject>(p::cls::Shape);
              }),
              "");
    ASSERT_NE(first->coreObject(), nullptr);
    ASSERT_NE(second->coreObject(), nullptr);
    // Each shape has its own node, but both nodes point to one character: drawings must therefore
    // be kept on the node, as the end of this test checks.
    EXPECT_NE(first->coreObject(), second->coreObject());
    player::CharacterDefinition* character = first->coreObject()->character();
    EXPECT_EQ(character, second->coreObject()->character());
    EXPECT_EQ(character->id, 65528);
    EXPECT_EQ(character->kind, player::kShapeCharacter);
    EXPECT_EQ(character->dataLength, 16);
    EXPECT_EQ(first->coreObject()->getScriptObject(), first);

    auto* g = static_cast<GraphicsObject*>(first->graphics());
    EXPECT_EQ(first->graphics(), g) << "made once";
    EXPECT_NE(second->graphics(), g);
    EXPECT_EQ(g->displayObject(), first->coreObject());
    g->drawRect(0, 0, 1, 1);
    // The one rectangle leaves five commands in the list of the first node.
    EXPECT_EQ(first->coreObject()->props().graphics->count(), 5);
    // The second shape already has its Graphics object by now, so making one does not create the
    // command list.
    EXPECT_EQ(second->coreObject()->props().graphics, nullptr) << "each draws into its own node";
  });
}

// A shape whose movie has no script-shape character stays without a node;
// its Graphics is still made, linked to no node, and draws nothing.
TEST_F(ShapeBitmapTest, AShapeWithoutTheScriptCharacterHasAGraphicsOfNoNode) {
  inCore([&] {
    auto code = runAs(ownContext);
    // Set before the construction, because the node is made while the object is constructed.
    seams().refuseScriptCharacters = true;
    ShapeObject* shape = nullptr;
    ASSERT_EQ(error([&] { shape = construct<ShapeObject>(p::cls::Shape); }), "");
    EXPECT_EQ(shape->coreObject(), nullptr);
    auto* g = static_cast<GraphicsObject*>(shape->graphics());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(shape->graphics(), g);
    EXPECT_EQ(g->displayObject(), nullptr);
    EXPECT_EQ(error([&] { g->drawRect(0, 0, 1, 1); }), "");
    // Put back so that shapes made after this point would get their character again.
    seams().refuseScriptCharacters = false;
  });
}

TEST_F(ShapeBitmapTest, MorphShapesAndStaticTextAreTheTimelinesOnly) {
  run([&] {
    // With no node waiting for a script object, construction is refused; the second half of the
    // test supplies one and the MorphShape call succeeds.
    for (uint32_t id : {p::cls::MorphShape, p::cls::StaticText}) {
      Atom receiver[1] = {kNullObjectAtom};
      // The first 18 characters are exactly the error's class and number, which leaves the message
      // text out of the comparison.
      EXPECT_EQ(error([&] { top->getClassById(id)->construct(0, receiver); }).substr(0, 18),
                "ArgumentError 2012")
          << id;
    }
    // The next construction takes this node as its own, and that is what tells an object placed by
    // the timeline from one a script tries to make.
    core->setNodeAwaitingScriptObject(node(player::kMorphShapeCharacter));
    auto* morph = construct<MorphShapeObject>(p::cls::MorphShape);
    ASSERT_NE(morph, nullptr);
    EXPECT_NE(morph->coreObject(), nullptr) << "a placed morph shape gets its script object";
  });
}

TEST_F(ShapeBitmapTest, BitmapsShowTheirBitmapDataWithSmoothingAndSnapping) {
  run([&] {
    BitmapObject* b = bitmap();
    ASSERT_NE(b->coreObject(), nullptr) << "a node even without pixels";
    EXPECT_EQ(b->coreObject()->kind(), player::kBitmapObjectCharacter);
    EXPECT_EQ(b->bitmapData(), nullptr);
    EXPECT_FALSE(b->smoothing());
    EXPECT_EQ(text(b->pixelSnapping()), "auto");

    b->setBitmapData(bitmapData(10, 20));
    const player::SRECT& bounds = b->coreObject()->character()->bounds;
    // Bounds are in twips, 20 to a pixel: 10 pixels wide gives 200, and 20 high gives 400.
    EXPECT_EQ(bounds.xmax, 200);
    EXPECT_EQ(bounds.ymax, 400);
    // Switched on first, so that the reset by the next setBitmapData can be seen.
    b->setSmoothing(true);
    EXPECT_TRUE(b->smoothing());
    b->setBitmapData(bitmapData(3, 3));
    EXPECT_FALSE(b->smoothing()) << "new pixels: smoothing off";

    player::SObject* n = b->coreObject();
    // The setters above may have left the flag set, so it is cleared to make the next check speak
    // for setPixelSnapping alone.
    n->clearFlags(player::kChanged);
    b->setPixelSnapping(str("auto"));
    EXPECT_FALSE(n->hasFlag(player::kChanged)) << "the same value invalidates nothing";
    b->setPixelSnapping(str("never"));
    EXPECT_TRUE(n->hasFlag(player::kChanged));
    EXPECT_EQ(text(b->pixelSnapping()), "never");
    // Null is a TypeError and an unknown name an ArgumentError. "Always" is refused for its
    // capital, and neither attempt changes the "never" set before.
    EXPECT_EQ(error([&] { b->setPixelSnapping(nullptr); }), "TypeError 2007: 2007:pixelSnapping||");
    EXPECT_EQ(error([&] { b->setPixelSnapping(str("Always")); }), "ArgumentError 2008: 2008:pixelSnapping||");
    EXPECT_EQ(text(b->pixelSnapping()), "never");
  });
}

TEST_F(ShapeBitmapTest, BitmapsSharingPixelsAreBothInvalidatedByAChange) {
  run([&] {
    BitmapDataObject* shared = bitmapData(4, 4);
    BitmapObject* one = bitmap(shared);
    BitmapObject* two = bitmap(shared);
    EXPECT_EQ(one->bitmapData(), shared);
    // Attaching the data may itself raise the flag, so both start cleared and only setPixel can
    // set it.
    for (BitmapObject* b : {one, two}) b->coreObject()->clearFlags(player::kBitmapPixelsChanged);
    shared->setPixel(1, 1, 0xFF0000);
    EXPECT_TRUE(one->coreObject()->hasFlag(player::kBitmapPixelsChanged));
    EXPECT_TRUE(two->coreObject()->hasFlag(player::kBitmapPixelsChanged));
    // Detaching ends this Bitmap's link to the pixels. The flag is cleared after that step, not
    // before, so a flag raised by the detaching cannot be taken for one raised by setPixel.
    two->setBitmapData(nullptr);
    two->coreObject()->clearFlags(player::kBitmapPixelsChanged);
    shared->setPixel(2, 2, 0xFF0000);
    EXPECT_FALSE(two->coreObject()->hasFlag(player::kBitmapPixelsChanged)) << "no longer a user";
  });
}

// A Bitmap the timeline placed over a library bitmap gets a BitmapData
// sharing its pixels; a class linked to a symbol of another kind is refused.
TEST_F(ShapeBitmapTest, LibraryBitmapsGiveTheirPixels) {
  // Made by the test and not by a movie, so the test must destroy it, after everything that refers
  // to its pixels has let go.
  player::CharacterDefinition* library = player::CharacterDefinition::create();
  library->init(nullptr, 7, player::kBitmapCharacter, 0);
  auto* holder = new player::BitmapCharacterPart();
  ASSERT_TRUE(holder->core.allocateBits(render::kBitmap32Bit, 4, 3, nullptr, false, true));
  library->kindData.bitmap.bitmap = holder;
  run([&] {
    player::SObject* placed = node(player::kBitmapObjectCharacter);
    // The placed node has a character of its own that only refers to the library bitmap;
    // bitmapData() finds the pixels through this reference.
    placed->character()->kindData.bitmapSource = new player::BitmapReferencePart(library);
    core->setNodeAwaitingScriptObject(placed);
    auto* b = construct<BitmapObject>(p::cls::Bitmap);
    // The Bitmap takes over the waiting node. Its native constructor is not run here, so the data
    // read below can come from the library bitmap alone.
    ASSERT_EQ(b->coreObject(), placed);
    auto* data = dynamic_cast<BitmapDataObject*>(b->bitmapData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->width(), 4);
    EXPECT_EQ(data->height(), 3);

    player::CharacterDefinition* sprite = &characters.emplace_back();
    sprite->init(nullptr, 8, player::kSpriteCharacter, 0);
    top->addMovie(player::test::asMovie(&movie));
    // Links the Bitmap class to a sprite symbol. No node is waiting now, so construct has to go by
    // the symbol, and its kind does not fit: TypeError 2079.
    top->newSymbolClassTable(player::test::asMovie(&movie))->bind(sprite, top->getClassById(p::cls::Bitmap));
    Atom receiver[1] = {kNullObjectAtom};
    EXPECT_EQ(error([&] { top->getClassById(p::cls::Bitmap)->construct(0, receiver); }).substr(0, 14),
              "TypeError 2079");
    // Takes the link away again, so that the Bitmap class is no longer tied to the sprite.
    top->symbolClassTable(player::test::asMovie(&movie))->unbind(sprite);
    data->dispose();  // lets the library bitmap go before it is destroyed
    // The field is set to null before the reference is deleted, so the node's character, which
    // lives on, keeps no pointer to freed memory.
    delete std::exchange(placed->character()->kindData.bitmapSource, nullptr);
  });
  // Comes last: the BitmapData and the reference part both used this bitmap and were released
  // above.
  player::CharacterDefinition::destroy(library, nullptr);
}

// The argument conversion of the natives that take bitmap data.
TEST_F(ShapeBitmapTest, ABitmapStandsForItsBitmapData) {
  run([&] {
    BitmapDataObject* data = bitmapData(2, 2);
    // The Bitmap yields the very BitmapData it holds, not a copy, so a native that writes through
    // it changes what the Bitmap shows.
    EXPECT_EQ(top->toBitmapData(bitmap(data)->asAtom()), data);
    EXPECT_EQ(top->toBitmapData(data->asAtom()), data);
    BitmapDataObject* disposed = bitmapData(2, 2);
    disposed->dispose();
    // A Bitmap without data, a disposed BitmapData, a number and null all end in the same error,
    // so a caller gets either usable data or an exception.
    for (Atom refused : {bitmap()->asAtom(), disposed->asAtom(), core->intToAtom(3), kNullObjectAtom})
      EXPECT_EQ(error([&] { top->toBitmapData(refused); }), "ArgumentError 2005: 2005:0|BitmapData|");
  });
}

TEST_F(ShapeBitmapTest, PrecisionHintIsFullOrFast) {
  run([&] {
    auto* shader = construct<ShaderObject>(p::cls::Shader);
    EXPECT_EQ(text(shader->precisionHint()), "full");
    shader->setPrecisionHint(str("fast"));
    EXPECT_EQ(text(shader->precisionHint()), "fast");
    // Names are matched by case, so "FAST" is refused although "fast" was just accepted.
    EXPECT_EQ(error([&] { shader->setPrecisionHint(str("FAST")); }).substr(0, 18), "ArgumentError 2004");
    EXPECT_EQ(text(shader->precisionHint()), "fast") << "a refused hint keeps the value";

    ClassClosure* datas = top->getClassById(p::cls::ShaderData);
    auto* data = pin(static_cast<ShaderDataObject*>(
        datas->createInstance(datas->instanceVTable(), datas->prototypePtr())));
    EXPECT_EQ(error([&] { data->setByteCode(nullptr); }), "TypeError 2007: 2007:byteCode||");
    // The object passes itself as a source that holds no shader. The setter does not complain; the
    // failure shows later, as a null compiled shader for either use.
    EXPECT_EQ(error([&] { data->setByteCode(data); }), "");
    EXPECT_EQ(data->compiledShader(ShaderDataObject::kBlendOrFillUse, 0), nullptr);
    EXPECT_EQ(data->compiledShader(ShaderDataObject::kFilterOrJobUse, 1), nullptr);
  });
}

// ShaderInput through its script accessors: the input takes bitmap data, a
// byte array or a Vector.<Number> and refuses anything else, null included,
// with #2004, keeping what it had; the sizes round-trip; channels and index
// read 0, since no compiled shader describes the input.
TEST_F(ShapeBitmapTest, ShaderInputTakesBitmapsBytesOrNumbers) {
  run([&] {
    auto* input = construct<ShaderInputObject>(p::cls::ShaderInput);
    // Both helpers go through the public properties, so the values pass the same checks and
    // conversions as in a script.
    auto get = [&](const char* name) { return top->getPublicProperty(input->asAtom(), name); };
    auto set = [&](const char* name, Atom value) { top->setPublicProperty(input->asAtom(), name, value); };
    // The input starts as null, yet null cannot be assigned later: it is the first of the refused
    // values below.
    EXPECT_EQ(get("input"), kNullObjectAtom);
    ScriptObject* bytes = top->constructWithSignature(top->getClassById(p::cls::ByteArray));
    set("input", bytes->asAtom());
    EXPECT_EQ(get("input"), bytes->asAtom());
    // Near misses are included: ints({1, 2}) is refused while numbers({1, 2, 3}) is taken below,
    // so the element type of a vector matters.
    const Atom refused[] = {kNullObjectAtom, core->intToAtom(3), str("bytes")->asAtom(),
                            top->constructWithSignature(top->objectClass())->asAtom(),
                            ints({1, 2})->asAtom()};
    for (Atom value : refused) {
      EXPECT_EQ(error([&] { set("input", value); }).substr(0, 18), "ArgumentError 2004");
      EXPECT_EQ(get("input"), bytes->asAtom()) << "unchanged";
    }
    // Each accepted value replaces the one before and reads back as the same object.
    for (ScriptObject* accepted : {static_cast<ScriptObject*>(bitmapData(2, 2)), numbers({1, 2, 3})}) {
      set("input", accepted->asAtom());
      EXPECT_EQ(get("input"), accepted->asAtom());
    }
    set("width", core->intToAtom(64));
    set("height", core->intToAtom(-3));
    // The sizes are stored as given, with no range check: -3 comes back as -3.
    EXPECT_EQ(get("width"), core->intToAtom(64));
    EXPECT_EQ(get("height"), core->intToAtom(-3));
    EXPECT_EQ(get("channels"), core->intToAtom(0));
    EXPECT_EQ(get("index"), core->intToAtom(0));
  });
}

// ShaderParameter: the value holds an Array (null clears it); type and index
// read null and 0, since no compiled shader describes the parameter.
TEST_F(ShapeBitmapTest, ShaderParameterHoldsItsValue) {
  run([&] {
    auto* parameter = construct<ShaderParameterObject>(p::cls::ShaderParameter);
    auto get = [&](const char* name) { return top->getPublicProperty(parameter->asAtom(), name); };
    auto set = [&](const char* name, Atom value) {
      top->setPublicProperty(parameter->asAtom(), name, value);
    };
    EXPECT_EQ(get("value"), kNullObjectAtom);
    ArrayObject* values = pin(top->arrayClass()->newArray(0));
    set("value", values->asAtom());
    EXPECT_EQ(get("value"), values->asAtom());
    set("value", kNullObjectAtom);
    // Null is a legal value here and empties the parameter, unlike the input of a ShaderInput,
    // which refuses it.
    EXPECT_EQ(get("value"), kNullObjectAtom);
    // The type is a string property, so its empty state is the null string atom, which is not the
    // null object atom that value gives.
    EXPECT_EQ(get("type"), kNullStringAtom);
    EXPECT_EQ(get("index"), core->intToAtom(0));
  });
}

}  // namespace
}  // namespace velmora::test
