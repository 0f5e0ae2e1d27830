// The declarations of the display, geometry and filter classes against their
// contracts with native code and compiled bodies: the slots that natives read
// directly (type and order), the constructor signatures that natives build
// with construct-with-signature, the parameter kinds and defaults that the
// native thunks substitute, the members reached by name in their namespaces,
// the number of native members of each class and the constant values the
// class initializers store.
#include "library/player/tests/PlayerBlockFixture.h"

#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// The Number slots that filter, shader, transform and drawing natives read
// directly, in trait order: ids from 1, and consecutive Number offsets.
static_assert(p::slot::Point_x == 1 && p::slot::Point_y == 2);
// A Number takes 8 bytes, so the second one starts at 8. Ids and offsets are separate promises:
// ids could stay in order while the storage moved, and code that reads two neighbouring doubles
// depends on the offsets.
static_assert(p::slotOffset::Point_x == 0 && p::slotOffset::Point_y == 8);
// All four ids are fixed, so inserting a slot before or between them stops the build instead of
// shifting what a native reads as width or height.
static_assert(p::slot::Rectangle_x == 1 && p::slot::Rectangle_y == 2 && p::slot::Rectangle_width == 3 &&
              p::slot::Rectangle_height == 4);
// These follow from the ids: slot 3 lies at (3 - 1) * 8 = 16 and slot 4 at (4 - 1) * 8 = 24. That
// holds only while the slots before them are Numbers too.
static_assert(p::slotOffset::Rectangle_width == 16 && p::slotOffset::Rectangle_height == 24);
// The translation comes after the four coefficients. Swapping two of these declarations in script
// would compile there but exchange matrix elements for a native that reads by slot, so the order
// is checked at build time.
static_assert(p::slot::Matrix_a == 1 && p::slot::Matrix_b == 2 && p::slot::Matrix_c == 3 &&
              p::slot::Matrix_d == 4 && p::slot::Matrix_tx == 5 && p::slot::Matrix_ty == 6);
// The fourth component takes part in the order like the others, so a reader of all four may rely
// on w following z.
static_assert(p::slot::Vector3D_x == 1 && p::slot::Vector3D_y == 2 && p::slot::Vector3D_z == 3 &&
              p::slot::Vector3D_w == 4);
// Only the ends of the two groups are named: multipliers run from 1 to 4 and offsets from 5 to 8.
// The test GeometrySlotsAreNumbersInTheirFixedOrder checks the names in between.
static_assert(p::slot::ColorTransform_redMultiplier == 1 && p::slot::ColorTransform_alphaMultiplier == 4 &&
              p::slot::ColorTransform_redOffset == 5 && p::slot::ColorTransform_alphaOffset == 8);
// The private slots of the compiled bodies, in trait order.
static_assert(p::slot::InteractiveObject_m_contextMenu == 1 && p::slot::InteractiveObject__cutItem == 2 &&
              p::slot::InteractiveObject__copyItem == 3 && p::slot::InteractiveObject__deleteItem == 4 &&
              p::slot::InteractiveObject__pasteItem == 5 && p::slot::InteractiveObject__selectAllItem == 6);
// Slots of all types share one numbering, whatever each of them stores, so a new field declared
// ahead of these would renumber them.
static_assert(p::slot::Scene__name == 1 && p::slot::Scene__labels == 2 && p::slot::Scene__numFrames == 3);
static_assert(p::slot::FrameLabel__name == 1 && p::slot::FrameLabel__frame == 2);
// Public and private slots are numbered together in the order they are declared. The private
// _winding comes third because two public fields precede it.
static_assert(p::slot::GraphicsPath_commands == 1 && p::slot::GraphicsPath_data == 2 &&
              p::slot::GraphicsPath__winding == 3);
static_assert(p::slot::GraphicsTrianglePath_indices == 1 && p::slot::GraphicsTrianglePath_vertices == 2 &&
              p::slot::GraphicsTrianglePath_uvtData == 3 && p::slot::GraphicsTrianglePath__culling == 4);
// Slots 1, 5, 7 and 8 are checked and the rest are not. Inserting a field anywhere before the last
// of them still moves at least one checked id, so it is noticed.
static_assert(p::slot::GraphicsGradientFill__type == 1 && p::slot::GraphicsGradientFill_matrix == 5 &&
              p::slot::GraphicsGradientFill__interpolationMethod == 7 &&
              p::slot::GraphicsGradientFill_focalPointRatio == 8);
// As with the gradient fill, selected ids stand for the order: a field added before fill shifts it
// away from 7.
static_assert(p::slot::GraphicsStroke_thickness == 1 && p::slot::GraphicsStroke__caps == 3 &&
              p::slot::GraphicsStroke__scaleMode == 6 && p::slot::GraphicsStroke_fill == 7);
// Class numbers native code uses.
static_assert(p::cls::Point == 78 && p::cls::Rectangle == 86 && p::cls::Transform == 128 &&
              p::cls::DisplayObject == 332 && p::cls::NativeMenu == 336 && p::cls::LoaderInfo == 338 &&
              p::cls::NativeMenuItem == 360 && p::cls::InteractiveObject == 386 && p::cls::AVM1Movie == 387 &&
              p::cls::SimpleButton == 406 && p::cls::Sprite == 411 && p::cls::Stage == 414 &&
              p::cls::MovieClip == 417);

// The methods the block marks native (the native flag of the method record).
const std::set<uint32_t>& nativeMethods() {
  // The set is built on the first call by a lambda that is run at once, and later calls return the
  // same object. Callers get a const reference, so no test can change what another one sees.
  static const std::set<uint32_t> natives = [] {
    std::set<uint32_t> numbers;
    // What goes in is the number of the method, which is also its index in pool->methods. This
    // lets the tests go both ways, from a method to "is it native" and from a native to its
    // declaring class.
    for (const auto& native : p::kNativeMethodNames) numbers.insert(native.method);
    return numbers;
  }();
  return natives;
}

// The helpers here read declarations straight from the traits. bindingsOf resolves a side first,
// ownTrait and methodOf build on it, and the signature helpers turn parameter types and defaults
// into short texts that tables can hold.
class DisplayDeclarationsTest : public PlayerBlockTest {
 protected:
  // The instance side holds the members of each object, and ctraitsOf gives the class side with
  // the static ones. Both take the same class number, so a row needs just the number and a flag.
  Traits* itraitsOf(uint32_t number) { return pool->classes[number]->itraits; }
  Traits* ctraitsOf(uint32_t number) { return pool->classes[number]; }

  // The side's bindings with their slot and method tables: a resolved type
  // holds them.
  TraitsBindings* bindingsOf(Traits* side) {
    // Slot types, offsets and method tables can be read only once the type and its bases are
    // resolved, so this comes before anything else. An error thrown on the way is turned into
    // text, and the expected "" means none was thrown.
    EXPECT_EQ(thrown([&] { side->resolveWithBases(top); }), "") << text(side->name());
    TraitsBindings* b = side->getTraitsBindings();
    // Records a failure if the tables are not there, but does not stop the caller, since a helper
    // that returns a value cannot use ASSERT.
    EXPECT_TRUE(b->ownsTables());
    return b;
  }

  // The entry points into the bindings table of the side and is not owned here. A null entry means
  // that nothing was found, so callers test it before reading a namespace or binding.
  struct Own {
    const MultinameHashtable::Entry* entry = nullptr;
    Traits* traits = nullptr;
  };
  // The traits the side itself declares under the local name (not those it
  // inherits), "" for none.
  Own ownTrait(Traits* side, const char* local) {
    TraitsBindings* b = bindingsOf(side);
    // Names in the bindings are interned, so the text is interned as well and the loop can compare
    // pointers instead of characters.
    String* name = core->internLatin1(local);
    // Index 0 serves as both start and end: nextIndex(0) gives the first entry, and a result of 0
    // means there are no more.
    for (uint32_t i = b->bindings.nextIndex(0); i; i = b->bindings.nextIndex(i)) {
      const MultinameHashtable::Entry& e = b->bindings.entryAt(i);
      if (e.name != name) continue;
      Traits* declarer = nullptr;
      const Multiname n(e.ns, e.name);
      // Asks, with the exact namespace of this entry, which traits declare it. A member that the
      // side merely inherits has a base as declarer and is passed over, so a class cannot pass a
      // test on the strength of its base.
      b->findBindingAndDeclarer(n, &declarer);
      // The first match wins. If the side declared one local name in several namespaces, the table
      // order would decide which is returned; tests that care compare the namespace afterwards.
      if (declarer == side) return {&e, side};
    }
    // Reached when no entry fits; the default members leave both pointers null.
    return {};
  }
  MethodInfo* methodOf(Traits* side, Binding binding, bool setter) {
    // An accessor takes two neighbouring method ids, the getter first. With binding id 12 the
    // getter is method 12 and the setter 13. The kind is tested too, so an ordinary method keeps
    // its id even if setter were true.
    const uint32_t id = bindingId(binding) + (setter && bindingKind(binding) >= kBindGet ? 1 : 0);
    return bindingsOf(side)->methodAt(id);
  }
  static const char* kindName(NamespaceKind k) {
    // Anything apart from private and public, such as a package-internal namespace, becomes
    // "other", so a table row expecting "private" or "public" fails on it.
    return k == kPrivateNamespace ? "private" : k == kPublicNamespace ? "public" : "other";
  }
  // A signature's parameter kinds: S String, i int, u uint, n Number,
  // b Boolean, a untyped, o any other class.
  static char letterOf(Traits* t) {
    // Null traits mean that no type was declared. This must come first, because the switch below
    // reads through the pointer.
    if (!t) return 'a';
    // The built-in type number decides, not the name, so a class that merely happens to be called
    // String in some package is not taken for the built-in one.
    switch (t->builtinType) {
      case kBuiltinString:
        return 'S';
      case kBuiltinInt:
        return 'i';
      case kBuiltinUint:
        return 'u';
      case kBuiltinNumber:
        return 'n';
      case kBuiltinBoolean:
        return 'b';
      // A parameter of type Object gets the same letter as an untyped one, so the tables in this
      // file cannot tell the two apart.
      case kBuiltinObject:
        return 'a';
      default:
        return 'o';
    }
  }
  std::string lettersOf(MethodSignatureRecord* ms) {
    // Optional parameters are included, so the length of the text equals paramCount. A rest
    // parameter has no letter and has to be checked by its flag.
    std::string s;
    for (int32_t i = 1; i <= ms->paramCount; ++i) s += letterOf(ms->paramTraits(i));
    return s;
  }
  // A default as the thunk hands it over: Numbers as numbers ("NaN" for an
  // undefined Number default), the rest as text.
  std::string defaultText(MethodSignatureRecord* ms, int32_t param) {
    const Atom v = ms->defaultValue(param);
    // A Number default may be stored as another kind of value, so it is converted first: an
    // undefined default becomes NaN and an integer 3 becomes the number 3. Printing the stored
    // value directly would give "undefined" for the former.
    if (letterOf(ms->paramTraits(param)) == 'n') return textOf(core->doubleToAtom(atomToNumber(v)));
    // Other kinds are printed as stored, so a null default for a String or an object reads "null"
    // and a Boolean reads "false".
    return textOf(v);
  }
};

// The slots natives read directly are Number slots of the class itself, in
// the order given.
TEST_F(DisplayDeclarationsTest, GeometrySlotsAreNumbersInTheirFixedOrder) {
  // Each list holds all the slots the class adds, in order. Their number is checked as well as
  // their names, so adding a field to one of these classes needs a change here.
  const struct {
    uint32_t cls;
    std::vector<const char*> slots;
  } cases[] = {
      {p::cls::Point, {"x", "y"}},
      {p::cls::Rectangle, {"x", "y", "width", "height"}},
      {p::cls::Matrix, {"a", "b", "c", "d", "tx", "ty"}},
      {p::cls::Vector3D, {"x", "y", "z", "w"}},
      {p::cls::ColorTransform,
       {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier", "redOffset", "greenOffset",
        "blueOffset", "alphaOffset"}},
  };
  for (const auto& c : cases) {
    Traits* t = itraitsOf(c.cls);
    TraitsBindings* b = bindingsOf(t);
    // slotCount includes inherited slots, so those of the base are taken off, or 0 if there is no
    // base. For Point the difference has to be 2.
    EXPECT_EQ(b->slotCount - (b->base ? b->base->slotCount : 0), c.slots.size())
        << "class " << c.cls << " has only these slots";
    // Starts below any real offset, so that a first slot at offset 0 passes the strict comparison.
    // It is signed and 64 bits wide to hold -1 next to unsigned offsets.
    int64_t previous = -1;
    for (const char* local : c.slots) {
      Own own = ownTrait(t, local);
      // Stops the test, since the lines below read through the entry.
      ASSERT_TRUE(own.entry) << c.cls << " " << local;
      EXPECT_EQ(own.entry->ns->kind(), kPublicNamespace) << local;
      // A binding id is a slot number only for slot kinds; for an accessor it would index methods.
      // The kind is therefore settled before the id is used as a slot.
      ASSERT_EQ(bindingKind(own.entry->value), kBindVar) << local;
      const uint32_t slot = bindingId(own.entry->value);
      // Natives read these slots as doubles, so an int or untyped slot in the right place would
      // still be misread.
      EXPECT_EQ(b->slotStorage(slot), kSlotNumber) << c.cls << " " << local;
      // Offsets have to rise strictly from one name to the next: for Point, 0 > -1 and then 8 > 0.
      // The cast keeps the comparison signed; with unsigned operands the initial -1 would become a
      // huge number.
      EXPECT_GT(int64_t(b->slotOffset(slot)), previous) << c.cls << " " << local << " follows the one before";
      previous = b->slotOffset(slot);
    }
  }
}

// The parameter kinds, counts and defaults that native code and the native
// thunks rely on: the constructors the clip natives build with
// construct-with-signature ("Sai", "Si"), and natives whose defaults the
// thunks substitute for absent arguments.
TEST_F(DisplayDeclarationsTest, SignaturesAndDefaultsMatchTheirNativeContracts) {
  // The letters come from letterOf. The defaults cover just the optional parameters, from left to
  // right, so required plus the number of defaults equals the number of letters: drawRoundRect has
  // 5 + 1 = 6. uint defaults are written unsigned, as in 4294967295, which would read -1 as an
  // int.
  const struct {
    uint32_t method;
    const char* letters;
    int32_t required;
    std::vector<const char*> defaults;
    // The construct-with-signature letters native code builds it with: each
    // a letter of the declared kind, or a (an atom) for any object type.
    const char* constructedWith = nullptr;
  } cases[] = {
      // Built by MovieClip.currentScene and scenes.
      {p::method::Scene_ctor, "Soi", 3, {}, "Sai"},
      {p::method::FrameLabel_ctor, "Si", 2, {}, "Si"},
      {p::method::Graphics_lineStyle,
       "nunbSSSn",
       0,
       {"NaN", "0", "1", "false", "normal", "null", "null", "3"}},
      {p::method::Graphics_beginFill, "un", 1, {"1"}},
      {p::method::Graphics_beginGradientFill, "SooooSSn", 4, {"null", "pad", "rgb", "0"}},
      {p::method::Graphics_lineGradientStyle, "SooooSSn", 4, {"null", "pad", "rgb", "0"}},
      {p::method::Graphics_beginBitmapFill, "oobb", 1, {"null", "true", "false"}},
      {p::method::Graphics_drawRoundRect, "nnnnnn", 5, {"NaN"}},
      {p::method::Graphics_drawPath, "ooS", 2, {"evenOdd"}},
      {p::method::Graphics_drawTriangles, "oooS", 1, {"null", "null", "none"}},
      {p::method::MovieClip_gotoAndPlay, "aS", 1, {"null"}},
      {p::method::MovieClip_gotoAndStop, "aS", 1, {"null"}},
      {p::method::Matrix3D_decompose, "S", 0, {"eulerAngles"}},
      {p::method::Matrix3D_recompose, "oS", 1, {"eulerAngles"}},
      {p::method::Matrix3D_appendRotation, "noo", 2, {"null"}},
      {p::method::Stage_codecCapability, "uSS", 1, {"null", "null"}},
      {p::method::Bitmap_native_ctor, "oSb", 3, {}},
      {p::method::BitmapData_native_ctor, "iibu", 4, {}},
      {p::method::BitmapData__getVector, "oiiii", 5, {}},
      {p::method::BitmapData_copyPixels, "ooooob", 3, {"null", "null", "false"}},
      {p::method::BitmapData_threshold, "oooSuuub", 5, {"0", "4294967295", "false"}},
      {p::method::DisplayObject__hitTest, "bnnbo", 5, {}},
      {p::method::Loader__load, "oboon", 5, {}},
      {p::method::Loader__loadBytes, "oboonb", 6, {}},
      {p::method::Sprite_startTouchDrag, "ibo", 1, {"false", "null"}},
      {p::method::ShaderJob_start, "b", 0, {"false"}},
      // Constructors whose parameter order the clones and the runtime use.
      {p::method::Bitmap_ctor, "oSb", 0, {"null", "auto", "false"}},
      {p::method::BitmapData_ctor, "iibu", 2, {"true", "4294967295"}},
      {p::method::SimpleButton_ctor, "oooo", 0, {"null", "null", "null", "null"}},
      {p::method::GlowFilter_ctor, "unnnnibb", 0, {"16711680", "1", "6", "6", "2", "1", "false", "false"}},
      {p::method::BevelFilter_ctor,
       "nnununnnniSb",
       0,
       {"4", "45", "16777215", "1", "0", "1", "4", "4", "1", "1", "inner", "false"}},
      {p::method::GraphicsStroke_ctor,
       "nbSSSno",
       0,
       {"NaN", "false", "normal", "none", "round", "3", "null"}},
      {p::method::GraphicsGradientFill_ctor,
       "SoooaaSn",
       0,
       {"linear", "null", "null", "null", "null", "pad", "rgb", "0"}},
      {p::method::NativeMenuItem_ctor, "Sb", 0, {"", "false"}},
      {p::method::NativeWindow_startResize, "S", 0, {"BR"}},
  };
  for (const auto& c : cases) {
    MethodInfo* info = pool->methods[c.method];
    // The row has only a method number, so the name for the messages is taken from the block's own
    // descriptor.
    const char* name = p::kDescriptor.methodNames[c.method];
    MethodSignatureRecord* ms = info->getMethodSignature(top);
    ASSERT_TRUE(ms) << name;
    const std::string declared = lettersOf(ms);
    // Compares the whole list at once, so an added, removed or reordered parameter of a different
    // kind shows up. Swapping two of the same kind does not change the text.
    EXPECT_EQ(declared, c.letters) << name;
    if (c.constructedWith) {
      const std::string with = c.constructedWith;
      // The loop uses one index for both texts, so equal length has to be certain first.
      ASSERT_EQ(with.size(), declared.size()) << name;
      // Scene_ctor declares "Soi" and is built with "Sai": S meets S, a is accepted for o, and i
      // meets i. The exception works in one direction only, so an o in the construction letters
      // would not pass for a declared a.
      for (size_t k = 0; k < with.size(); ++k)
        EXPECT_TRUE(with[k] == declared[k] || (with[k] == 'a' && declared[k] == 'o'))
            << name << " parameter " << k << " takes '" << with[k] << "'";
    }
    EXPECT_EQ(ms->requiredCount(), c.required) << name;
    // Stops on a different count, because the loop below uses the position in c.defaults to choose
    // a parameter of the signature.
    ASSERT_EQ(size_t(ms->optionalCount), c.defaults.size()) << name;
    // Default k belongs to parameter requiredCount + k + 1. For drawTriangles, with one required
    // parameter, k = 0 is parameter 2 and k = 2 is parameter 4, whose default is "none".
    for (size_t k = 0; k < c.defaults.size(); ++k)
      EXPECT_EQ(defaultText(ms, ms->requiredCount() + int32_t(k) + 1), c.defaults[k])
          << name << " default " << k;
  }
  // addFrameScript takes its frame and function pairs as rest arguments.
  EXPECT_TRUE(pool->methods[p::method::MovieClip_addFrameScript]->hasFlag(MethodInfo::NEED_REST));
  // The letters above have no sign for a rest parameter, so the flag on the method is the only
  // thing here that shows it.
  EXPECT_TRUE(pool->methods[p::method::AVM1Movie_call]->hasFlag(MethodInfo::NEED_REST));
}

// Members that compiled bodies and native code reach by name, each in its
// namespace, with its kind and whether it is native.
TEST_F(DisplayDeclarationsTest, MembersReachedByNameResolveInTheirNamespace) {
  // Getter and setter are separate kinds although they share one binding, because the two halves
  // can differ in whether they are native.
  enum Kind { kMethod, kGetter, kSetter, kVar, kConst };
  // A row stands for one half of an accessor. Stage.displayState therefore appears twice: its
  // getter is expected to be native and its setter to have a compiled body.
  const struct {
    uint32_t cls;
    bool isStatic;
    const char* name;
    const char* ns;
    Kind kind;
    bool native;
  } cases[] = {
      {p::cls::Stage, false, "requireOwnerPermissions", "private", kMethod, true},
      {p::cls::Stage, false, "_assignFocus", "private", kMethod, true},
      {p::cls::Stage, false, "set_displayState", "private", kMethod, true},
      {p::cls::Stage, false, "desktop_set_displayState", "private", kMethod, true},
      {p::cls::Stage, false, "_orientation", "private", kSetter, true},
      {p::cls::Stage, false, "_aspectRatio", "private", kSetter, true},
      {p::cls::Stage, false, "_nativeWindow", "private", kGetter, true},
      {p::cls::Stage, false, "displayState", "public", kGetter, true},
      {p::cls::Stage, false, "displayState", "public", kSetter, false},
      {p::cls::Stage, false, "removeChildAt", "public", kMethod, true},
      {p::cls::Stage, false, "swapChildrenAt", "public", kMethod, true},
      {p::cls::Stage, false, "x", "public", kSetter, false},
      {p::cls::Stage, false, "textSnapshot", "public", kGetter, false},
      {p::cls::Stage, true, "kInvalidParamError", "private", kConst, false},
      {p::cls::Stage, true, "supportsOrientationChange", "public", kGetter, true},
      {p::cls::InteractiveObject, false, "_constructInteractiveObject", "private", kMethod, true},
      {p::cls::InteractiveObject, false, "_getEditString", "private", kMethod, true},
      {p::cls::InteractiveObject, false, "_setContextMenuOwner", "private", kMethod, true},
      {p::cls::InteractiveObject, false, "_isRichTextEditor", "private", kMethod, true},
      {p::cls::InteractiveObject, false, "_getTextLinkAtMouse", "private", kMethod, true},
      {p::cls::InteractiveObject, false, "_textCanClear", "private", kMethod, true},
      {p::cls::InteractiveObject, false, "onContextMenuEvent", "private", kMethod, false},
      {p::cls::InteractiveObject, false, "configureClipboardItems", "private", kMethod, false},
      {p::cls::InteractiveObject, false, "clipboardItems", "private", kGetter, false},
      {p::cls::InteractiveObject, false, "_defaultPP9ContextMenu", "private", kMethod, false},
      {p::cls::InteractiveObject, false, "contextMenu", "public", kSetter, false},
      {p::cls::InteractiveObject, false, "m_contextMenu", "private", kVar, false},
      {p::cls::DisplayObject, false, "_hitTest", "private", kMethod, true},
      {p::cls::DisplayObjectContainer, false, "ctor", "private", kMethod, true},
      {p::cls::Sprite, false, "constructChildren", "private", kMethod, true},
      {p::cls::SimpleButton, false, "_updateButton", "private", kMethod, true},
      {p::cls::SimpleButton, false, "upState", "public", kSetter, true},
      {p::cls::Bitmap, false, "ctor", "private", kMethod, true},
      {p::cls::MovieClip, false, "currentScene", "public", kGetter, true},
      {p::cls::BitmapData, false, "ctor", "private", kMethod, true},
      {p::cls::BitmapData, false, "_getVector", "private", kMethod, true},
      {p::cls::BitmapData, false, "_setVector", "private", kMethod, true},
      {p::cls::BitmapData, false, "rect", "public", kGetter, false},
      {p::cls::ShaderData, false, "_setByteCode", "private", kMethod, true},
      {p::cls::Shader, false, "data", "public", kSetter, true},
      {p::cls::ShaderFilter, false, "_extendBy", "private", kGetter, true},
      {p::cls::ShaderFilter, false, "_extendBy", "private", kSetter, true},
      {p::cls::Loader, false, "_getJPEGLoaderContextdeblockingfilter", "private", kMethod, true},
      {p::cls::Loader, false, "_load", "private", kMethod, true},
      {p::cls::Loader, false, "_loadBytes", "private", kMethod, true},
      {p::cls::Loader, false, "_unload", "private", kMethod, true},
      {p::cls::Loader, false, "_getUncaughtErrorEvents", "private", kMethod, true},
      {p::cls::Loader, false, "_setUncaughtErrorEvents", "private", kMethod, true},
      {p::cls::Loader, false, "_buildLoaderContext", "private", kMethod, false},
      {p::cls::LoaderInfo, false, "_getArgs", "private", kMethod, true},
      {p::cls::LoaderInfo, false, "_setUncaughtErrorEvents", "private", kMethod, true},
      {p::cls::LoaderInfo, true, "getLoaderInfoByDefinition", "public", kMethod, true},
      {p::cls::AVM1Movie, false, "_interopAvailable", "private", kGetter, true},
      {p::cls::AVM1Movie, false, "_callAS2", "private", kMethod, true},
      {p::cls::AVM1Movie, false, "_setCallAS3", "private", kMethod, true},
      {p::cls::AVM1Movie, false, "_callAS3", "private", kMethod, false},
      {p::cls::AVM1Movie, false, "callbackTable", "private", kVar, false},
      {p::cls::Transform, false, "ctor", "private", kMethod, true},
      {p::cls::PerspectiveProjection, false, "ctor", "private", kMethod, true},
      {p::cls::Matrix3D, false, "ctor", "private", kMethod, true},
      {p::cls::Matrix3D, true, "interpolate", "public", kMethod, true},
      {p::cls::NativeWindow, false, "_init", "private", kMethod, true},
      {p::cls::NativeWindow, true, "isSupported", "public", kGetter, false},
      {p::cls::Graphics, false, "drawPathObject", "private", kMethod, false},
      {p::cls::Graphics, false, "beginFillObject", "private", kMethod, false},
      {p::cls::Graphics, false, "beginStrokeObject", "private", kMethod, false},
      {p::cls::GraphicsPath, false, "_winding", "private", kVar, false},
      {p::cls::GraphicsStroke, false, "_scaleMode", "private", kVar, false},
  };
  for (const auto& c : cases) {
    Traits* side = c.isStatic ? ctraitsOf(c.cls) : itraitsOf(c.cls);
    const std::string what = std::to_string(c.cls) + (c.isStatic ? " static " : " ") + c.name;
    // The member must be declared by this very class. One that moved to a base class would still
    // be reachable by script, but the row would fail.
    Own own = ownTrait(side, c.name);
    ASSERT_TRUE(own.entry) << what << " is declared by the class";
    EXPECT_STREQ(kindName(own.entry->ns->kind()), c.ns) << what;
    const Binding b = own.entry->value;
    // The kind is checked before the binding id is used, since the id means a method for some
    // kinds and a slot for others. Failed method and accessor checks stop the test for that
    // reason.
    switch (c.kind) {
      case kMethod:
        ASSERT_EQ(bindingKind(b), kBindMethod) << what;
        break;
      case kGetter:
        // A getter with a matching setter is bound as kBindGetSet, so both kinds are accepted; the
        // row claims that this half exists, not that the other is absent.
        ASSERT_TRUE(bindingKind(b) == kBindGet || bindingKind(b) == kBindGetSet) << what;
        break;
      case kSetter:
        ASSERT_TRUE(bindingKind(b) == kBindSet || bindingKind(b) == kBindGetSet) << what;
        break;
      case kVar:
        EXPECT_EQ(bindingKind(b), kBindVar) << what;
        // Leaves the switch and goes on with the next row of the loop. A variable has no method
        // behind it, so the native check is skipped and the native column of such a row is not
        // read.
        continue;
      case kConst:
        EXPECT_EQ(bindingKind(b), kBindConst) << what;
        continue;
    }
    // For a setter row this picks the second method of the pair. The two displayState rows start
    // from the same binding and end at different methods here.
    MethodInfo* m = methodOf(side, b, c.kind == kSetter);
    ASSERT_TRUE(m) << what;
    // Checks both directions: a member expected to be native must be in the set, and one expected
    // to have a compiled body must not.
    EXPECT_EQ(nativeMethods().count(uint32_t(m->methodId())) == 1, c.native) << what;
  }
}

// The number of native members each class declares, counted over the
// methods of the block by their declaring class.
TEST_F(DisplayDeclarationsTest, EachClassDeclaresItsNativeMembers) {
  // The counts cover static and instance members together, without inherited ones. When a native
  // is added to or removed from a listed class, its count and the total at the end change
  // together.
  const std::map<uint32_t, uint32_t> expected = {
      {p::cls::Stage, 49},
      {p::cls::InteractiveObject, 21},
      {p::cls::DisplayObject, 64},
      {p::cls::DisplayObjectContainer, 20},
      {p::cls::Sprite, 15},
      {p::cls::MovieClip, 20},
      {p::cls::SimpleButton, 17},
      {p::cls::Shape, 1},
      {p::cls::Bitmap, 7},
      {p::cls::Graphics, 19},
      {p::cls::BitmapData, 35},
      {p::cls::Shader, 4},
      {p::cls::ShaderData, 1},
      {p::cls::ShaderParameter, 4},
      {p::cls::ShaderInput, 8},
      {p::cls::ShaderJob, 11},
      {p::cls::Loader, 9},
      {p::cls::LoaderInfo, 27},
      {p::cls::AVM1Movie, 3},
      {p::cls::BevelFilter, 24},
      {p::cls::BlurFilter, 6},
      {p::cls::ColorMatrixFilter, 2},
      {p::cls::ConvolutionFilter, 18},
      {p::cls::DisplacementMapFilter, 18},
      {p::cls::DropShadowFilter, 22},
      {p::cls::GlowFilter, 16},
      {p::cls::GradientBevelFilter, 22},
      {p::cls::GradientGlowFilter, 22},
      {p::cls::ShaderFilter, 4},
      {p::cls::Transform, 13},
      {p::cls::PerspectiveProjection, 8},
      {p::cls::Matrix3D, 25},
      {p::cls::Utils3D, 3},
      {p::cls::NativeWindow, 1},
      {p::cls::NativeWindowInitOptions, 12},
      {p::cls::Screen, 6},
  };
  // Script classes whose every method has a compiled body.
  const uint32_t compiledOnly[] = {p::cls::Point,        p::cls::Rectangle,           p::cls::Matrix,
                                   p::cls::Vector3D,     p::cls::ColorTransform,      p::cls::BitmapFilter,
                                   p::cls::NativeMenu,   p::cls::NativeMenuItem,      p::cls::MorphShape,
                                   p::cls::GraphicsPath, p::cls::GraphicsStroke,      p::cls::Scene,
                                   p::cls::FrameLabel,   p::cls::GraphicsGradientFill};
  // A native can be declared on either side of a class, so the class traits and the instance
  // traits both lead to the same class number.
  std::map<Traits*, uint32_t> classOf;
  for (uint32_t n = 0; n < p::kClassCount; ++n) {
    classOf[pool->classes[n]] = n;
    classOf[pool->classes[n]->itraits] = n;
  }
  std::map<uint32_t, uint32_t> counted;
  for (uint32_t i : nativeMethods()) {
    // The walk goes over natives and asks each for its declaring traits, instead of searching
    // every class for them. An inherited native is thus counted once, at the class that declares
    // it.
    Traits* declaring = pool->methods[i]->declaringTraits();
    // Methods without declaring traits, or declared by something that is not a class, are left
    // out. The count in classOf is tested first because operator[] would add an entry with class 0
    // and credit the native to that class.
    if (declaring && classOf.count(declaring)) ++counted[classOf[declaring]];
  }
  uint32_t total = 0;
  for (const auto& [cls, count] : expected) {
    // A class with no natives has no entry in counted; operator[] then supplies 0, so the
    // comparison works without a special case.
    EXPECT_EQ(counted[cls], count) << "natives of class " << cls;
    // Adds up the expected counts, not the counted ones, so the final 557 guards the table itself
    // against a dropped or altered row. It is not the number of natives in the whole block.
    total += count;
  }
  // These classes need a check of their own, because a native added to one of them would affect
  // neither the table nor the total.
  for (uint32_t cls : compiledOnly) EXPECT_EQ(counted[cls], 0u) << "natives of class " << cls;
  EXPECT_EQ(total, 557u);
}

// The values the class initializers store, read from the classes once their
// scripts have run, with the declared type of each constant.
TEST_F(DisplayDeclarationsTest, ConstantClassesHoldTheirValues) {
  using Constants = std::vector<std::pair<const char*, const char*>>;
  // The stage alignments and the window resize edges share their names and
  // values; the edges add NONE, the empty String.
  const Constants kEdges = {{"TOP", "T"},          {"LEFT", "L"},         {"BOTTOM", "B"},
                            {"RIGHT", "R"},        {"TOP_LEFT", "TL"},    {"TOP_RIGHT", "TR"},
                            {"BOTTOM_LEFT", "BL"}, {"BOTTOM_RIGHT", "BR"}};
  // A copy is extended so that kEdges stays as it is for StageAlign. The slot count at the end of
  // the loop would fail there if NONE were in its list too.
  Constants withNone = kEdges;
  withNone.push_back({"NONE", ""});
  // Values are given as text for numeric constants as well, which lets one table hold both; the
  // type field then says how the constant has to be stored.
  const struct {
    const char* package;
    const char* cls;
    std::vector<std::pair<const char*, const char*>> constants;
    SlotStorage type;
  } cases[] = {
      {"plumo.display", "StageAlign", kEdges, kSlotString},
      {"plumo.display",
       "StageAspectRatio",
       {{"PORTRAIT", "portrait"}, {"LANDSCAPE", "landscape"}},
       kSlotString},
      {"plumo.display",
       "StageDisplayState",
       {{"FULL_SCREEN", "fullScreen"},
        {"FULL_SCREEN_INTERACTIVE", "fullScreenInteractive"},
        {"NORMAL", "normal"}},
       kSlotString},
      {"plumo.display",
       "StageOrientation",
       {{"DEFAULT", "default"},
        {"ROTATED_RIGHT", "rotatedRight"},
        {"ROTATED_LEFT", "rotatedLeft"},
        {"UPSIDE_DOWN", "upsideDown"},
        {"UNKNOWN", "unknown"}},
       kSlotString},
      {"plumo.display",
       "StageQuality",
       {{"LOW", "low"}, {"MEDIUM", "medium"}, {"HIGH", "high"}, {"BEST", "best"}},
       kSlotString},
      {"plumo.display",
       "StageScaleMode",
       {{"SHOW_ALL", "showAll"},
        {"EXACT_FIT", "exactFit"},
        {"NO_BORDER", "noBorder"},
        {"NO_SCALE", "noScale"}},
       kSlotString},
      {"plumo.display",
       "FocusDirection",
       {{"TOP", "top"}, {"BOTTOM", "bottom"}, {"NONE", "none"}},
       kSlotString},
      {"plumo.display",
       "PixelSnapping",
       {{"NEVER", "never"}, {"ALWAYS", "always"}, {"AUTO", "auto"}},
       kSlotString},
      {"plumo.display",
       "CapsStyle",
       {{"ROUND", "round"}, {"NONE", "none"}, {"SQUARE", "square"}},
       kSlotString},
      {"plumo.display",
       "JointStyle",
       {{"ROUND", "round"}, {"BEVEL", "bevel"}, {"MITER", "miter"}},
       kSlotString},
      {"plumo.display",
       "LineScaleMode",
       {{"NORMAL", "normal"}, {"VERTICAL", "vertical"}, {"HORIZONTAL", "horizontal"}, {"NONE", "none"}},
       kSlotString},
      {"plumo.display", "GradientType", {{"LINEAR", "linear"}, {"RADIAL", "radial"}}, kSlotString},
      {"plumo.display",
       "SpreadMethod",
       {{"PAD", "pad"}, {"REFLECT", "reflect"}, {"REPEAT", "repeat"}},
       kSlotString},
      {"plumo.display", "InterpolationMethod", {{"RGB", "rgb"}, {"LINEAR_RGB", "linearRGB"}}, kSlotString},
      {"plumo.display",
       "TriangleCulling",
       {{"NONE", "none"}, {"POSITIVE", "positive"}, {"NEGATIVE", "negative"}},
       kSlotString},
      {"plumo.display",
       "GraphicsPathCommand",
       {{"NO_OP", "0"},
        {"MOVE_TO", "1"},
        {"LINE_TO", "2"},
        {"CURVE_TO", "3"},
        {"WIDE_MOVE_TO", "4"},
        {"WIDE_LINE_TO", "5"}},
       kSlotInt},
      {"plumo.display",
       "GraphicsPathWinding",
       {{"EVEN_ODD", "evenOdd"}, {"NON_ZERO", "nonZero"}},
       kSlotString},
      {"plumo.display",
       "BitmapDataChannel",
       {{"RED", "1"}, {"GREEN", "2"}, {"BLUE", "4"}, {"ALPHA", "8"}},
       kSlotUint},
      {"plumo.display",
       "ShaderParameterType",
       {{"FLOAT", "float"},
        {"FLOAT2", "float2"},
        {"FLOAT3", "float3"},
        {"FLOAT4", "float4"},
        {"INT", "int"},
        {"INT2", "int2"},
        {"INT3", "int3"},
        {"INT4", "int4"},
        {"BOOL", "bool"},
        {"BOOL2", "bool2"},
        {"BOOL3", "bool3"},
        {"BOOL4", "bool4"},
        {"MATRIX2X2", "matrix2x2"},
        {"MATRIX3X3", "matrix3x3"},
        {"MATRIX4X4", "matrix4x4"}},
       kSlotString},
      {"plumo.display", "ShaderPrecision", {{"FULL", "full"}, {"FAST", "fast"}}, kSlotString},
      {"plumo.display",
       "NativeWindowDisplayState",
       {{"NORMAL", "normal"}, {"MAXIMIZED", "maximized"}, {"MINIMIZED", "minimized"}},
       kSlotString},
      {"plumo.display", "NativeWindowResize", withNone, kSlotString},
      {"plumo.display",
       "NativeWindowSystemChrome",
       {{"NONE", "none"}, {"STANDARD", "standard"}, {"ALTERNATE", "alternate"}},
       kSlotString},
      {"plumo.display",
       "NativeWindowType",
       {{"NORMAL", "normal"}, {"LIGHTWEIGHT", "lightweight"}, {"UTILITY", "utility"}},
       kSlotString},
      {"plumo.display",
       "SWFVersion",
       {{"PLUMO1", "1"},
        {"PLUMO2", "2"},
        {"PLUMO3", "3"},
        {"PLUMO4", "4"},
        {"PLUMO5", "5"},
        {"PLUMO6", "6"},
        {"PLUMO7", "7"},
        {"PLUMO8", "8"},
        {"PLUMO9", "9"},
        {"PLUMO10", "10"}},
       kSlotUint},
      {"plumo.display", "ActionScriptVersion", {{"ACTIONSCRIPT2", "2"}, {"ACTIONSCRIPT3", "3"}}, kSlotUint},
      {"plumo.display",
       "BlendMode",
       {{"NORMAL", "normal"},
        {"LAYER", "layer"},
        {"MULTIPLY", "multiply"},
        {"SCREEN", "screen"},
        {"LIGHTEN", "lighten"},
        {"DARKEN", "darken"},
        {"ADD", "add"},
        {"SUBTRACT", "subtract"},
        {"DIFFERENCE", "difference"},
        {"INVERT", "invert"},
        {"OVERLAY", "overlay"},
        {"HARDLIGHT", "hardlight"},
        {"ALPHA", "alpha"},
        {"ERASE", "erase"},
        {"SHADER", "shader"}},
       kSlotString},
      {"plumo.display",
       "ColorCorrection",
       {{"DEFAULT", "default"}, {"ON", "on"}, {"OFF", "off"}},
       kSlotString},
      {"plumo.display",
       "ColorCorrectionSupport",
       {{"UNSUPPORTED", "unsupported"}, {"DEFAULT_ON", "defaultOn"}, {"DEFAULT_OFF", "defaultOff"}},
       kSlotString},
      {"plumo.filters", "BitmapFilterQuality", {{"LOW", "1"}, {"MEDIUM", "2"}, {"HIGH", "3"}}, kSlotInt},
      {"plumo.filters",
       "BitmapFilterType",
       {{"INNER", "inner"}, {"OUTER", "outer"}, {"FULL", "full"}},
       kSlotString},
      {"plumo.filters",
       "DisplacementMapFilterMode",
       {{"WRAP", "wrap"}, {"CLAMP", "clamp"}, {"IGNORE", "ignore"}, {"COLOR", "color"}},
       kSlotString},
      {"plumo.geom",
       "Orientation3D",
       {{"EULER_ANGLES", "eulerAngles"}, {"AXIS_ANGLE", "axisAngle"}, {"QUATERNION", "quaternion"}},
       kSlotString},
  };
  for (const auto& c : cases) {
    // The lookup comes first because the constants get their values from the class initializer,
    // and reading them needs the class that the script has created.
    ClassClosure* cls = classNamed(c.package, c.cls);
    ASSERT_TRUE(cls) << c.cls << ": " << lookUp(c.package, c.cls);
    // The traits of the class object's own vtable are its class side, where the static constants
    // are declared.
    Traits* side = cls->vtable->traits;
    uint32_t k = 0;
    for (const auto& [name, value] : c.constants) {
      // Reads the constant by its public name and compares the text, so a uint 8 and a String "8"
      // look the same at this point. The storage check further down tells them apart.
      EXPECT_EQ(textOf(get(cls->asAtom(), name)), value) << c.cls << "." << name;
      Own own = ownTrait(side, name);
      ASSERT_TRUE(own.entry) << c.cls << "." << name;
      // The constant must be bound as a constant and not as a variable. This also makes sure that
      // the id used in the next line is a slot.
      ASSERT_EQ(bindingKind(own.entry->value), kBindConst) << c.cls << "." << name;
      // The declared type is compared as the kind of storage. BitmapDataChannel is expected as
      // uint and GraphicsPathCommand as int, although their values print alike.
      EXPECT_EQ(bindingsOf(side)->slotStorage(bindingId(own.entry->value)), c.type) << c.cls << "." << name;
      ++k;
    }
    TraitsBindings* b = bindingsOf(side);
    // k is now the number of constants listed, and the class may add no more slots than that to
    // its base. For BitmapDataChannel the difference must be 4, so a new constant without an entry
    // in the table is noticed.
    EXPECT_EQ(b->slotCount - (b->base ? b->base->slotCount : 0), k)
        << c.cls << " declares no other static slot";
    // Script constructs it: the constructor only constructs Object.
    EXPECT_TRUE(atomIsObject(construct(cls))) << c.cls;
  }
}

}  // namespace
}  // namespace velmora::test
