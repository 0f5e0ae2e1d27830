// The display classes' tests' world: a player core whose display seams are
// fakes (instance names interned in a table, classic flags in a map, the
// script characters made once per id), a display list of its own with a
// stage node at its root, display objects made through their classes and
// bound to nodes the test builds, and the running code of a movie with a
// real security context.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/Graphics.h"
#include "library/player/playerAbc/display/InteractiveObject.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "library/player/playerAbc/display/Shaders.h"
#include "library/player/playerAbc/display/Stage.h"
#include "library/player/playerAbc/events/DeviceEvents.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/GestureEvents.h"
#include "library/player/playerAbc/events/KeyboardEvents.h"
#include "library/player/playerAbc/events/MouseEvents.h"
#include "library/player/playerAbc/events/NetworkEvents.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/events/TouchEvents.h"
#include "library/player/playerAbc/events/UncaughtErrorEvents.h"
#include "library/player/playerAbc/filters/BitmapFilters.h"
#include "library/player/playerAbc/geom/Matrix.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "library/player/playerAbc/geom/Vector3D.h"
#include "library/player/playerAbc/net/NetStream.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "library/player/playerAbc/text/InputMethod.h"
#include "library/player/playerAbc/text/StyleSheet.h"
#include "library/player/playerAbc/text/TextField.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "library/player/playerAbc/text/engine/TextLine.h"
#include "binding/display/ContainerClasses.h"
#include "binding/display/SimpleButtonClasses.h"
#include "binding/display/DisplaySeams.h"
#include "binding/display/ImeClient.h"
#include "binding/events/tests/EventFixture.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"

namespace velmora::test {

namespace p = abc::player;

struct FakeDisplaySeams : DisplayScriptSeams {
  // A name's value is its place in `names` times 8 with tag 5.
  player::NameAtom atomOf(const std::string& name) {
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) found = names.insert(names.end(), name);
    return player::NameAtom(found - names.begin()) * 8 + 5;
  }
  player::NameAtom nameAtom(PlayerAvmCore&, String* name) override { return atomOf(text(name)); }
  String* nameString(PlayerAvmCore& core, player::NameAtom name) override {
    if ((name & 7) != 5) return nullptr;
    return core.newStringFromUtf8Z(names.at(name / 8).c_str());
  }
  bool readClassicFlag(player::SObject* object, const char* name, bool defaultValue) override {
    auto found = flags.find({object, name});
    return found == flags.end() ? defaultValue : found->second;
  }
  void writeClassicFlag(player::SObject* object, const char* name, bool value) override {
    flags[{object, name}] = value;
    ++flagWrites;
  }
  player::CharacterDefinition* scriptCharacter(player::ScriptPlayer*, uint16_t id, int32_t kind) override {
    if (refuseScriptCharacters) return nullptr;
    auto found = scriptCharacters.find(id);
    if (found != scriptCharacters.end()) return &found->second;
    player::CharacterDefinition& made = scriptCharacters[id];
    made.init(nullptr, id, kind, 0);
    return &made;
  }
  // A movie that cannot supply its script characters.
  bool refuseScriptCharacters = false;
  // Every NetStream a Video attaches shows the test's consumer list.
  net::VideoConsumerThreadList* videoConsumersOf(ScriptObject*) override { return videoConsumers; }
  net::VideoConsumerThreadList* videoConsumers = nullptr;
  bool videoSampleAccess(ScriptObject*) override { return sampleAccess; }
  bool sampleAccess = false;
  // The code a test gives, else the player's own answer.
  int32_t loadedContentCode(player::SObject* node) override {
    return contentCode ? contentCode : DisplayScriptSeams::loadedContentCode(node);
  }
  // The context menu's queries: one query answers true, the link records
  // its position.
  bool focusedTextQuery(player::DisplayList*, TextQuery query) override { return query == trueQuery; }
  bool isRichTextEditor(player::SObject*) override { return richEditor; }
  String* textLinkAt(player::DisplayList*, AvmCore* core, int32_t x, int32_t y) override {
    linkX = x;
    linkY = y;
    return core->newStringFromLatin1("event:link");
  }
  // A sound transform is a plain object with the five values by name (the
  // SoundTransform class's natives come with the sound classes).
  ScriptObject* newSoundTransform(PlayerToplevel* toplevel, const double* values) override {
    ScriptObject* made = toplevel->constructWithSignature(toplevel->objectClass());
    static constexpr double kDefaults[5] = {1, 1, 0, 0, 1};
    for (int i = 0; i < 5; ++i) {
      const double v = values ? values[i] : kDefaults[i];
      toplevel->setPublicProperty(made->asAtom(), kSoundTransformNames[i], toplevel->core()->doubleToAtom(v));
    }
    return made;
  }
  String* editString(AvmCore* core, String* key) override {
    return core->newStringFromUtf8Z(("text of " + text(key)).c_str());
  }
  void setContextMenuOwner(ScriptObject* owner) override { menuOwner = owner; }
  // The IME client answers by name from `answers`, each call recorded with
  // whether the state's in-call mark was set.
  ImeClientState* imeState(player::DisplayList*) override { return ime; }
  bool callClientMethod(ScriptObject*, const char* name, std::span<const Atom> arguments,
                        Atom* result) override {
    return answer(name, arguments, result);
  }
  bool readClientGetter(ScriptObject*, const char* name, Atom* result) override {
    return answer(name, {}, result);
  }
  bool answer(const char* name, std::span<const Atom> arguments, Atom* result) {
    calls.push_back(std::string(name) + (ime && ime->inClientCall ? " (in call)" : ""));
    auto found = answers.find(name);
    if (found == answers.end()) return false;
    *result = found->second(arguments);
    return true;
  }

  std::deque<std::string> names;
  std::map<std::pair<player::SObject*, std::string>, bool> flags;
  int flagWrites = 0;
  std::map<uint16_t, player::CharacterDefinition> scriptCharacters;
  int32_t contentCode = 0;
  TextQuery trueQuery = TextQuery::kCanCopy;
  bool richEditor = true;
  int32_t linkX = 0, linkY = 0;
  ScriptObject* menuOwner = nullptr;
  ImeClientState* ime = nullptr;
  std::map<std::string, std::function<Atom(std::span<const Atom>)>> answers;
  std::vector<std::string> calls;
};

struct DisplayOperations : ArgumentTexts {
  DisplayScriptSeams& displaySeams(PlayerAvmCore&) override { return seams; }
  // The text classes' tests give their classic services.
  TextScriptSeams* textSeams(PlayerAvmCore&) override { return textSeamsForTests; }
  TextFontSeams* textFonts(PlayerAvmCore&) override { return textFontsForTests; }
  FakeDisplaySeams seams;
  TextScriptSeams* textSeamsForTests = nullptr;
  TextFontSeams* textFontsForTests = nullptr;
};

// The display host of the tests' list: movies run ActionScript 3, a
// button node's state objects are its SimpleButton's, a container a button
// shows has its timelines reset, a timeline child leaving clears its name's
// variable, and a node going tells the player, as the program's host does.
struct DisplayTestHost : player::ListTargetHost {
  void forgetObject(player::SObject* object) override {
    if (corePlayer) corePlayer->pointer().forgetObject(object);
  }
  CorePlayer* corePlayer = nullptr;
  bool movieRunsActionScript3(player::ScriptPlayer*) override { return true; }
  bool timelineRunsActionScript3(player::ScriptThread*) override { return true; }
  // Text fields get an engine when a test gives its maker.
  player::RichEdit* makeTextEditor(player::SObject* object) override {
    return makeEditor ? makeEditor(object) : nullptr;
  }
  std::function<player::RichEdit*(player::SObject*)> makeEditor;
  int32_t buttonStateObjects(player::SObject* button, bool localMode, player::SObject** out) override {
    return SimpleButtonObject::stateNodes(button, localMode, out);
  }
  void restartContainer(player::SObject* container) override { ContainerObject::restartNode(container); }
  void timelineChildUnlinking(player::SObject* object) override { DisplayObject::clearTimelineName(object); }
};

class DisplayTest : public EventTestWith<DisplayOperations> {
 protected:
  void SetUp() override {
    EventTestWith::SetUp();
    gc->setOwner(&host);
    host.corePlayer = player;
    host.makeDefaultProps(gc);
    list.emplace(&host.raster);
    list->setPlayer(&host, gc);
    stageCharacter.kind = player::kStageCharacter;
    inCore([&] { list->createRootObject(&stageCharacter); });
    savedList = player->m_state.displayList;
    player->m_state.displayList = &*list;
    ownContext = security().remote(0);
  }
  void TearDown() override {
    // The nodes leave the list and their targets first: at the heap's end
    // a node is finalized after the targets it names may be gone.
    player->m_state.displayList = savedList;
    inCore([&] {
      while (player::SObject* child = stageNode()->firstChild()) {
        list->removeObject(child, false);
        child->setTargetSurface(nullptr);
      }
      stageNode()->setTargetSurface(nullptr);
      list.reset();
    });
    host.dropDefaultProps();
    EventTestWith::TearDown();
  }
  FakeDisplaySeams& seams() { return operations.seams; }
  player::SObject* stageNode() { return list->root(); }

  // A node of the kind, on no list.
  player::SObject* node(int32_t kind = player::kSpriteCharacter) {
    player::CharacterDefinition& c = characters.emplace_back();
    c.init(nullptr, uint16_t(characters.size()), kind, 0);
    c.bounds = c.edgeBounds = {0, 200, 0, 100};
    auto* made = new (gc) player::SObject();
    made->setCharacter(&c);
    made->setFlags(player::kVisible);
    return made;
  }
  // A display object of the class's native type, pinned, bound to a new
  // node under the parent (none: on no list).
  template <class T = ContainerObject>
  T* object(player::SObject* parent = nullptr, uint32_t classId = p::cls::DisplayObjectContainer) {
    ClassClosure* cls = top->getClassById(classId);
    VTable* ivtable = cls->instanceVTable();
    T* made = pin(ScriptObject::createSized<T>(ivtable, ivtable, cls->prototypePtr()));
    player::SObject* n = node();
    made->bindCoreObject(n);
    if (parent) list->insertChildAt(parent, n, 1000, false);
    return made;
  }
  // Arrays and numeric vectors of Numbers, pinned, as script makes them.
  ArrayObject* array(std::initializer_list<double> values) {
    ArrayObject* a = pin(top->arrayClass()->newArray(0));
    uint32_t i = 0;
    for (double v : values) a->setUintProperty(i++, core->doubleToAtom(v));
    return a;
  }
  template <class Class>
  ScriptObject* vector(uint32_t id, std::initializer_list<double> values) {
    auto* made = pin(static_cast<Class*>(top->resolveBuiltinClass(id))->newVector(0));
    uint32_t i = 0;
    for (double v : values) made->setUintProperty(i++, core->doubleToAtom(v));
    return made;
  }
  ScriptObject* ints(std::initializer_list<double> values) {
    return vector<IntVectorClass>(kIntVectorClassId, values);
  }
  ScriptObject* numbers(std::initializer_list<double> values) {
    return vector<DoubleVectorClass>(kDoubleVectorClassId, values);
  }
  // Code of a movie with the context runs for the scope's life.
  std::optional<RunningCode> runAs(player::SecurityContext* context) {
    return std::optional<RunningCode>(std::in_place, core, player::test::asMovie(&movie), context, domainEnv);
  }
  // Listens for the type on the dispatcher (as code of the test's own
  // context) and answers where the count of the events it hears is kept.
  int* countHeard(EventDispatcherObject* d, const char* type) {
    auto code = runAs(ownContext);
    int* count = &heardCounts.emplace_back(0);
    EXPECT_TRUE(d->addEventListener(str(type), listener([count](EventObject*) { ++*count; })->asAtom(), false,
                                    0, false));
    return count;
  }

  DisplayTestHost host;
  std::optional<player::DisplayList> list;
  player::CharacterDefinition stageCharacter{};
  std::deque<player::CharacterDefinition> characters;
  player::test::FakeMovie movie;
  player::SecurityContext* ownContext = nullptr;  // remote(0)
  std::deque<int> heardCounts;
  player::DisplayList* savedList = nullptr;  // the player's own list
};

}  // namespace velmora::test
