// The component set of the application block in played movies, through the
// script harness: every class made as declared (base, interfaces, kind and
// the depth of its scope chain, typed here), the initializers' nesting seen
// by a recording method table (each class initializer noted as it
// returns), a self lookup inside a running initializer (fixture block
// "selfseekfixtures"), the symbol-class walk going on past an unknown
// name, a document class that is no Sprite, the embedded movie binding its
// 48 pairs (each class to its character), Button_upSkin's size and grid and its nine-part stretch against
// rsvg-convert, and ComponentEvent's members.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/SymbolClassTable.h"
#include "player/core/CorePlayer.h"
#include "player/display/CharacterDefinition.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/SelfSeekFixtureBodies.h"
#include "host/tests/selfseekfixturesAbc.h"
#include "tools/moviewriter/Movie.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
namespace app = velmora::abc::app;
using velmora::Atom;
using Names = std::vector<std::string>;

// The stage size in pixels. Movie bounds are given in twentieths of a pixel, so they multiply by
// 20: 240 x 80 px becomes 4800 x 1600. The SVG reference is drawn from the same two constants, so
// changing one here resizes both sides of the picture comparison.
constexpr int32_t kWidth = 240, kHeight = 80;

// A movie of the application block's stub (lazy) whose symbol classes are
// the pairs given, each name but "" bound to a one-frame sprite of a 20 x 10
// px rectangle, "" standing for the main timeline's class.
std::vector<uint8_t> appMovie(const std::vector<std::string>& linked, const char* document) {
  // Rectangles are given as left, right, top, bottom, not as x, y, width, height.
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  mw::ShapeDef box;
  // 400 x 200 twentieths is the 20 x 10 px box whose width and height
  // BindingReportsEachFailedPairAndGoesOn reads back to tell that a pair was bound.
  box.rectangle({0, 400, 0, 200}, box.addFill(mw::FillStyle::solid({0, 0, 200, 255})));
  const uint16_t shape = m.defineShape(box, 3);
  std::vector<mw::Symbol> symbols;
  // The one shape is shared, but a sprite is defined per name, so the linked names get different
  // character ids. The pairs keep the caller's order, which lets a test put a failing name in
  // front of a good one.
  for (const std::string& name : linked) {
    mw::Timeline frames;
    frames.place(1, shape);
    frames.showFrame();
    symbols.push_back({m.defineSprite(frames), name});
  }
  // Character 0 is the main timeline. Its pair comes after the linked ones, and with a null
  // document no class is named for it at all.
  if (document) symbols.push_back({0, document});
  // The code goes in ahead of the symbol-class tag, because the names in that tag are looked up
  // among the classes this code defines.
  m.add(mw::doAbc2(1, "", app::kStub));
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// The lookup defines the class if it has not been used yet, and throws inside the script call when
// there is none of that name, so no null test follows. The cast is unchecked: the name must be
// that of a class.
velmora::ClassClosure* classOf(ScriptAccess& s, const char* name) {
  return static_cast<velmora::ClassClosure*>(velmora::atomPtr(s.classNamed(name)));
}

// Gives the dotted form the tables here use. A class in the unnamed package has an empty namespace
// URI and comes out bare: "Button_upSkin" or "Object", against "pz.core.UIComponent".
std::string qualified(const velmora::Traits* t) {
  const std::string uri = velmora::toUtf8String(t->ns()->uri());
  const std::string local = velmora::toUtf8String(t->name());
  return uri.empty() ? local : uri + "." + local;
}

// The kinds exclude one another in the table, though the traits answer two separate questions:
// isInterface is compared for all rows, isDynamic only for those that are not interfaces.
constexpr int32_t kInterface = -1, kSealed = 0, kDynamic = 1;
// One expected class. The scope depth is the script's global object plus one scope for each class
// in the base chain. A class on Object has 2. One on EventDispatcher has 3 (global, Object,
// EventDispatcher). UIComponent has 7, as Object, EventDispatcher, DisplayObject,
// InteractiveObject, DisplayObjectContainer and Sprite lie above it, and BaseButton, one step
// further down, has 8. An interface has no base, which leaves 1. A class moved to another base
// therefore needs both its base and its depth changed, and so do its subclasses' depths.
struct ClassRow {
  const char* name;
  const char* base;  // "" for an interface
  std::vector<const char*> interfaces;
  int32_t kind;
  uint32_t scopeDepth;  // the script's global object counted
};

// The component set's classes with their declared kinds; the skins below.
const ClassRow kClasses[] = {
    {"pz.core.UIComponent", "plumo.display.Sprite", {}, kSealed, 7},
    {"pz.core.InvalidationType", "Object", {}, kSealed, 2},
    {"pz.core.ComponentShim", "plumo.display.MovieClip", {}, kDynamic, 8},
    {"pz.managers.StyleManager", "Object", {}, kSealed, 2},
    {"pz.managers.FocusManager", "Object", {"pz.managers.IFocusManager"}, kSealed, 2},
    {"pz.managers.IFocusManager", "", {}, kInterface, 1},
    {"pz.managers.IFocusManagerComponent", "", {}, kInterface, 1},
    {"pz.managers.IFocusManagerGroup", "", {}, kInterface, 1},
    {"pz.events.ComponentEvent", "plumo.events.Event", {}, kSealed, 3},
    {"pz.controls.BaseButton", "pz.core.UIComponent", {}, kSealed, 8},
    {"pz.controls.LabelButton", "pz.controls.BaseButton", {"pz.managers.IFocusManagerComponent"}, kSealed, 9},
    {"pz.controls.Button", "pz.controls.LabelButton", {"pz.managers.IFocusManagerComponent"}, kSealed, 10},
    {"pz.controls.ButtonLabelPlacement", "Object", {}, kSealed, 2},
    {"pz.controls.RadioButton",
     "pz.controls.LabelButton",
     {"pz.managers.IFocusManagerGroup", "pz.managers.IFocusManagerComponent"},
     kSealed,
     10},
    {"pz.controls.RadioButtonGroup", "plumo.events.EventDispatcher", {}, kSealed, 3},
    {"pz.controls.ScrollBar", "pz.core.UIComponent", {}, kSealed, 8},
    {"pz.controls.ScrollBarDirection", "Object", {}, kSealed, 2},
    {"pz.events.ScrollEvent", "plumo.events.Event", {}, kSealed, 3},
    {"pz.containers.BaseScrollPane", "pz.core.UIComponent", {}, kSealed, 8},
    {"pz.controls.ScrollPolicy", "Object", {}, kSealed, 2},
    {"pz.containers.UILoader", "pz.core.UIComponent", {}, kSealed, 8},
    // The list classes.
    {"pz.data.DataProvider", "plumo.events.EventDispatcher", {}, kSealed, 3},
    {"pz.data.SimpleCollectionItem", "Object", {}, kDynamic, 2},
    {"pz.data.TileListCollectionItem", "Object", {}, kDynamic, 2},
    {"pz.events.DataChangeEvent", "plumo.events.Event", {}, kSealed, 3},
    {"pz.events.DataChangeType", "Object", {}, kSealed, 2},
    {"pz.events.ListEvent", "plumo.events.Event", {}, kSealed, 3},
    {"pz.controls.listClasses.ICellRenderer", "", {}, kInterface, 1},
    {"pz.controls.listClasses.ListData", "Object", {}, kSealed, 2},
    {"pz.controls.listClasses.TileListData", "pz.controls.listClasses.ListData", {}, kSealed, 3},
    {"pz.controls.listClasses.CellRenderer",
     "pz.controls.LabelButton",
     {"pz.controls.listClasses.ICellRenderer", "pz.managers.IFocusManagerComponent"},
     kSealed,
     10},
    {"pz.controls.listClasses.ImageCell",
     "pz.controls.listClasses.CellRenderer",
     {"pz.controls.listClasses.ICellRenderer"},
     kSealed,
     11},
    {"pz.controls.SelectableList",
     "pz.containers.BaseScrollPane",
     {"pz.managers.IFocusManagerComponent"},
     kSealed,
     9},
    {"pz.controls.TileList",
     "pz.controls.SelectableList",
     {"pz.managers.IFocusManagerComponent"},
     kSealed,
     10},
    {"Tidewell_plm.MainTimeline", "plumo.display.MovieClip", {}, kDynamic, 8},
    // The file-dialogs movie's document (app/dialogs), shipped in the block.
    {"dialogs.FileDialogsDocument", "plumo.display.Sprite", {}, kSealed, 7},
};

// The skins need no rows of their own: they sit in the unnamed package and share one shape, a
// dynamic class directly on MovieClip at depth 8, which the test fills in around the name.
const char* const kSkins[] = {
    "Button_disabledSkin",
    "Button_downSkin",
    "Button_emphasizedSkin",
    "Button_overSkin",
    "Button_selectedDisabledSkin",
    "Button_selectedDownSkin",
    "Button_selectedOverSkin",
    "Button_selectedUpSkin",
    "Button_upSkin",
    "CellRenderer_disabledSkin",
    "CellRenderer_downSkin",
    "CellRenderer_overSkin",
    "CellRenderer_selectedDisabledSkin",
    "CellRenderer_selectedDownSkin",
    "CellRenderer_selectedOverSkin",
    "CellRenderer_selectedUpSkin",
    "CellRenderer_upSkin",
    "RadioButton_disabledIcon",
    "RadioButton_downIcon",
    "RadioButton_overIcon",
    "RadioButton_selectedDisabledIcon",
    "RadioButton_selectedDownIcon",
    "RadioButton_selectedOverIcon",
    "RadioButton_selectedUpIcon",
    "RadioButton_upIcon",
    "ScrollArrowDown_disabledSkin",
    "ScrollArrowDown_downSkin",
    "ScrollArrowDown_overSkin",
    "ScrollArrowDown_upSkin",
    "ScrollArrowUp_disabledSkin",
    "ScrollArrowUp_downSkin",
    "ScrollArrowUp_overSkin",
    "ScrollArrowUp_upSkin",
    "ScrollBar_thumbIcon",
    "ScrollThumb_downSkin",
    "ScrollThumb_overSkin",
    "ScrollThumb_upSkin",
    "ScrollTrack_skin",
    "TileList_skin",
    "focusRectSkin",
};

// Checks one row against the class as it was made. The closure's own traits describe the class
// object, so the base, the interfaces and the kind are read from itraits, the traits of its
// instances, while the scope chain is read from the closure's traits.
void expectClass(ScriptAccess& s, const ClassRow& row) {
  SCOPED_TRACE(row.name);
  velmora::ClassClosure* made = classOf(s, row.name);
  const velmora::Traits* itraits = made->traits()->itraits;
  EXPECT_EQ(qualified(itraits), row.name);
  // An interface has no base traits. The empty string stands in for them and matches the "" in its
  // row, and a null base is never dereferenced.
  EXPECT_EQ(itraits->base ? qualified(itraits->base) : std::string(), row.base);
  EXPECT_EQ(itraits->isInterface(), row.kind == kInterface);
  if (row.kind != kInterface) {
    EXPECT_EQ(itraits->isDynamic(), row.kind == kDynamic);
  }
  // The subtype test also accepts what a class inherits, so a row need not repeat its base's
  // interfaces. It proves that the listed ones are there, not that there are no others.
  for (const char* name : row.interfaces)
    EXPECT_TRUE(itraits->isSubtypeOf(classOf(s, name)->traits()->itraits)) << "implements " << name;
  // The assertion guards the dereference below it. It returns from this function only, so the
  // remaining rows are still checked.
  ASSERT_NE(made->traits()->declaringScope, nullptr);
  EXPECT_EQ(made->traits()->declaringScope->size, row.scopeDepth);
  EXPECT_FALSE(itraits->isFinal()) << "no class of the set is final";
}

TEST(ComponentSetPlay, EveryClassIsMadeWithItsBaseInterfacesKindAndScope) {
  ScriptHarness movie(&appblock::descriptor(), appMovie({}, "Tidewell_plm.MainTimeline"));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    // The block is lazy: a class is made when its name is first looked up. Going through both
    // tables is what makes the classes here, and the trace names the row that failed.
    for (const ClassRow& row : kClasses) expectClass(s, row);
    for (const char* skin : kSkins) expectClass(s, {skin, "plumo.display.MovieClip", {}, kDynamic, 8});
    // The class initializers store the constants: the first and last of each class.
    const struct {
      const char* owner;
      const char* constant;
      const char* value;
    } constants[] = {
        {"pz.core.InvalidationType", "ALL", "all"},
        {"pz.core.InvalidationType", "SELECTED", "selected"},
        {"pz.controls.ButtonLabelPlacement", "BOTTOM", "bottom"},
        {"pz.controls.ButtonLabelPlacement", "RIGHT", "right"},
        {"pz.controls.ScrollBarDirection", "VERTICAL", "vertical"},
        {"pz.controls.ScrollBarDirection", "HORIZONTAL", "horizontal"},
        {"pz.controls.ScrollPolicy", "ON", "on"},
        {"pz.controls.ScrollPolicy", "OFF", "off"},
        {"pz.events.ScrollEvent", "SCROLL", "scroll"},
        {"pz.events.DataChangeType", "CHANGE", "change"},
        {"pz.events.DataChangeType", "SORT", "sort"},
        {"pz.events.DataChangeEvent", "DATA_CHANGE", "dataChange"},
        {"pz.events.DataChangeEvent", "PRE_DATA_CHANGE", "preDataChange"},
        {"pz.events.ListEvent", "ITEM_ROLL_OUT", "itemRollOut"},
        {"pz.events.ListEvent", "ITEM_DOUBLE_CLICK", "itemDoubleClick"},
    };
    // Reading a constant through the class object shows that the static initializer ran and stored
    // it, since the values are set there.
    for (const auto& c : constants)
      EXPECT_EQ(s.text(s.get(s.classNamed(c.owner), c.constant)), c.value) << c.owner << "." << c.constant;
  }));
  // Ties the tables to the block: a class added to the block fails here until it gets a row or a
  // skin name. A name must stand in the tables only once, because a repeated one would make up the
  // count for one left out.
  EXPECT_EQ(std::size(kClasses) + std::size(kSkins), app::kClassCount);
}

// Each focus interface declares its members (an accessor or a method a
// name), and a class that implements it binds each of them in the
// interface's namespace to its own public member.
TEST(ComponentSetPlay, TheFocusInterfacesDeclareTheirMembersAndTheirClassesBindThem) {
  ScriptHarness movie(&appblock::descriptor(), appMovie({}, "Tidewell_plm.MainTimeline"));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    // For each interface, a class to test it on and its full member list. True marks an accessor
    // and false a method, so a method turned into a getter shows up as a difference.
    const struct {
      const char* name;
      const char* implementer;
      std::map<std::string, bool> members;  // name: an accessor
    } interfaces[] = {
        {"pz.managers.IFocusManager",
         "pz.managers.FocusManager",
         {{"defaultButton", true},
          {"defaultButtonEnabled", true},
          {"nextTabIndex", true},
          {"showFocusIndicator", true},
          {"getFocus", false},
          {"setFocus", false},
          {"showFocus", false},
          {"hideFocus", false},
          {"activate", false},
          {"deactivate", false},
          {"findFocusManagerComponent", false},
          {"getNextFocusManagerComponent", false}}},
        {"pz.managers.IFocusManagerComponent",
         "pz.controls.LabelButton",
         {{"focusEnabled", true},
          {"mouseFocusEnabled", true},
          {"tabEnabled", true},
          {"tabIndex", true},
          {"setFocus", false},
          {"drawFocus", false}}},
        {"pz.managers.IFocusManagerGroup",
         "pz.controls.RadioButton",
         {{"groupName", true}, {"selected", true}}},
    };
    velmora::AvmCore* core = s.toplevel()->core();
    for (const auto& row : interfaces) {
      SCOPED_TRACE(row.name);
      const velmora::TraitsBindings* declared = classOf(s, row.name)->traits()->itraits->getTraitsBindings();
      velmora::Traits* implementer = classOf(s, row.implementer)->traits()->itraits;
      const velmora::TraitsBindings* bound = implementer->getTraitsBindings();
      // Public names are bound under an API version. The lookup has to use the version of the
      // implementer's own pool to find its public members.
      velmora::Namespace* publicNs =
          core->versionedNamespace(core->publicNamespace(), implementer->pool->api);
      std::map<std::string, bool> found;
      // Index 0 both starts the walk and ends it: nextIndex(0) gives the first entry, and 0 comes
      // back when there are no more.
      for (uint32_t i = declared->bindings.nextIndex(0); i; i = declared->bindings.nextIndex(i)) {
        const auto& e = declared->bindings.entryAt(i);
        const std::string name = velmora::toUtf8String(e.name);
        found[name] = velmora::isAccessorBinding(e.value);
        // The same member name is looked up twice in the implementer, first in the namespace the
        // interface declares it in and then in the public one.
        const velmora::Multiname own(e.ns, e.name);
        const velmora::Multiname open(publicNs, e.name);
        // This has to be checked as well as the equality after it: a member missing under both
        // names would give kBindNone twice, and the two would compare equal.
        EXPECT_NE(bound->findBinding(own), velmora::kBindNone) << name << " bound by " << row.implementer;
        // Equal bindings mean that a call through the interface and a call by the public name
        // reach the same member.
        EXPECT_EQ(bound->findBinding(own), bound->findBinding(open)) << name << " is the public member";
      }
      // Comparing whole maps catches a member the interface has beyond the list as well as one it
      // lacks.
      EXPECT_EQ(found, row.members);
    }
  }));
}

// The application block with each class initializer noted as it returns
// (a class is defined when its static initializer has run) and each
// script initializer counted as it starts.
struct RecordingBlock {
  RecordingBlock() : descriptor(appblock::descriptor()) {
    // The method entries are copied before anything is changed, so the table behind
    // appblock::descriptor(), which the other tests use, keeps its own adapters.
    entries.assign(descriptor.methodTable.entries,
                   descriptor.methodTable.entries + descriptor.methodTable.count);
    for (uint32_t i = 0; i < entries.size(); ++i) {
      // Names and entries run in parallel by method index. A name ending in "$cinit" is a class
      // initializer and one ending in "$init" a script's. The two endings cannot both match, since
      // "$cinit" has a c after the dollar sign. Other methods keep their adapter.
      const std::string name = descriptor.methodNames[i];
      const bool classInit = name.ends_with("$cinit");
      if (!classInit && !name.ends_with("$init")) continue;
      // The old adapter is saved before it is replaced below. For a class, the six characters of
      // "$cinit" are cut off: "pz.controls.Button$cinit" is noted as "pz.controls.Button". The
      // table is keyed by function, so the initializers must be distinct functions.
      recorded()[entries[i].function] = {entries[i].adapter,
                                         classInit ? name.substr(0, name.size() - 6) : ""};
      // Only the adapter changes. The entry's function stays, and record is handed that function
      // and finds the saved adapter by it.
      entries[i].adapter = &record;
    }
    // From here the descriptor points into this object's vectors. A copy of the object would still
    // point into the first one, and the block has to outlive the harness that plays it, so the
    // test declares it before the harness.
    descriptor.methodTable.entries = entries.data();
    // The copy gets script and activation cells of its own, all null at the start, instead of
    // sharing those of the block it was copied from.
    scriptCells.assign(descriptor.scriptCount, nullptr);
    activationCells.assign(descriptor.methodTable.count, nullptr);
    descriptor.scriptCells = scriptCells.data();
    descriptor.activationCells = activationCells.data();
    // The record is static and outlives the object, so a new block starts by clearing it. For the
    // same reason only one recording block can be in use at a time.
    defined().clear();
    scriptRuns() = 0;
  }

  // What is needed to run a replaced initializer and to note it afterwards.
  struct Original {
    velmora::AotEntryAdapter adapter;
    std::string defines;  // empty for a script initializer
  };
  // Static because the adapter is a plain function pointer: record receives no object, only the
  // function and its arguments.
  static std::map<velmora::AotFunction, Original>& recorded() {
    static std::map<velmora::AotFunction, Original> table;
    return table;
  }
  static Names& defined() {
    static Names names;
    return names;
  }
  static int32_t& scriptRuns() {
    static int32_t runs = 0;
    return runs;
  }
  // Stands in for the adapter of each initializer: it finds the saved one, lets it do the call and
  // passes its result on unchanged.
  static velmora::AotWord record(velmora::AotFunction function, const velmora::AotWord* arguments) {
    // The run time asks an adapter its result kind with no function: every
    // initializer answers an Atom.
    if (!function) return recorded().begin()->second.adapter(nullptr, nullptr);
    const auto found = recorded().find(function);
    if (found == recorded().end()) {
      ADD_FAILURE() << "an adapter call for a function not recorded ";
      return 0;
    }
    const Original& original = found->second;
    // A script is counted before its call and a class noted after it. Initializers nest, so the
    // class that finishes first is listed first: UIComponent comes before BaseButton although
    // Button was the one asked for. An initializer that throws never reaches the note, and its
    // class is not listed.
    if (original.defines.empty()) ++scriptRuns();
    const velmora::AotWord result = original.adapter(function, arguments);
    if (!original.defines.empty()) defined().push_back(original.defines);
    return result;
  }
  // What was defined (and how many scripts ran) since the last call.
  Names take(int32_t* runs) {
    // Reading also empties the record, so a step sees only what happened since the one before. A
    // call left out would push its classes into the next step's list.
    Names out = defined();
    *runs = scriptRuns();
    defined().clear();
    scriptRuns() = 0;
    return out;
  }

  velmora::AotAbcDescriptor descriptor;
  std::vector<velmora::AotMethodEntry> entries;
  std::vector<void*> scriptCells, activationCells;
};

TEST(ComponentSetPlay, InitializersNestSoTheInnermostClassIsDefinedFirstAndRunOnce) {
  RecordingBlock block;
  ScriptHarness movie(&block.descriptor, appMovie({}, "Tidewell_plm.MainTimeline"));
  ASSERT_TRUE(movie.step(1));
  int32_t runs = 0;
  // The document's bases belong to the player's own classes, which this block does not record, so
  // one name is all that appears.
  EXPECT_EQ(block.take(&runs), (Names{"Tidewell_plm.MainTimeline"})) << "the document class alone";
  EXPECT_EQ(runs, 1);
  // The steps share one movie and depend on their order. RadioButton lists only two names because
  // the Button step has already defined LabelButton, its bases and IFocusManagerComponent. The
  // last step asks for Button again and expects nothing. A step moved or added changes what the
  // later ones must list.
  const struct {
    const char* resolved;
    Names defined;
  } steps[] = {
      // An interface that a class declares is defined while that class is
      // created, after its bases.
      {"pz.controls.Button",
       {"pz.core.UIComponent", "pz.controls.BaseButton", "pz.managers.IFocusManagerComponent",
        "pz.controls.LabelButton", "pz.controls.Button"}},
      {"pz.controls.RadioButton", {"pz.managers.IFocusManagerGroup", "pz.controls.RadioButton"}},
      {"Button_upSkin", {"Button_upSkin"}},
      {"pz.controls.Button", {}},
  };
  for (const auto& step : steps) {
    Atom first = 0;
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) { first = s.classNamed(step.resolved); }));
    EXPECT_EQ(block.take(&runs), step.defined) << step.resolved;
    // Each class has a script of its own, so the scripts run must equal the classes listed: five
    // for Button, two for RadioButton, none for the repeated Button.
    EXPECT_EQ(runs, int32_t(step.defined.size())) << step.resolved << ": one script run a class defined";
    // The second lookup must return the very same class object. An equal-looking class made again
    // would fail here even if its initializers went unnoticed.
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) { EXPECT_EQ(s.classNamed(step.resolved), first); }));
    EXPECT_EQ(block.take(&runs), Names{}) << "a second lookup runs nothing";
  }
}

TEST(ComponentSetPlay, ALookupInsideARunningInitializerFindsTheHalfMadeGlobalAndNeverReenters) {
  namespace fx = velmora::abc::selfseekfixtures;
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::doAbc2(1, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, "fx.selfseek.SeekDocument"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  // This movie plays the fixture block alone, so its document class comes from that block too.
  ScriptHarness movie(&fx::kDescriptor, m.fws());
  ASSERT_TRUE(movie.step(1));
  // The counter belongs to the fixture and is not reset here, so the test compares with its value
  // before the lookup and not with a fixed number.
  const int32_t before = selfSeekerRuns();
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const ScriptAccess::Thrown first = s.thrown([&] { s.classNamed("fx.selfseek.SelfSeeker"); });
    EXPECT_EQ(first.errorClass, "TypeError");
    // Error 1009 is the access through a null reference. The inner lookup gets the global object
    // whose class slot is not filled yet, and using that empty slot throws, which ends the
    // initializer.
    EXPECT_EQ(first.id, 1009);
    EXPECT_EQ(selfSeekerRuns(), before + 1) << "the inner lookup did not run the initializer again";
    // The slot stays empty: the name holds no class from now on.
    const ScriptAccess::Thrown again = s.thrown([&] { s.classNamed("fx.selfseek.SelfSeeker"); });
    // Error 1014 is the one for a class that could not be found. The count stays the same, so the
    // failed initializer is not tried a second time.
    EXPECT_EQ(again.id, 1014);
    EXPECT_EQ(selfSeekerRuns(), before + 1);
  }));
}

TEST(ComponentSetPlay, BindingReportsEachFailedPairAndGoesOn) {
  {
    // The unknown name comes first on purpose: the good pair after it is bound only if the walk
    // goes on past the failure.
    ScriptHarness movie(&appblock::descriptor(),
                        appMovie({"pz.NoSuchClass", "Button_upSkin"}, "Tidewell_plm.MainTimeline"));
    ASSERT_TRUE(movie.step(1));
    EXPECT_NE(movie.trace().find("ReferenceError: Error #1014: Class pz::NoSuchClass could not be found."),
              std::string::npos)
        << movie.trace();
    // Error 1065 is the one for an undefined variable. A symbol name that leads nowhere must be
    // reported as a missing class, not by that error.
    EXPECT_EQ(movie.trace().find("#1065"), std::string::npos) << movie.trace();
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
      const Atom skin = s.construct("Button_upSkin");
      EXPECT_EQ(velmora::atomToNumber(s.get(skin, "width")), 20) << "the next pair bound its sprite";
      EXPECT_EQ(velmora::atomToNumber(s.get(skin, "height")), 10);
    }));
  }
  // This class does exist in the block, but it extends Event, so the lookup succeeds and the link
  // to the root is what gets refused.
  ScriptHarness movie(&appblock::descriptor(), appMovie({"Button_upSkin"}, "pz.events.ComponentEvent"));
  ASSERT_TRUE(movie.step(1));
  EXPECT_NE(movie.trace().find("TypeError: Error #2023: Class pz.events.ComponentEvent must inherit from "
                               "Sprite to link to the root."),
            std::string::npos)
      << movie.trace();
}

// The movie's symbol-class pairs but the document's, in the tag's order.
const struct {
  // The character id inside the embedded movie. The 47 rows and the document's pair make up the
  // 48, and the ids must follow the movie whenever its symbols are numbered anew.
  uint16_t character;
  const char* name;
} kMoviePairs[] = {
    {94, "pz.containers.UILoader"},
    {88, "pz.controls.Button"},
    {87, "Button_upSkin"},
    {85, "Button_selectedUpSkin"},
    {83, "Button_selectedOverSkin"},
    {81, "Button_selectedDownSkin"},
    {79, "Button_selectedDisabledSkin"},
    {77, "Button_overSkin"},
    {75, "Button_emphasizedSkin"},
    {73, "Button_downSkin"},
    {71, "Button_disabledSkin"},
    {69, "pz.controls.RadioButton"},
    {68, "RadioButton_selectedDisabledIcon"},
    {67, "RadioButton_selectedDownIcon"},
    {66, "RadioButton_selectedOverIcon"},
    {64, "RadioButton_selectedUpIcon"},
    {60, "RadioButton_disabledIcon"},
    {58, "RadioButton_downIcon"},
    {56, "RadioButton_overIcon"},
    {54, "RadioButton_upIcon"},
    {52, "pz.controls.TileList"},
    {51, "TileList_skin"},
    {49, "pz.controls.listClasses.CellRenderer"},
    {48, "CellRenderer_selectedUpSkin"},
    {46, "CellRenderer_selectedOverSkin"},
    {44, "CellRenderer_selectedDownSkin"},
    {42, "CellRenderer_selectedDisabledSkin"},
    {40, "CellRenderer_overSkin"},
    {38, "CellRenderer_downSkin"},
    {36, "CellRenderer_disabledSkin"},
    {34, "CellRenderer_upSkin"},
    {32, "pz.controls.ScrollBar"},
    {31, "ScrollBar_thumbIcon"},
    {29, "ScrollArrowUp_disabledSkin"},
    {28, "ScrollArrowDown_disabledSkin"},
    {26, "ScrollArrowDown_upSkin"},
    {25, "ScrollThumb_upSkin"},
    {23, "ScrollArrowUp_upSkin"},
    {21, "ScrollArrowUp_overSkin"},
    {19, "ScrollThumb_overSkin"},
    {17, "ScrollArrowDown_overSkin"},
    {15, "ScrollThumb_downSkin"},
    {13, "ScrollArrowDown_downSkin"},
    {11, "ScrollArrowUp_downSkin"},
    {7, "focusRectSkin"},
    {5, "ScrollTrack_skin"},
    {3, "pz.core.ComponentShim"},
};

TEST(ComponentSetPlay, TheEmbeddedMovieBindsItsPairsWithoutAnError) {
  // The harness takes a vector of its own, so the embedded bytes are copied into one.
  const auto embedded = appmovie::embeddedMovie();
  ScriptHarness movie(&appblock::descriptor(), std::vector<uint8_t>(embedded.begin(), embedded.end()));
  ASSERT_TRUE(movie.step(2));
  // Error reports in the trace carry this word, as in "ReferenceError: Error #1014", so a single
  // search covers them whatever their number.
  EXPECT_EQ(movie.trace().find("Error"), std::string::npos) << movie.trace();
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    velmora::SymbolClassTable* table = s.toplevel()->symbolClassTable(s.player().rootPlayer());
    ASSERT_NE(table, nullptr);
    for (const auto& pair : kMoviePairs) {
      // The table is keyed by instance traits, the same ones expectClass reads. Looking the class
      // up first makes sure that it has been made and its traits exist.
      const player::CharacterDefinition* bound =
          table->characterForTraits(classOf(s, pair.name)->traits()->itraits);
      ASSERT_NE(bound, nullptr) << pair.name;
      EXPECT_EQ(bound->id, pair.character) << pair.name;
    }
    // More than one frame shows that the document is the movie's own main timeline.
    EXPECT_TRUE(velmora::atomToNumber(s.get(s.document(), "totalFrames")) > 1);
    EXPECT_EQ(qualified(static_cast<velmora::ScriptObject*>(velmora::atomPtr(s.document()))->traits()),
              "Tidewell_plm.MainTimeline");
  }));
}

// Button_upSkin's grid cuts its 82 x 22 px rectangle at x 7 and 75 and y 5
// and 16; stretched to w x h, the corners keep their size, the edges
// stretch along their edge and the centre both ways. The nine parts drawn
// at (x, y), each a rectangle of the skin's colour. (The skin's art is one
// rectangle over its whole bounds, so the parts meet edge to edge.)
std::string slicedSkinSvg(int32_t x, int32_t y, int32_t w, int32_t h) {
  // The right margin is 82 - 75 = 7 px and the bottom one 22 - 16 = 6 px, while the top one is 5.
  // For 200 x 44 the cuts fall at x 0, 7, 193, 200 and y 0, 5, 38, 44, so the centre grows from 68
  // x 11 to 186 x 33 and the corners keep their size.
  const double columns[] = {0, 7, double(w - 7), double(w)};
  const double rows[] = {0, 5, double(h - 6), double(h)};
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\">"
      << "<rect x=\"0\" y=\"0\" width=\"" << kWidth << "\" height=\"" << kHeight << "\" fill=\"#FFFFFF\"/>";
  // A part runs from one cut to the next in both directions, so neighbours share an edge.
  // crispEdges keeps the renderer from blending colours along those shared edges.
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c)
      svg << "<rect x=\"" << x + columns[c] << "\" y=\"" << y + rows[r] << "\" width=\""
          << columns[c + 1] - columns[c] << "\" height=\"" << rows[r + 1] - rows[r]
          << "\" fill=\"#EAC5D2\" shape-rendering=\"crispEdges\"/>";
  svg << "</svg>";
  return svg.str();
}

TEST(ComponentSetPlay, ButtonUpSkinShowsItsSymbolWithItsGridAndStretchesByIt) {
  {
    const auto embedded = appmovie::embeddedMovie();
    ScriptHarness movie(&appblock::descriptor(), std::vector<uint8_t>(embedded.begin(), embedded.end()));
    ASSERT_TRUE(movie.step(1));
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
      const Atom skin = s.construct("Button_upSkin");
      EXPECT_EQ(velmora::atomToNumber(s.get(skin, "width")), 82);
      EXPECT_EQ(velmora::atomToNumber(s.get(skin, "height")), 22);
      // The grid is read by its edges, which are measured from the skin's corner: left 7 plus a
      // width of 68 gives right 75, and top 5 plus a height of 11 gives bottom 16.
      const Atom grid = s.get(skin, "scale9Grid");
      const double edges[] = {
          velmora::atomToNumber(s.get(grid, "left")), velmora::atomToNumber(s.get(grid, "right")),
          velmora::atomToNumber(s.get(grid, "top")), velmora::atomToNumber(s.get(grid, "bottom"))};
      EXPECT_EQ(std::vector<double>(std::begin(edges), std::end(edges)), (std::vector<double>{7, 75, 5, 16}));
      EXPECT_NE(s.construct("Button_upSkin"), skin) << "two independent clips";
    }));
  }

  // Stretched on a white stage of the test's own, the movie's symbol
  // copied: its shape, colour and grid.
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  mw::ShapeDef art;
  // In twentieths of a pixel, 1640 x 440 is 82 x 22 px. The colour is the #EAC5D2 that
  // slicedSkinSvg fills its parts with, and the two must be changed together.
  art.rectangle({0, 1640, 0, 440}, art.addFill(mw::FillStyle::solid({0xEA, 0xC5, 0xD2, 255})));
  const uint16_t shape = m.defineShape(art, 3);
  mw::Timeline frames;
  frames.place(1, shape);
  frames.showFrame();
  const uint16_t symbol = m.defineSprite(frames);
  // The same grid in twentieths: 140 and 1500 are x 7 and 75, 100 and 320 are y 5 and 16. It is
  // set on the sprite, since that is the symbol the class is bound to.
  m.add(mw::defineScalingGrid(symbol, {140, 1500, 100, 320}));
  m.add(mw::doAbc2(1, "", app::kStub));
  const mw::Symbol symbols[] = {{symbol, "Button_upSkin"}, {0, "Tidewell_plm.MainTimeline"}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  m.showFrame();
  ScriptHarness stretched(&appblock::descriptor(), m.fws());
  ASSERT_TRUE(stretched.step(1));
  ASSERT_TRUE(stretched.script([&](ScriptAccess& s) {
    const Atom skin = s.construct("Button_upSkin");
    s.set(skin, "x", s.number(20));
    s.set(skin, "y", s.number(18));
    // Setting the size scales the clip, by 200 / 82 across and 44 / 22 = 2 down. The grid then
    // decides how the scale is spread over the parts. The position and size must match the
    // arguments of slicedSkinSvg below.
    s.set(skin, "width", s.number(200));
    s.set(skin, "height", s.number(44));
    EXPECT_EQ(velmora::atomToNumber(s.get(skin, "width")), 200);
    EXPECT_EQ(velmora::atomToNumber(s.get(skin, "height")), 44);
    s.call(s.document(), "addChild", {skin});
  }));
  // The skin was added by the script after the first step, so another frame is played before the
  // picture is compared.
  ASSERT_TRUE(stretched.step(1));
  const TestCanvas expected =
      rsvgDrawing(slicedSkinSvg(20, 18, 200, 44), kWidth, kHeight, "button_up_skin_200x44");
  // Without a drawn reference there is nothing to compare with, so the test stops here and does
  // not report a misleading difference.
  ASSERT_EQ(expected.width, kWidth) << "rsvg-convert drew the reference";
  const ImageComparison seen = stretched.compareFrame(expected, "button_up_skin_200x44", 2);
  EXPECT_TRUE(seen.passed) << seen.differingPixels << " pixels differ, see " << seen.diffPath;
}

TEST(ComponentSetPlay, SkinsTakeUndeclaredPropertiesAndComponentEventsDoNot) {
  const auto embedded = appmovie::embeddedMovie();
  ScriptHarness movie(&appblock::descriptor(), std::vector<uint8_t>(embedded.begin(), embedded.end()));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom skin = s.construct("Button_upSkin");
    // Skins are dynamic classes, so an undeclared name becomes a new property. ComponentEvent is
    // sealed, and the same assignment on it throws error 1056. Both follow from the kinds given in
    // kClasses and for the skins.
    s.set(skin, "tint", s.string("rose"));
    EXPECT_EQ(s.text(s.get(skin, "tint")), "rose");
    const Atom event = s.construct("pz.events.ComponentEvent", {s.string("show")});
    const ScriptAccess::Thrown refused = s.thrown([&] { s.set(event, "tint", s.string("rose")); });
    EXPECT_EQ(refused.errorClass, "ReferenceError");
    EXPECT_EQ(refused.id, 1056);
  }));
}

TEST(ComponentSetPlay, ComponentEventKeepsItsValuesClonesAndPrintsThem) {
  const auto embedded = appmovie::embeddedMovie();
  ScriptHarness movie(&appblock::descriptor(), std::vector<uint8_t>(embedded.begin(), embedded.end()));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom type = s.classNamed("pz.events.ComponentEvent");
    const struct {
      const char* constant;
      const char* value;
    } constants[] = {{"BUTTON_DOWN", "buttonDown"},
                     {"LABEL_CHANGE", "labelChange"},
                     {"HIDE", "hide"},
                     {"SHOW", "show"},
                     {"RESIZE", "resize"},
                     {"MOVE", "move"},
                     {"ENTER", "enter"}};
    for (const auto& c : constants) EXPECT_EQ(s.text(s.get(type, c.constant)), c.value);

    // With only the type given, both flags take their default, false.
    const Atom shown = s.construct("pz.events.ComponentEvent", {s.string("show")});
    EXPECT_EQ(s.text(s.call(shown, "toString")),
              "[ComponentEvent type=\"show\" bubbles=false cancelable=false]");
    const Atom resize = s.construct("pz.events.ComponentEvent",
                                    {s.string("resize"), velmora::kTrueAtom, velmora::kFalseAtom});
    EXPECT_EQ(s.text(s.call(resize, "toString")),
              "[ComponentEvent type=\"resize\" bubbles=true cancelable=false]");
    // The plain Event clone would return an Event. The checks that follow ask for a new object of
    // the event's own class with the type and both flags carried over.
    const Atom copy = s.call(resize, "clone");
    EXPECT_NE(copy, resize);
    EXPECT_EQ(qualified(static_cast<velmora::ScriptObject*>(velmora::atomPtr(copy))->traits()),
              "pz.events.ComponentEvent");
    EXPECT_EQ(s.text(s.call(copy, "toString")),
              "[ComponentEvent type=\"resize\" bubbles=true cancelable=false]");
    // The type is not limited to the class's constants. The flags are the reverse of the resize
    // event's, so a clone that swapped them or fell back to the defaults would print something
    // else.
    const Atom other = s.construct("pz.events.ComponentEvent",
                                   {s.string("notOneOfThem"), velmora::kFalseAtom, velmora::kTrueAtom});
    EXPECT_EQ(s.text(s.get(other, "type")), "notOneOfThem");
    EXPECT_EQ(s.text(s.call(s.call(other, "clone"), "toString")),
              "[ComponentEvent type=\"notOneOfThem\" bubbles=false cancelable=true]");
  }));
}

}  // namespace
}  // namespace player::test
