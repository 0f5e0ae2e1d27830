// The classic text natives in the assembled player: TextFormat objects
// (native 110) made and changed through ASnative as a movie's script calls
// it, on a headless player whose movie places a movie-writer edit-text
// field, for movies of the versions whose rules differ.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/calls/FilterScriptArrays.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAccessors.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/assembly/PlayerAssembly.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "render/filters/Filters.h"
#include "player/display/Surface.h"
#include "textfields/CSMSettings.h"
#include "textfields/ClassicTextExtent.h"
#include "textfields/ECharFormat.h"
#include "textfields/RichEdit.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using classic::ScriptAccessorRecord;
using classic::ScriptAtom;
using classic::ScriptObject;

// Natives are addressed by two numbers, the class id here and a method index within that class.
// Index 0 is the constructor in both classes, and later indexes are getters, setters and methods.
constexpr int32_t kTextField = 104;
constexpr int32_t kTextFormat = 110;
// Twenty twips make one pixel. The movie writer takes twips while script arguments are in pixels,
// so a field placed at 10 pixels is written as 200.
constexpr int32_t kTextTwips = 20;

// A stage of the version with one device-font edit-text field "field" at
// depth 1, its text "Hello".
std::vector<uint8_t> fieldMovie(int32_t version) {
  mw::Movie m(uint8_t(version), mw::Rect{0, 240 * kTextTwips, 0, 180 * kTextTwips}, 12.0);
  mw::EditTextDef def;
  def.bounds = {0, 200 * kTextTwips, 0, 40 * kTextTwips};
  def.text = "Hello";
  def.flags = 0x0020;
  def.color = mw::Rgba{200, 0, 0, 255};
  // The same id ties the definition to its placement, and the definition must be in the movie
  // before the frame that places it.
  const uint16_t id = m.takeId();
  m.add(mw::defineEditText(id, def));
  m.frame().place(1, id).at(10 * kTextTwips, 10 * kTextTwips).name("field");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// The fixture for the cases on a running player. A case calls start or startWith first and does
// its work in a body given to run, because calls(), nodeAt, newTextFormat, textFieldObject and
// rootObject use the pointers that run sets. giveTheRootAChangedFunction and rootFrame enter run
// themselves and are called from outside it.
class ClassicTextPlay : public ::testing::Test {
 protected:
  // A fresh player of the movie of that version (the values the test held
  // in the last one are let go first).
  void start(int32_t version) { startWith(fieldMovie(version)); }
  void startWith(const std::vector<uint8_t>& movie) {
    // The held values belong to the old player, so they are let go before the assignment below
    // destroys it.
    release();
    played = std::make_unique<HeadlessPlayer>();
    // Cleared so that the check at the end tests the new player's calls and cannot pass on the
    // pointer left by the last one.
    side = nullptr;
    std::string error;
    ASSERT_TRUE(played->load(movie, &error)) << error;
    // One frame is played before any case looks around, which puts the field placed in the first
    // frame on the display list.
    ASSERT_TRUE(played->playFrame());
    played->usePlayer([&](CorePlayer& player) { side = velmora::classicPeerCallsOf(player.requests()); });
    ASSERT_NE(side, nullptr);
  }
  // Lets go of everything held, inside the player's entry, and does nothing when no player was
  // started. The root goes before m_keep is cleared because it points into that vector's buffer.
  void release() {
    if (!played) return;
    played->usePlayer([&](CorePlayer&) {
      held.clear();
      m_keepRoot.reset();
      m_keep.clear();
    });
  }
  // A value held for the case: counted in `held`, and its object or string
  // under the fixture's root too, since a count alone keeps nothing from the
  // tracing collection.
  void hold(const ScriptAtom& value) {
    // Each atom is allocated on its own so that its address stays the same when the vector grows.
    held.push_back(std::make_unique<classic::HeldAtom>());
    ScriptAtom::assign(held.back()->atom, value);
    // keepHeld reads the last entry of held, so it runs after the atom has its value.
    keepHeld();
  }
  void hold(ScriptObject* object) {
    held.push_back(std::make_unique<classic::HeldAtom>());
    ScriptAtom::setObject(held.back()->atom, object, side->services());
    keepHeld();
  }
  // Enters the newest held value under the collector's root. The root is made on first use, since
  // the collector is reached through side, which exists only after a start.
  void keepHeld() {
    if (!m_keepRoot) {
      // The root is given the address of this buffer, so the buffer must not move. Reserving all
      // kKept slots once, and refusing to push beyond them, keeps the vector from reallocating.
      m_keep.reserve(kKept);
      m_keepRoot = std::make_unique<gc::GCRoot>(side->services().gc(), m_keep.data(), kKept * sizeof(void*));
    }
    // Only object and string atoms are entered, as bare pointers without the atom's tag. Once 4096
    // pointers are kept, a further value is still counted in held but no longer entered under the
    // root.
    const ScriptAtom& value = held.back()->atom;
    if ((value.kind() == classic::kAtomObject || classic::isStringKind(value)) && m_keep.size() < kKept)
      m_keep.push_back(value.untaggedPointer());
  }
  // Runs while the player is still alive, so the held values are dropped through the player they
  // came from and not by the member destructors.
  void TearDown() override { release(); }
  // Valid inside a run body. Before the first run the pointer is null.
  classic::ClassicCalls& calls() { return *m_calls; }
  // Runs the case inside the player's heap entry with its classic calls.
  void run(const std::function<void(classic::ClassicCalls&)>& body) {
    // Both pointers are taken afresh on each entry, because a case that starts several versions
    // gets a new player, and with it new calls, each time.
    played->useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
      m_calls = &paths.calls();
      m_player = &player;
      body(paths.calls());
    });
  }

  // new TextFormat(args...) as the classic constructor makes it.
  ScriptObject* newTextFormat(std::vector<ScriptAtom> args) {
    ScriptObject* function = calls().natives()->builtinFunction(kTextFormat, 0, true);
    EXPECT_NE(function, nullptr);
    // The constructor works on an object made beforehand, as a script's new does: an empty object
    // is passed as self and the constructor fills it.
    ScriptObject* self = classic::newScriptObject(side->services(), 0);
    // Arguments are pushed last to first, so the first one ends on top of the stack. The test in
    // the loop head also handles no arguments, where nothing is pushed and the unsigned index is
    // not used.
    for (size_t i = args.size(); i-- > 0;) side->push(args[i]);
    // The count must match the number of values pushed. The true marks a construction; extent
    // passes false there for a plain method call.
    side->callEventHandler(self, nullptr, "", int32_t(args.size()), true, function);
    for (ScriptAtom& arg : args) ScriptAtom::setUndefined(arg);
    ScriptAtom result;
    // The call leaves one result on the stack, and it has to be popped even by callers that do not
    // want it.
    side->pop(result);
    ScriptObject* object = result.kind() == classic::kAtomObject ? classic::objectOfAtom(result) : nullptr;
    // Held before the popped atom is cleared, so the new object has a holder at every moment.
    // Callers can therefore keep the bare pointer until the next start or the end of the test.
    hold(result);
    ScriptAtom::setUndefined(result);
    return object;
  }
  // The node at the depth of the root movie's timeline; null: none.
  SObject* nodeAt(int32_t depth) {
    player::DisplayList* list = m_player->displayList();
    for (SObject* node = list ? host::rootMovieNode(*list)->firstChild() : nullptr; node;
         node = node->nextSibling())
      if (node->depth() == depth) return node;
    return nullptr;
  }
  // The classic object of a node's timeline, made a TextField object by the
  // classic constructor as the TextField class does.
  ScriptObject* textFieldObject(SObject* node) {
    // The timeline's object is made on first need and reused afterwards, so asking twice for the
    // same node gives the same object. A null node, or one without a timeline, falls through to
    // the null return below.
    if (node && node->timeline() && !node->timeline()->scriptObject())
      calls().constructTimelineObject(node->timeline());
    auto* object =
        node && node->timeline() ? dynamic_cast<ScriptObject*>(node->timeline()->scriptObject()) : nullptr;
    if (!object) return nullptr;
    ScriptObject* function = calls().natives()->builtinFunction(kTextField, 0, true);
    // The constructor is run on the object the timeline already has, so the object is changed in
    // place and the popped result is of no use.
    side->callEventHandler(object, nullptr, "", 0, true, function);
    ScriptAtom ignored;
    side->pop(ignored);
    ScriptAtom::setUndefined(ignored);
    return object;
  }
  // The root's "v_changed" is its nextFrame native, so the root's frame
  // tells how often it ran.
  void giveTheRootAChangedFunction() {
    // Setting the function directly on the root's object lets both a field bound to "v" on the
    // root and one bound to "_root.v" reach it. With the root at frame 0, one call takes it to 1
    // and a second to 2.
    run([&](classic::ClassicCalls&) {
      ScriptAtom handler;
      ScriptAtom::setObject(handler, side->nativeFunction(900, 14), side->services());
      rootObject()->setVariableNamed("v_changed", handler, 0);
      ScriptAtom::setUndefined(handler);
    });
  }
  int32_t rootFrame() {
    // Frames count from 0, so -1 cannot be mistaken for a real frame should the body not run.
    int32_t frame = -1;
    run([&](classic::ClassicCalls&) { frame = m_player->rootPlayer()->currentFrame; });
    return frame;
  }
  // One keystroke is a key down followed by a key up. The key code and the character are given
  // separately, as in 88 with 'x'.
  void type(uint32_t keyCode, uint32_t charCode) {
    played->keyInput({true, keyCode, charCode, 0});
    played->keyInput({false, keyCode, charCode, 0});
  }
  // The root's script object is made on first need, as textFieldObject does for a field. The
  // result is null without a root player or when its object is of another type.
  ScriptObject* rootObject() {
    player::ScriptPlayer* root = m_player->rootPlayer();
    if (root && !root->scriptObject()) calls().constructTimelineObject(root);
    return root ? dynamic_cast<ScriptObject*>(root->scriptObject()) : nullptr;
  }
  // The value the native answers, as the script would print it; null and
  // undefined by name, strings in quotes.
  std::string call(classic::ClassicCalls& calls, int32_t id, int32_t index, ScriptObject* self,
                   std::vector<ScriptAtom> args) {
    // The result is turned into text before it is cleared, so callers get a plain string and have
    // no atom to let go.
    ScriptAtom result = callClassicNative(*side, id, index, self, std::move(args));
    const std::string out = show(calls, result);
    ScriptAtom::setUndefined(result);
    return out;
  }
  // An array shows its elements joined by ",".
  static std::string show(classic::ClassicCalls& calls, const ScriptAtom& value) {
    // Null and undefined are named before any conversion, because many cases turn on which of the
    // two a native answered.
    if (value.kind() == classic::kAtomNull) return "null";
    if (value.kind() == classic::kAtomUndefined) return "undefined";
    // The object is not tested for being an array: whatever length it reports is walked, and a
    // length of 0 prints as []. Elements go through show again, so strings inside a list keep
    // their quotes and nested lists their brackets.
    if (ScriptObject* list = value.kind() == classic::kAtomObject ? classic::objectOfAtom(value) : nullptr) {
      std::string out;
      for (int32_t i = 0; i < list->getLength(); ++i) {
        classic::HeldAtom element;
        list->getElement(i, element.atom);
        out += (i ? "," : "") + show(calls, element.atom);
      }
      return "[" + out + "]";
    }
    // The conversion hands over newly allocated text that the caller must free. A null is taken as
    // empty text.
    char* text = calls.atomToNewText(value);
    std::string out = text ? text : "";
    gc::freeIfNotNull(text);
    // The quotes tell a string from a number with the same digits: a size of 12 prints as 12,
    // while a style value of "12" prints with its quotes.
    return classic::isStringKind(value) ? "\"" + out + "\"" : out;
  }
  // The getter (2i + 1) and setter (2i + 2) of the format property.
  std::string get(classic::ClassicCalls& calls, ScriptObject* format, int32_t getter) {
    return call(calls, kTextFormat, getter, format, {});
  }
  // Setters are called for their effect, so the answer is dropped here. The cases read the value
  // back through get to see what was stored.
  void set(ScriptObject* format, int32_t setter, ScriptAtom value) {
    ScriptAtom result = callClassicNative(*side, kTextFormat, setter, format, {value});
    ScriptAtom::setUndefined(result);
  }
  ScriptAtom text(const std::string& value) { return classicText(*side, value); }
  ScriptAtom number(double value) { return classicNumber(*side, value); }
  // A default ScriptAtom is undefined, so null needs a helper of its own. The setters and the
  // constructor are tested with both.
  ScriptAtom null() {
    ScriptAtom atom;
    ScriptAtom::setNull(atom);
    return atom;
  }

  // Members are destroyed in reverse order of declaration, so the player, declared first, outlives
  // the held atoms, the kept pointers and their root.
  std::unique_ptr<HeadlessPlayer> played;
  // Borrowed from the player, not owned. startWith fetches it again for each new player.
  velmora::ClassicPeerCalls* side = nullptr;
  std::vector<std::unique_ptr<classic::HeldAtom>> held;
  // The number of pointers the root covers, 4096. It fixes the buffer's size for the life of the
  // root, so it limits how many objects and strings one start can keep rooted.
  static constexpr size_t kKept = 1 << 12;
  std::vector<void*> m_keep;
  std::unique_ptr<gc::GCRoot> m_keepRoot;
  // Both pointers are borrowed and set by run.
  classic::ClassicCalls* m_calls = nullptr;
  CorePlayer* m_player = nullptr;
};

// The getters' indexes.
enum : int32_t {
  // The matching setter is the next number, so kSize + 1, which is 4, sets the size. Stepping by
  // two from kFont to kLetterSpacing visits all 19 getters.
  kFont = 1,
  kSize = 3,
  kColor = 5,
  kUrl = 7,
  kTarget = 9,
  kBold = 11,
  kItalic = 13,
  kUnderline = 15,
  kAlign = 17,
  kLeftMargin = 19,
  kRightMargin = 21,
  kIndent = 23,
  kLeading = 25,
  kBlockIndent = 27,
  kTabStops = 29,
  kBullet = 31,
  kDisplay = 33,
  kKerning = 35,
  kLetterSpacing = 37,
};

TEST_F(ClassicTextPlay, ANewTextFormatAnswersNullForAllButDisplay) {
  start(8);
  run([&](classic::ClassicCalls& calls) {
    ScriptObject* format = newTextFormat({});
    ASSERT_NE(format, nullptr);
    // The constructor gives the object a kind of its own: 18 for a text format, where later cases
    // check 23 for a style sheet and 29 for a blur filter.
    EXPECT_EQ(format->kind(), 18);
    for (int32_t getter = kFont; getter <= kLetterSpacing; getter += 2) {
      // Display is the one property with a value before anything is set, so it is checked on its
      // own after the loop.
      if (getter == kDisplay) continue;
      EXPECT_EQ(get(calls, format, getter), "null") << "getter " << getter;
    }
    EXPECT_EQ(get(calls, format, kDisplay), "\"block\"");
  });
}

TEST_F(ClassicTextPlay, TheConstructorSetsOnlyItsPresentArgumentsUnclamped) {
  start(8);
  run([&](classic::ClassicCalls& calls) {
    // The arguments are positional: font, size, color, bold, italic, underline, url, target,
    // align, left margin. The undefined and null entries hold the places of properties to be left
    // alone, so that "Center" lands on align and -5 on the left margin.
    ScriptObject* format =
        newTextFormat({text("Arial"), number(12), number(255), ScriptAtom{}, null(), ScriptAtom{},
                       ScriptAtom{}, ScriptAtom{}, text("Center"), number(-5)});
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(get(calls, format, kFont), "\"Arial\"");
    EXPECT_EQ(get(calls, format, kSize), "12");
    EXPECT_EQ(get(calls, format, kColor), "255");
    EXPECT_EQ(get(calls, format, kBold), "null") << "undefined is no argument";
    EXPECT_EQ(get(calls, format, kItalic), "null") << "null is no argument";
    EXPECT_EQ(get(calls, format, kAlign), "\"center\"");
    EXPECT_EQ(get(calls, format, kLeftMargin), "-5") << "the constructor does not clamp";
  });
}

// The setters' rules by the running movie's version.
struct SetterCase {
  // The version of the movie this row applies to. The test skips rows of other versions, so a rule
  // that differs needs one row for each version.
  int32_t version;
  // The getter's index. The setter under test is this plus one.
  int32_t getter;
  double value;
  // The expected answer as show prints it, so a number has no quotes.
  const char* answer;
};

TEST_F(ClassicTextPlay, TheSettersRoundAndClampByTheMoviesVersion) {
  // Version 8 rounds a size to the nearest whole number with halves going to the even one: 12.6
  // gives 13, 10.5 gives 10 and 11.5 gives 12. Version 7 cuts 12.6 to 12. Margins stop at 0 in
  // both versions, while a negative indent survives only in 8. Letter spacing keeps its fraction,
  // color takes the full unsigned 32 bits, and a size far beyond the integer range, 1e300, comes
  // back as 0.
  const SetterCase cases[] = {
      {8, kSize, 12.6, "13"},          {7, kSize, 12.6, "12"},     {8, kSize, 10.5, "10"},
      {8, kSize, 11.5, "12"},          {8, kLeftMargin, -5, "0"},  {7, kLeftMargin, -5, "0"},
      {8, kRightMargin, -5, "0"},      {8, kIndent, -5, "-5"},     {7, kIndent, -5, "0"},
      {8, kLeading, -3, "-3"},         {7, kBlockIndent, -3, "0"}, {8, kColor, 4294967295.0, "4294967295"},
      {8, kLetterSpacing, 1.5, "1.5"}, {8, kSize, 1e300, "0"},
  };
  for (int32_t version : {7, 8}) {
    start(version);
    run([&](classic::ClassicCalls& calls) {
      for (const SetterCase& c : cases) {
        if (c.version != version) continue;
        // Each row gets a new format, so an answer cannot come from a value that an earlier row
        // left behind.
        ScriptObject* format = newTextFormat({});
        set(format, c.getter + 1, number(c.value));
        EXPECT_EQ(get(calls, format, c.getter), c.answer)
            << "version " << c.version << " getter " << c.getter << " value " << c.value;
      }
    });
  }
}

TEST_F(ClassicTextPlay, AlignTabStopsAndDisplayFollowTheirOwnRules) {
  start(8);
  run([&](classic::ClassicCalls& calls) {
    ScriptObject* format = newTextFormat({});
    set(format, kAlign + 1, text("JUSTIFY"));
    // The word is matched without regard to case and answered in lower case.
    EXPECT_EQ(get(calls, format, kAlign), "\"justify\"");
    set(format, kAlign + 1, null());
    EXPECT_EQ(get(calls, format, kAlign), "\"justify\"") << "null keeps the alignment";
    set(format, kAlign + 1, text("middle"));
    // An unknown word is ignored like null, so the earlier alignment remains.
    EXPECT_EQ(get(calls, format, kAlign), "\"justify\"");

    ScriptObject* stops = static_cast<classic::ClassicNatives*>(calls.natives())->newArray();
    ScriptAtom list = classicObjectAtom(*side, stops);
    // Both stops lie halfway between whole numbers, one above an even number and one above an odd
    // one. Rounding to even gives 20 and 42, where rounding up would give 21 and 42 and cutting
    // off would give 20 and 41.
    ScriptAtom element = number(20.5);
    stops->setElement(0, element);
    // The atom is cleared before it takes the second value, and again once the array has that one.
    ScriptAtom::setUndefined(element);
    element = number(41.5);
    stops->setElement(1, element);
    ScriptAtom::setUndefined(element);
    set(format, kTabStops + 1, list);
    EXPECT_EQ(get(calls, format, kTabStops), "[20,42]") << "halves go to the even neighbour";
    ScriptObject* empty = static_cast<classic::ClassicNatives*>(calls.natives())->newArray();
    set(format, kTabStops + 1, classicObjectAtom(*side, empty));
    EXPECT_EQ(get(calls, format, kTabStops), "[]") << "an empty array keeps the bit and empties the list";
    set(format, kTabStops + 1, null());
    // Null does what the empty array did not: it clears the property, which then answers null and
    // not an empty list.
    EXPECT_EQ(get(calls, format, kTabStops), "null");
    ScriptAtom::setUndefined(list);

    // The same empty array now goes to a format whose tab stops were not set. The answer depends
    // on the format's earlier state: [] where stops had been set, null where they had not.
    ScriptObject* fresh = newTextFormat({});
    set(fresh, kTabStops + 1, classicObjectAtom(*side, empty));
    EXPECT_EQ(get(calls, fresh, kTabStops), "null") << "an empty array sets no bit";

    set(format, kDisplay + 1, text("inline"));
    EXPECT_EQ(get(calls, format, kDisplay), "\"inline\"");
    set(format, kDisplay + 1, text("none"));
    EXPECT_EQ(get(calls, format, kDisplay), "\"none\"");
    set(format, kDisplay + 1, null());
    // Null puts display back to its default, unlike align, where null keeps the old value.
    EXPECT_EQ(get(calls, format, kDisplay), "\"block\"");
  });
}

TEST_F(ClassicTextPlay, AVersion7FormatHasNoKerningOrLetterSpacingAccessors) {
  for (int32_t version : {7, 8}) {
    start(version);
    run([&](classic::ClassicCalls& calls) {
      ScriptObject* format = newTextFormat({});
      ASSERT_NE(format, nullptr);
      // The properties are accessors on the prototype, shared by the formats, so their presence is
      // looked up there and not on the instance.
      ScriptObject* prototype = format->getPrototype();
      ASSERT_NE(prototype, nullptr);
      // Both sides are booleans, so one line checks that the accessor exists in version 8 and that
      // it is missing in version 7.
      EXPECT_EQ(prototype->findVariableNamed("kerning") != nullptr, version == 8) << version;
      EXPECT_EQ(prototype->findVariableNamed("letterSpacing") != nullptr, version == 8) << version;
      EXPECT_NE(format->findVariableNamed("getTextExtent"), nullptr);
      // The prototype's accessor functions reach the native with their
      // method numbers: the setter and getter of "size" on the object.
      ScriptAccessorRecord* size = prototype->findAccessorRecord(calls.nameAtom("size"));
      ASSERT_NE(size, nullptr);
      classic::HeldAtom out;
      // 12.6 tells the two versions apart, 13 in version 8 and 12 in 7, so the check shows that
      // the call reached the size setter and that it ran with the movie's version.
      ScriptAtom value = number(12.6);
      calls.callFunction(calls.toObject(size->setter), format, {&value, 1}, out.atom);
      ScriptAtom::setUndefined(value);
      calls.callFunction(calls.toObject(size->getter), format, {}, out.atom);
      EXPECT_EQ(show(calls, out.atom), version == 8 ? "13" : "12");
    });
  }
}

// The TextField getters and setters of the cases below.
enum : int32_t {
  // Here too a setter is its getter plus one, but getters are not always odd: the text is read
  // with 15 and set with 16, while thickness is read with 304 and set with 305.
  kBorderColor = 5,
  kAutoSize = 13,
  kType = 17,
  kSelectable = 43,
  kText = 15,
  kThickness = 304,
  kSharpness = 306,
  kFilters = 308,
};

TEST_F(ClassicTextPlay, TextFieldPropertiesConvertTheirValues) {
  start(8);
  run([&](classic::ClassicCalls& calls) {
    SObject* node = nodeAt(1);
    ASSERT_NE(node, nullptr);
    ScriptObject* field = textFieldObject(node);
    ASSERT_NE(field, nullptr);
    // The editor behind the field. Some checks read it directly, because what it stores can differ
    // from what the getter answers.
    text::RichEdit* engine = node->props().textEditor;
    ASSERT_NE(engine, nullptr);
    // These two lambdas hide the fixture's set and get, which address the TextFormat class. Here
    // the same names call the TextField natives on this field.
    const auto set = [&](int32_t setter, ScriptAtom value) {
      ScriptAtom result = callClassicNative(*side, kTextField, setter, field, {value});
      ScriptAtom::setUndefined(result);
    };
    const auto get = [&](int32_t getter) { return call(calls, kTextField, getter, field, {}); };
    EXPECT_EQ(get(kText), "\"Hello\"");
    set(kBorderColor + 1, number(-1));
    // -1 has all bits set. The getter answers only the low 24, 0xFFFFFF or 16777215, while the
    // editor keeps the full word with its alpha at 255.
    EXPECT_EQ(get(kBorderColor), "16777215");
    EXPECT_EQ(engine->borderColor().word(), 0xFFFFFFFFu) << "stored opaque";

    // A boolean is accepted as well as a word: true stands for "left".
    ScriptAtom yes;
    ScriptAtom::setBoolean(yes, 1);
    set(kAutoSize + 1, yes);
    EXPECT_EQ(get(kAutoSize), "\"left\"");
    set(kAutoSize + 1, text("RIGHT"));
    EXPECT_EQ(get(kAutoSize), "\"right\"");
    set(kAutoSize + 1, text("middle"));
    // An unknown word resets autoSize to "none". This differs from type below, where an unknown
    // word leaves the setting as it was.
    EXPECT_EQ(get(kAutoSize), "\"none\"");

    // A read-only editor is what a dynamic field has, so the field starts as dynamic and the
    // switch to "input" is a real change.
    engine->addFlags(text::kEditReadOnly);
    set(kType + 1, text("Input"));
    EXPECT_EQ(get(kType), "\"input\"");
    set(kType + 1, text("dynamic"));
    set(kType + 1, text("static"));
    EXPECT_EQ(get(kType), "\"dynamic\"") << "an unknown type changes nothing";

    ScriptAtom no;
    ScriptAtom::setBoolean(no, 0);
    set(kSelectable + 1, no);
    // The editor stores the opposite of the property: selectable set to false turns the no-select
    // flag on.
    EXPECT_TRUE(engine->flags() & text::kEditNoSelect);
    EXPECT_EQ(get(kSelectable), "false");
  });
}

// Thickness and sharpness are clamped for fields of version 9 and above only.
TEST_F(ClassicTextPlay, ThicknessAndSharpnessAreClampedFromVersion9) {
  // The same two values are set under both versions. Version 8 gives back 500 and -1000 as they
  // came; version 9 answers 200, the upper limit of thickness, and -400, the lower limit of
  // sharpness.
  for (int32_t version : {8, 9}) {
    start(version);
    run([&](classic::ClassicCalls& calls) {
      ScriptObject* field = textFieldObject(nodeAt(1));
      ASSERT_NE(field, nullptr);
      ScriptAtom result = callClassicNative(*side, kTextField, kThickness + 1, field, {number(500)});
      ScriptAtom::setUndefined(result);
      result = callClassicNative(*side, kTextField, kSharpness + 1, field, {number(-1000)});
      ScriptAtom::setUndefined(result);
      EXPECT_EQ(call(calls, kTextField, kThickness, field, {}), version == 9 ? "200" : "500") << version;
      EXPECT_EQ(call(calls, kTextField, kSharpness, field, {}), version == 9 ? "-400" : "-1000") << version;
    });
  }
}

// Resolves "plumo.filters.BlurFilter" to the class it holds, and nothing else.
struct BlurClassLookup : classic::ClassicVariableLookup {
  // The name is copied out as UTF-8 and the copy freed before returning. A name that gives no text
  // counts as not found, and value is written only when the name matches.
  bool resolveVariableTarget(const ScriptAtom& name, player::ScriptThread*, ScriptAtom& value,
                             ScriptAtom&) override {
    char* t = ScriptAtom::toUtf8Copy(name);
    const bool found = t && std::string(t) == "plumo.filters.BlurFilter";
    gc::freeIfNotNull(t);
    if (found) ScriptAtom::assign(value, blurClass);
    return found;
  }
  // The user fills this before the lookup is asked and sets it to undefined again before the
  // lookup goes out of scope.
  ScriptAtom blurClass;
};

// Settings 309 and 308 set and read the field's filters: a blur made by the
// classic blur filter (1102) goes on the field as a copy, from version 9
// taking the field from its timeline's control; a read is a new Array of
// objects of the classes the filters name. This player's classic side
// resolves no class paths, so its read holds none; with a lookup that
// finds "plumo.filters.BlurFilter" the same conversion makes new blur
// objects with copies of the field's blur.
TEST_F(ClassicTextPlay, TheFiltersSettingsSetAndReadTheFieldsFilters) {
  for (int32_t version : {8, 9}) {
    start(version);
    run([&](classic::ClassicCalls& calls) {
      SObject* node = nodeAt(1);
      ScriptObject* field = textFieldObject(node);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(call(calls, kTextField, kFilters, field, {}), "[]") << "no filters yet";
      ScriptObject* blurClass = side->nativeFunction(1102, 0);
      ASSERT_NE(blurClass, nullptr);
      ScriptObject* blur = classic::newScriptObject(side->services(), 0);
      // The blur and the array below are made directly and not through newTextFormat, so they must
      // be held by hand to survive the calls that follow.
      hold(blur);
      // Pushed last to first: 5 is the second argument and 7 the first. That is why blurX is 7 and
      // blurY is 5 in the checks below.
      side->push(number(5));
      side->push(number(7));
      side->callEventHandler(blur, nullptr, "", 2, true, blurClass);
      ScriptAtom made;
      side->pop(made);
      ScriptAtom::setUndefined(made);
      ScriptObject* list = calls.natives()->newArray();
      hold(list);
      list->pushValue(classicObjectAtom(*side, blur), 0);
      list->pushValue(number(3), 0);  // not a filter: skipped

      // Saved before the setter runs. The check below compares against this bit, so it does not
      // depend on how the field started.
      const uint32_t controlled = node->flags() & kNotTimelineControlled;
      ScriptAtom result =
          callClassicNative(*side, kTextField, kFilters + 1, field, {classicObjectAtom(*side, list)});
      ScriptAtom::setUndefined(result);
      // The filter list is kept on the node's surface, so the surface has to exist before the list
      // can be read.
      ASSERT_NE(node->props().surface, nullptr);
      const render::SurfaceFilterList& onField = node->props().surface->m_filters;
      ASSERT_EQ(onField.count(), 1);
      EXPECT_NE(onField.head(), blur->nativeData()) << "the field holds a copy";
      // The cast relies on the list holding exactly one filter, checked just above, and on that
      // filter coming from the blur.
      EXPECT_EQ(static_cast<const render::BlurFilter*>(onField.head())->blurX, 7);
      EXPECT_EQ(static_cast<const render::BlurFilter*>(onField.head())->blurY, 5);
      EXPECT_EQ((node->flags() & kNotTimelineControlled) != controlled, version == 9) << version;
      EXPECT_EQ(call(calls, kTextField, kFilters, field, {}), "[]");
      BlurClassLookup lookup;
      // The conversion is called directly with a lookup that knows the blur class. The native
      // getter above has no such lookup and answers an empty list although the field has its
      // filter.
      ScriptAtom::setObject(lookup.blurClass, blurClass, side->services());
      classic::ClassicCallSeams seams;
      seams.lookup = &lookup;
      ScriptAtom read;
      classic::nodeFiltersToScriptArray(read, node, calls, seams, nullptr);
      ScriptObject* array = classic::objectOfAtom(read);
      ASSERT_NE(array, nullptr);
      ASSERT_EQ(array->getLength(), 1);
      classic::HeldAtom element;
      array->getElement(0, element.atom);
      ScriptObject* copy = classic::objectOfAtom(element.atom);
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->kind(), 29);
      // The read must copy too. If the script object shared the field's filter, changing one would
      // change the other.
      EXPECT_NE(copy->nativeData(), onField.head()) << "a copy of its own";
      EXPECT_EQ(static_cast<const render::BlurFilter*>(copy->nativeData())->blurX, 7);
      ScriptAtom::setUndefined(read);
      // The lookup is a plain local, so its class atom is let go by hand before the end of the
      // block.
      ScriptAtom::setUndefined(lookup.blurClass);

      result = callClassicNative(*side, kTextField, kFilters + 1, field, {number(1)});
      ScriptAtom::setUndefined(result);
      EXPECT_EQ(node->props().surface->m_filters.count(), 0) << "a non-array clears the filters";
    });
  }
}

// createTextField places a field 16384 above the depth it names, answers
// it from version 8, and wants all six arguments; removeTextField takes
// only such fields.
TEST_F(ClassicTextPlay, CreateTextFieldPlacesAboveTheScriptDepthBase) {
  for (int32_t version : {7, 8}) {
    start(version);
    run([&](classic::ClassicCalls& calls) {
      ScriptObject* root = rootObject();
      ASSERT_NE(root, nullptr);
      // Native 200 takes name, depth, x, y, width and height, with the parent as self. The last of
      // them, the height, is left out here.
      EXPECT_EQ(
          call(calls, kTextField, 200, root, {text("made"), number(0), number(5), number(6), number(100)}),
          "undefined");
      EXPECT_EQ(nodeAt(16384), nullptr) << "five arguments make nothing";
      const std::string answer =
          call(calls, kTextField, 200, root,
               {text("made"), number(0), number(5), number(6), number(100), number(20)});
      // Depth 0 in the call becomes 0 + 16384 on the display list. The node is looked up because
      // in version 7 the answer is undefined for a made field as well as for a refused one.
      SObject* made = nodeAt(16384);
      ASSERT_NE(made, nullptr) << version;
      ASSERT_NE(made->props().textEditor, nullptr);
      EXPECT_EQ(answer != "undefined", version == 8) << answer;
      EXPECT_TRUE(made->props().textEditor->flags() & text::kEditReadOnly) << "a made field is dynamic";
      // The position was given in pixels and is stored in twips: 5 * 20 is 100 and 6 * 20 is 120.
      EXPECT_EQ(made->matrix().tx, 100);
      EXPECT_EQ(made->matrix().ty, 120);
      ScriptObject* field = textFieldObject(made);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(call(calls, kTextField, 106, field, {}), "0");

      // Native 103 is called on both fields. The one the movie placed at depth 1 has to stay, and
      // the one made by script has to go.
      ScriptObject* placed = textFieldObject(nodeAt(1));
      call(calls, kTextField, 103, placed, {});
      EXPECT_NE(nodeAt(1), nullptr) << "a field of the timeline stays";
      call(calls, kTextField, 103, field, {});
      EXPECT_EQ(nodeAt(16384), nullptr) << "a made field goes";
    });
  }
}

// The device font list, and an empty one while the platform keeps the
// running code from listing device fonts.
TEST_F(ClassicTextPlay, TheDeviceFontListIsEmptyWhereListingIsRestricted) {
  start(8);
  run([&](classic::ClassicCalls& calls) {
    // The machine running the test must have Liberation Sans installed. The list is searched as
    // printed text, so the other fonts on the machine do not matter.
    const std::string listed = call(calls, kTextField, 201, rootObject(), {});
    EXPECT_NE(listed.find("Liberation Sans"), std::string::npos) << listed;
    // The same player answers differently as soon as the flag is set, so the restriction has to be
    // read at each call and the list not kept from the first one.
    m_player->globals()->restrictions.deviceFontEnumeration = true;
    EXPECT_EQ(call(calls, kTextField, 201, rootObject(), {}), "[]");
    m_player->globals()->restrictions.deviceFontEnumeration = false;
  });
}

// The format methods: an empty range has no common format, (-1, -1) sets
// only the format of new text, and replaceText keeps the selection and
// refuses a reversed range.
TEST_F(ClassicTextPlay, TheFormatAndReplacementMethodsKeepTheirRanges) {
  start(8);
  run([&](classic::ClassicCalls& calls) {
    SObject* node = nodeAt(1);
    ScriptObject* field = textFieldObject(node);
    ASSERT_NE(field, nullptr);
    text::RichEdit* engine = node->props().textEditor;
    // Calls a native of the field and returns its object, or null for any other answer. The result
    // is held before it is cleared, so the pointer stays good for the rest of the case.
    const auto callField = [&](int32_t index, std::vector<ScriptAtom> args) {
      ScriptAtom result = callClassicNative(*side, kTextField, index, field, std::move(args));
      ScriptObject* object = result.kind() == classic::kAtomObject ? classic::objectOfAtom(result) : nullptr;
      hold(result);
      ScriptAtom::setUndefined(result);
      return object;
    };
    ScriptObject* empty = callField(101, {number(2), number(2)});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(get(calls, empty, kSize), "null");
    EXPECT_EQ(get(calls, empty, kFont), "null");
    EXPECT_EQ(get(calls, empty, kDisplay), "\"block\"");
    // Called without a range, native 101 covers the whole text, which has one format throughout
    // and so a common size.
    ScriptObject* whole = callField(101, {});
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(get(calls, whole, kSize), "null") << "one format over the text";

    // Font is passed as undefined, so the format carries a size and nothing else, and applying it
    // can change only the size.
    ScriptObject* big = newTextFormat({ScriptAtom{}, number(40)});
    const int32_t before = engine->charFormatAt(0) ? engine->charFormatAt(0)->height : 0;
    callField(102, {number(-1), number(-1), classicObjectAtom(*side, big)});
    EXPECT_EQ(engine->charFormatAt(0) ? engine->charFormatAt(0)->height : 0, before)
        << "the text keeps its look";
    // Native 104 answers the format for new text. The 40 shows that the call with (-1, -1) did
    // take effect although the existing text did not change.
    ScriptObject* fresh = callField(104, {});
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(get(calls, fresh, kSize), "40");

    // The selection covers the second character. It is set before both replacements so that the
    // checks at the end can show it has not moved.
    engine->setSelection(1, 2, 0);
    callField(107, {number(3), number(1), text("X")});
    EXPECT_EQ(engine->getTextBytes(0, engine->textLength()), "Hello") << "begin past end changes nothing";
    // One character replaces one in front of the selection, so the selected range keeps its
    // numbers, 1 to 2, without any shift.
    callField(107, {number(0), number(1), text("J")});
    EXPECT_EQ(engine->getTextBytes(0, engine->textLength()), "Jello");
    EXPECT_EQ(engine->selection().low(), 1);
    EXPECT_EQ(engine->selection().high(), 2);
  });
}

// Pango's logical width in pixels of the text in Liberation Sans at the
// size, unhinted; -1 when pango-view or identify gave nothing.
double pangoWidth(const std::string& text, int32_t pixels) {
  // The process id in the name keeps test processes running at the same time from writing to the
  // same picture.
  const std::string png =
      (std::filesystem::temp_directory_path() / ("plumo-classictext-" + std::to_string(::getpid()) + ".png"))
          .string();
  // The text is drawn at 64 times the size because a picture's width is a whole number of pixels.
  // At 20 pixels the font is drawn at 1280, and dividing by 64 gives the width in steps of 1/64
  // pixel. The text stands between single quotes in a shell command, so it must not contain one.
  base::test::runToolLines("pango-view -q --font='Liberation Sans " + std::to_string(pixels * 64) +
                           "px' --hinting=none --hint-metrics=off --margin=0 --text='" + text + "' -o '" +
                           png + "'");
  // The picture's width is printed alone on its line. Any other number of lines means that a tool
  // failed, and the function answers -1.
  const std::vector<std::string> size = base::test::runToolLines("identify -format '%w\\n' '" + png + "'");
  std::filesystem::remove(png);
  return size.size() == 1 ? std::stod(size[0]) / 64.0 : -1;
}

// Adds the measuring helpers to the fixture. Widths are compared with Pango's for the same font,
// so the cases have a reference that does not come from the player.
class ClassicTextExtentPlay : public ClassicTextPlay {
 protected:
  // format.getTextExtent(args) called from the root timeline; its
  // numbers by name ("none" for a missing one), or "no object".
  std::map<std::string, double> extent(ScriptObject* format, std::vector<ScriptAtom> args) {
    classic::ClassicCalls& c = calls();
    // Index 43 is a method, not a constructor, hence the false here and in the call. The call also
    // names the root timeline as its caller, where the constructor calls in the fixture pass null.
    ScriptObject* function = c.natives()->builtinFunction(kTextFormat, 43, false);
    for (size_t i = args.size(); i-- > 0;) side->push(args[i]);
    side->callEventHandler(format, m_player->rootPlayer(), "", int32_t(args.size()), false, function);
    for (ScriptAtom& arg : args) ScriptAtom::setUndefined(arg);
    classic::HeldAtom result;
    side->pop(result.atom);
    std::map<std::string, double> out;
    ScriptObject* object =
        result.atom.kind() == classic::kAtomObject ? classic::objectOfAtom(result.atom) : nullptr;
    // An answer that is no object gives an empty map, which the cases recognise with empty().
    if (!object) return out;
    for (const char* name : {"width", "height", "textFieldWidth", "textFieldHeight", "ascent", "descent"}) {
      classic::HeldAtom value;
      // A name is entered only when the object has it, so a loop over the map sees just the
      // metrics that were answered.
      if (c.getVariableNamed(object, name, value.atom, 0, nullptr)) out[name] = c.atomToNumber(value.atom);
    }
    return out;
  }
  ScriptObject* sansFormat(double size) { return newTextFormat({text("Liberation Sans"), number(size)}); }
};

TEST_F(ClassicTextExtentPlay, TheExtentAddsTheGutterOnlyToWhatWasMeasured) {
  start(8);
  run([&](classic::ClassicCalls&) {
    ScriptObject* format = sansFormat(20);
    auto empty = extent(format, {text("")});
    EXPECT_EQ(empty["width"], 0);
    EXPECT_EQ(empty["height"], 0);
    EXPECT_EQ(empty["textFieldWidth"], 0) << "no gutter on nothing";
    EXPECT_EQ(empty["textFieldHeight"], 0);

    // Measured without a width, the field size is the text size plus 4 pixels each way, a gutter
    // of 2 on each side.
    auto free = extent(format, {text("Hello")});
    ASSERT_GT(free["width"], 0);
    EXPECT_EQ(free["textFieldWidth"], free["width"] + 4);
    EXPECT_EQ(free["textFieldHeight"], free["height"] + 4);
    EXPECT_GT(free["ascent"], 0);
    // The player and Pango lay out the text by themselves, so the widths may differ by up to one
    // pixel.
    const double pango = pangoWidth("Hello", 20);
    ASSERT_GT(pango, 0);
    EXPECT_LE(std::abs(free["width"] - pango), 1.0) << free["width"] << " " << pango;

    // A width that is given comes back unchanged as the field's width: 200 stays 200 with no
    // gutter added, and the negative width below also comes back as -30.
    auto boxed = extent(format, {text("Hello"), number(200)});
    EXPECT_EQ(boxed["textFieldWidth"], 200);
    auto negative = extent(format, {text("Hello"), number(-30)});
    EXPECT_EQ(negative["width"], free["width"]) << "a negative width measures unwrapped";
    EXPECT_EQ(negative["textFieldWidth"], -30);

    ScriptAtom nothing;
    ScriptAtom::setNull(nothing);
    EXPECT_TRUE(extent(format, {nothing}).empty()) << "null text makes no object";
    EXPECT_TRUE(extent(format, {ScriptAtom{}}).empty());
    EXPECT_EQ(nodeAt(0x7EFFFFF0), nullptr) << "the temporary field is gone";
  });
}

// Version 7 truncates all four metrics.
TEST_F(ClassicTextExtentPlay, Version7MeasuresInWholePixels) {
  start(7);
  run([&](classic::ClassicCalls&) {
    for (int32_t size = 11; size <= 16; ++size) {
      auto measured = extent(sansFormat(size), {text("Hello")});
      // Checked before the loop, because a loop over an empty map would compare nothing.
      ASSERT_GT(measured["width"], 0) << size;
      for (const auto& [name, value] : measured) EXPECT_EQ(value, std::trunc(value)) << name << " " << size;
    }
    EXPECT_EQ(nodeAt(0x7EFFFFF0), nullptr);
  });
}

// Version 6 measures through the movie's detached field: no field is
// placed, and the width is the text's from the field's left edge.
TEST_F(ClassicTextExtentPlay, Version6MeasuresThroughTheDetachedField) {
  start(6);
  run([&](classic::ClassicCalls&) {
    auto measured = extent(sansFormat(20), {text("Hello")});
    ASSERT_GT(measured["width"], 0);
    EXPECT_GT(measured["height"], 0);
    // The text itself, not its distance from an unset left edge (which
    // gave 0). The detached field's 16.16 device scale, 3276, is the least
    // bit under 1/20, and below version 8 the device text size truncates:
    // the 20-pixel format lays out at 19 pixels, so the width is Pango's at
    // 19 pixels (0.944 of its width at 20).
    const double pango = pangoWidth("Hello", 19);
    // The size of 19 follows from that scale: 20 pixels are 400 twips, and 400 * 3276 / 65536 is
    // about 19.995, which truncates to 19.
    ASSERT_GT(pango, 0);
    EXPECT_LE(std::abs(measured["width"] - pango), 1.0) << measured["width"] << " " << pango;
    EXPECT_EQ(nodeAt(0x7EFFFFF0), nullptr) << "nothing placed";
  });
}

// Twips to pixels through the field's scale: integer points below version
// 8, doubles from it; no matrix is the plain division.
TEST(ClassicTextExtent, TwipsBecomePixelsThroughTheMatrixByVersion) {
  // 0x8000 is one half in 16.16 fixed point. The offsets of 999 are there to show that translation
  // plays no part, since the expected widths contain nothing of them.
  const player::MATRIX half{0x8000, 0, 0, 0x8000, 999, 999, player::kFixedForm};
  // By hand: 901 / 20 is 45.05, and -901 gives the same because the sign is dropped. With the half
  // scale, 450.5 twips are 22.525 pixels from version 8, while version 7 first rounds the point to
  // 451 and gets 22.55.
  struct Case {
    int32_t version;
    const player::MATRIX* matrix;
    int32_t twips;
    double pixels;
  } cases[] = {
      {8, nullptr, 901, 45.05}, {8, nullptr, -901, 45.05}, {8, &half, 901, 22.525},
      {7, nullptr, 901, 45.05}, {7, &half, 901, 22.55},  // the point rounds to 451 twips
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(text::twipsToPixelsThroughMatrix(c.version, c.matrix, c.twips), c.pixels)
        << c.version << " " << c.twips;
}

// A version 7 field's HTML starts from its character's formats, whatever
// format script gave the field for new text.
TEST_F(ClassicTextPlay, HtmlTextStartsFromTheCharactersFormat) {
  start(7);
  run([&](classic::ClassicCalls&) {
    SObject* node = nodeAt(1);
    ScriptObject* field = textFieldObject(node);
    ASSERT_NE(field, nullptr);
    text::RichEdit* engine = node->props().textEditor;
    // Read before script touches the field, while the default format is still the one from the
    // movie's definition.
    const int32_t height = engine->defaultCharFormat()->height;
    const uint32_t color = engine->defaultCharFormat()->color.word();
    ScriptObject* big = newTextFormat({text("Liberation Serif"), number(40), number(0x0000FF)});
    // Both methods get the format as their only argument, with no range. 102 applies it to the
    // text and 105 to text added later.
    for (int32_t method : {102, 105}) {
      ScriptAtom result =
          callClassicNative(*side, kTextField, method, field, {classicObjectAtom(*side, big)});
      ScriptAtom::setUndefined(result);
    }
    // The case needs this change. If the default format had stayed the same, the comparisons at
    // the end would hold without showing anything.
    ASSERT_NE(engine->defaultCharFormat()->height, height) << "the format for new text changed";
    ScriptAtom on;
    ScriptAtom::setBoolean(on, 1);
    // HTML is switched on before the markup is set. The length of 3 afterwards shows that the tags
    // were parsed; stored as plain text, the string would be 10 characters long.
    ScriptAtom result = callClassicNative(*side, kTextField, 32, field, {on});
    ScriptAtom::setUndefined(result);
    result = callClassicNative(*side, kTextField, 20, field, {text("<b>abc</b>")});
    ScriptAtom::setUndefined(result);
    ASSERT_EQ(engine->textLength(), 3);
    text::EChar ch{};
    ASSERT_TRUE(engine->charAt(0, &ch));
    // A character carries the number of its format in the editor's table, so its look takes two
    // steps: charAt, then charFormatAt.
    const text::ECharFormat* first = engine->charFormatAt(ch.charFormat);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->height, height);
    EXPECT_EQ(first->color.word(), color);
    EXPECT_STRNE(first->fontNameUtf8.c_str(), "Liberation Serif");
  });
}

// The native class of the style sheet. The cases use index 0 to construct, 100 to restyle, 101 to
// parse CSS, 102 to convert a font family list and 103 to convert a color.
constexpr int32_t kStyleSheet = 113;

// The CSS of a classic StyleSheet: each selector an object of camel-case
// declarations whose values keep their trailing blanks; malformed text
// gives null.
TEST_F(ClassicTextPlay, ParseCssMakesObjectsOrNull) {
  start(8);
  run([&](classic::ClassicCalls& calls) {
    // A plain object without the style sheet constructor is enough here, because these three
    // natives work from the text they are given.
    ScriptObject* sheet = classic::newScriptObject(side->services(), 0);
    hold(sheet);
    // The value of selector.property in the parsed object, or "<none>".
    const auto parsed = [&](const std::string& css, const char* selector, const char* property) {
      ScriptAtom result = callClassicNative(*side, kStyleSheet, 101, sheet, {text(css)});
      std::string out = show(calls, result);
      if (ScriptObject* object =
              result.kind() == classic::kAtomObject ? classic::objectOfAtom(result) : nullptr) {
        classic::HeldAtom style, value;
        out = "<none>";
        if (calls.getVariableNamed(object, selector, style.atom, 0, nullptr) &&
            style.atom.kind() == classic::kAtomObject &&
            calls.getVariableNamed(classic::objectOfAtom(style.atom), property, value.atom, 0, nullptr))
          out = show(calls, value.atom);
      }
      ScriptAtom::setUndefined(result);
      return out;
    };
    const std::string rule = "p { font-family: Arial; font-size: 12 }";
    EXPECT_EQ(parsed(rule, "p", "fontFamily"), "\"Arial\"");
    EXPECT_EQ(parsed(rule, "p", "fontSize"), "\"12 \"") << "the blank before the brace stays";
    EXPECT_EQ(parsed("h1, em { color: #ff0000; }", "h1", "color"), "\"#ff0000\"");
    EXPECT_EQ(parsed("h1, em { color: #ff0000; }", "em", "color"), "\"#ff0000\"");
    EXPECT_EQ(parsed("p { /* a note */ color: red; }", "p", "color"), "\"red\"") << "comments before a name";
    EXPECT_EQ(parsed("p { color: red", "p", "color"), "null") << "a value cut by the end";
    std::string many;
    // Builds "s0," to "s16,", seventeen selectors. The last comma is then turned into a blank, so
    // that the number of selectors is the one thing wrong with the rule.
    for (int32_t i = 0; i < 17; ++i) many += "s" + std::to_string(i) + ",";
    many.back() = ' ';
    EXPECT_EQ(parsed(many + "{ color: red; }", "s0", "color"), "null") << "seventeen selectors";
    // Sixteen selectors are the most a rule may have. The last one, s15, is read to show that the
    // whole list was taken.
    std::string sixteen;
    for (int32_t i = 0; i < 16; ++i) sixteen += "s" + std::to_string(i) + (i < 15 ? "," : " ");
    EXPECT_EQ(parsed(sixteen + "{ color: red; }", "s15", "color"), "\"red\"");

    const auto family = [&](const std::string& list) {
      return call(calls, kStyleSheet, 102, sheet, {text(list)});
    };
    // Generic families become the player's underscore names. Other names keep their spelling, lose
    // their quotes and are joined by commas without blanks.
    EXPECT_EQ(family("sans-serif"), "\"_sans\"");
    EXPECT_EQ(family("Arial, \"Times New Roman\", serif"), "\"Arial,Times New Roman,_serif\"");
    EXPECT_EQ(family("\"Arial\" stray, serif"), "\"\"") << "a stray word drops the name and ends the list";
    EXPECT_EQ(call(calls, kStyleSheet, 102, sheet, {}), "null");

    const auto color = [&](const std::string& value) {
      return call(calls, kStyleSheet, 103, sheet, {text(value)});
    };
    // 0x00ff80 is 255 * 256 + 128, which is 65408. The form is strict: a # and exactly six hex
    // digits in either case, so five digits, a trailing blank or a missing # each give null.
    EXPECT_EQ(color("#00ff80"), "65408");
    EXPECT_EQ(color("#00FF80"), "65408");
    EXPECT_EQ(color("#00ff8"), "null");
    EXPECT_EQ(color("#00ff80 "), "null");
    EXPECT_EQ(color("00ff80"), "null");
  });
}

// A format over a range that crosses lines of three source formats interns
// one new format for each of them.
TEST_F(ClassicTextPlay, AFormatOverThreeSourceFormatsInternsThree) {
  start(8);
  run([&](classic::ClassicCalls&) {
    SObject* node = nodeAt(1);
    ScriptObject* field = textFieldObject(node);
    ASSERT_NE(field, nullptr);
    text::RichEdit* engine = node->props().textEditor;
    const auto apply = [&](int32_t begin, int32_t end, ScriptObject* format) {
      ScriptAtom result = callClassicNative(*side, kTextField, 102, field,
                                            {number(begin), number(end), classicObjectAtom(*side, format)});
      ScriptAtom::setUndefined(result);
    };
    // The text has eight characters: a line break at 2 and at 5, the b's at 3 and 4, the c's at 6
    // and 7. The ranges 0 to 3, 3 to 6 and 6 to 8 below therefore cover one line each, with its
    // break.
    ScriptAtom result = callClassicNative(*side, kTextField, 16, field, {text("aa\rbb\rcc")});
    ScriptAtom::setUndefined(result);
    ASSERT_EQ(engine->lineCount(), 3);
    apply(0, 3, newTextFormat({ScriptAtom{}, number(20)}));
    apply(3, 6, newTextFormat({ScriptAtom{}, number(24)}));
    apply(6, 8, newTextFormat({ScriptAtom{}, number(28)}));
    // Counted after the three sizes are in place, so the difference below is due to the bold call
    // alone.
    const int32_t before = engine->charFormatCount();
    ScriptAtom yes;
    ScriptAtom::setBoolean(yes, 1);
    // Bold is the fourth argument. The range 1 to 7 touches all three sizes, and each needs a bold
    // twin that keeps its own size, which makes three new formats.
    apply(1, 7, newTextFormat({ScriptAtom{}, ScriptAtom{}, ScriptAtom{}, yes}));
    EXPECT_EQ(engine->charFormatCount() - before, 3);
    text::EChar first{}, last{};
    // Character 0 lies before the range. Character 7 is the range's end, which is not included, so
    // both must stay without bold.
    ASSERT_TRUE(engine->charAt(0, &first) && engine->charAt(7, &last));
    EXPECT_FALSE(engine->charFormatAt(first.charFormat)->flags & text::kFormatBold) << "outside the range";
    EXPECT_FALSE(engine->charFormatAt(last.charFormat)->flags & text::kFormatBold);
  });
}

// A field's classic style sheet: attached by its styleSheet property, its
// "_styles" TextFormats applied to the HTML, applied again by the sheet's
// restyle after a style changed, and detached by a value that is no object.
TEST_F(ClassicTextPlay, AStyleSheetStylesAndRestylesItsFields) {
  start(8);
  run([&](classic::ClassicCalls& calls) {
    SObject* node = nodeAt(1);
    ScriptObject* field = textFieldObject(node);
    ASSERT_NE(field, nullptr);
    text::RichEdit* engine = node->props().textEditor;
    ScriptObject* sheet = classic::newScriptObject(side->services(), 0);
    hold(sheet);
    side->callEventHandler(sheet, nullptr, "", 0, true,
                           calls.natives()->builtinFunction(kStyleSheet, 0, true));
    ScriptAtom ignored;
    side->pop(ignored);
    ScriptAtom::setUndefined(ignored);
    ASSERT_EQ(sheet->kind(), 23);
    // The sheet's "_styles" object maps a selector to a TextFormat. Setting it by hand leaves the
    // CSS parser out of this case.
    ScriptObject* styles = classic::newScriptObject(side->services(), 0);
    ScriptObject* paragraph = newTextFormat({ScriptAtom{}, number(30)});
    styles->setVariableNamed("p", classicObjectAtom(*side, paragraph), 0);
    sheet->setVariableNamed("_styles", classicObjectAtom(*side, styles), 0);

    const auto callField = [&](int32_t index, ScriptAtom value) {
      ScriptAtom result = callClassicNative(*side, kTextField, index, field, {value});
      ScriptAtom::setUndefined(result);
    };
    // The height of the first character's format, or 0 when the field has no character or the
    // format is missing.
    const auto firstHeight = [&] {
      text::EChar ch{};
      const text::ECharFormat* format =
          engine->charAt(0, &ch) ? engine->charFormatAt(ch.charFormat) : nullptr;
      return format ? format->height : 0;
    };
    ScriptAtom on;
    ScriptAtom::setBoolean(on, 1);
    // The order matters: HTML on, sheet attached, then the markup, so the sheet's rule for p is in
    // force when the text is laid out.
    callField(32, on);
    callField(60, classicObjectAtom(*side, sheet));
    callField(20, text("<p>ab</p>"));
    // 30 * 20 is 600 twips, and the editor stores the height negated.
    EXPECT_EQ(firstHeight(), -600) << "30 points from the sheet's p (negated twips)";
    EXPECT_EQ(call(calls, kTextField, 59, field, {}) != "undefined", true);

    set(paragraph, kSize + 1, number(10));
    // The restyle is called on the sheet, not on the field, and no text is set again. The sheet
    // has to know its fields and go back to their HTML to give the new height, 10 * 20 negated.
    ScriptAtom result = callClassicNative(*side, kStyleSheet, 100, sheet, {});
    ScriptAtom::setUndefined(result);
    EXPECT_EQ(firstHeight(), -200) << "the restyle read the changed style";

    callField(60, text("none"));
    EXPECT_FALSE(engine->hasStyleSheet());
    EXPECT_EQ(call(calls, kTextField, 59, field, {}), "undefined");
  });
}

// A key that changes a bound field's text writes the variable and then
// calls the function named after it with "_changed" appended on the
// field's timeline; Enter, which changes nothing
// in a one-line field, calls nothing, and a field whose timeline has no
// such function types as before.
TEST_F(ClassicTextPlay, AnEditedBoundFieldCallsItsVariablesChangedFunction) {
  // Two one-line fields lie on one stage, from 10 to 50 and from 100 to 140 pixels down. Clicks at
  // 20 and 110 pixels down therefore each hit one of them.
  mw::Movie m(8, mw::Rect{0, 240 * kTextTwips, 0, 180 * kTextTwips}, 12.0);
  mw::EditTextDef def;
  def.bounds = {0, 200 * kTextTwips, 0, 40 * kTextTwips};
  def.text = "ab";
  def.variableName = "v";
  const uint16_t id = m.takeId();
  m.add(mw::defineEditText(id, def));
  m.frame().place(1, id).at(10 * kTextTwips, 10 * kTextTwips);
  // The variable name belongs to the definition, so the second field needs a definition and an id
  // of its own, though all else is the same.
  def.variableName = "w";
  const uint16_t other = m.takeId();
  m.add(mw::defineEditText(other, def));
  m.frame().place(2, other).at(10 * kTextTwips, 100 * kTextTwips);
  m.showFrame();
  m.showFrame();
  // A third frame gives the nextFrame handler room to move the root twice, from 0 to 1 and from 1
  // to 2.
  m.showFrame();
  startWith(m.fws());
  giveTheRootAChangedFunction();
  // The click gives the field the focus; without it the keys typed below would not reach the
  // field.
  played->mouseInput(player::MouseEventKind::kPress, 20 * kTextTwips, 20 * kTextTwips);
  played->mouseInput(player::MouseEventKind::kRelease, 20 * kTextTwips, 20 * kTextTwips);
  // The later counts start from 0, so this makes sure that neither the click nor the set-up has
  // run the handler.
  ASSERT_EQ(rootFrame(), 0);
  type(88, 'x');
  EXPECT_EQ(rootFrame(), 1) << "v_changed ran";
  type(13, 13);
  EXPECT_EQ(rootFrame(), 1) << "an unchanged text calls nothing";
  type(89, 'y');
  EXPECT_EQ(rootFrame(), 2);
  played->mouseInput(player::MouseEventKind::kPress, 20 * kTextTwips, 110 * kTextTwips);
  played->mouseInput(player::MouseEventKind::kRelease, 20 * kTextTwips, 110 * kTextTwips);
  type(90, 'z');
  EXPECT_EQ(rootFrame(), 2) << "the root has no w_changed";
  std::string typed;
  // "abz" shows that the z went into the second field although no function was called. The length
  // of 100 asked for is beyond the end of the text, and the answer stops there.
  run([&](classic::ClassicCalls&) { typed = nodeAt(2)->props().textEditor->getTextBytes(0, 100); });
  EXPECT_EQ(typed, "abz");
}

// A field bound through a path calls the function the path leads to:
// "_root.v" calls the root's "v_changed", not a property named
// "_root.v_changed".
TEST_F(ClassicTextPlay, AFieldBoundThroughAPathCallsTheChangedFunctionThePathNames) {
  mw::Movie m(8, mw::Rect{0, 240 * kTextTwips, 0, 180 * kTextTwips}, 12.0);
  mw::EditTextDef def;
  def.bounds = {0, 200 * kTextTwips, 0, 40 * kTextTwips};
  def.text = "ab";
  def.variableName = "_root.v";
  const uint16_t id = m.takeId();
  m.add(mw::defineEditText(id, def));
  m.frame().place(1, id).at(10 * kTextTwips, 10 * kTextTwips);
  m.showFrame();
  // The second frame is where the handler takes the root, so one call can be seen as a step from 0
  // to 1.
  m.showFrame();
  startWith(m.fws());
  giveTheRootAChangedFunction();
  played->mouseInput(player::MouseEventKind::kPress, 20 * kTextTwips, 20 * kTextTwips);
  played->mouseInput(player::MouseEventKind::kRelease, 20 * kTextTwips, 20 * kTextTwips);
  ASSERT_EQ(rootFrame(), 0);
  type(88, 'x');
  // Had the whole string "_root.v_changed" been looked up as one name, nothing would have been
  // found and the root would still be at frame 0.
  EXPECT_EQ(rootFrame(), 1) << "the root's v_changed ran";
}

}  // namespace
}  // namespace player::test
