// Test support of the variable store: a player double whose rules a test
// sets (case rule, versions, handler names, the stale-mask flag) and the
// fixture with name, number and object helpers.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "classic/tests/ClassicFixture.h"
#include "classic/values/ClassicSeams.h"
#include "classic/values/ScriptNameHashTable.h"
#include "classic/values/ScriptObject.h"

namespace classic::test {

// The ASCII text of a name or string atom.
inline std::string textOf(const ScriptAtom& atom) {
  // Other kinds give "?", so a wrong atom shows up in a log as a mismatch. The check must come
  // before the cast below, which is valid just for the two string kinds.
  const uintptr_t kind = atom.kind();
  if (kind != kAtomName && kind != kAtomString) return "?";
  auto* string = static_cast<StringRep16*>(atom.untaggedPointer());
  std::string text;
  // Each 16-bit unit is cut to one char, so text beyond ASCII would not survive.
  for (int64_t i = 0; i < string->length(); ++i) text += char(string->buffer()[i]);
  return text;
}

// The interpreter's calls: every call is recorded and runs the behaviour
// given for its function object, which may set the result.
struct RecordingCalls : ClassicScriptCalls {
  using Behaviour =
      std::function<void(ScriptObject* self, const ScriptAtom* arguments, int32_t count, ScriptAtom& result)>;
  struct Call {
    ScriptObject* self;
    ScriptObject* function;
    // Raw words for comparing identity. They hold no reference, so what they point to may be gone
    // by the time a test reads them, and they must not be followed.
    std::vector<uintptr_t> arguments;  // the words, uncounted
    bool checked;
  };
  ScriptObject* toObject(const ScriptAtom&) override { return nullptr; }
  // Gives the preset `number` whatever the atom is, and counts the call, so a test can tell
  // whether a conversion took place.
  double atomToNumber(const ScriptAtom&) override {
    ++conversions;
    return number;
  }
  void callFunction(ScriptObject* self, ScriptObject* function, const ScriptAtom* arguments, int32_t count,
                    bool checked, ScriptAtom& result) override {
    Call call{self, function, {}, checked};
    for (int32_t i = 0; i < count; ++i) call.arguments.push_back(arguments[i].m_data);
    // Recorded before the behaviour runs, so a call made from within a behaviour comes after its
    // caller in `calls`. A function without a behaviour leaves `result` as the store passed it.
    calls.push_back(call);
    auto found = behaviour.find(function);
    if (found != behaviour.end()) found->second(self, arguments, count, result);
  }
  std::vector<Call> calls;
  std::map<ScriptObject*, Behaviour> behaviour;
  double number = 0;
  int conversions = 0;
};

// The player's text-field tables: a log of what the store asked.
struct RecordingBindings : ClassicTextBindings {
  bool hasBoundFields() override { return fields; }
  void markChanged(const ScriptAtom& name) override { log.push_back("changed " + textOf(name)); }
  // Answers with the preset `path` for any name, so a test must set it before it uses paths.
  void variablePath(player::ScriptThread*, const ScriptAtom& name, ScriptAtom& out) override {
    log.push_back("path " + textOf(name));
    out = path;
  }
  void addPendingRefresh(const ScriptAtom& bindingName, TextField* box, bool) override {
    log.push_back("refresh " + textOf(bindingName));
    // Gets one entry for each "refresh" line in `log`, in the same order; "unrefresh" adds none.
    boxes.push_back(box);
  }
  void removePendingRefresh(const ScriptAtom& bindingName, bool) override {
    log.push_back("unrefresh " + textOf(bindingName));
  }
  void clearBoundFields(player::ScriptThread*, const ScriptAtom& name) override {
    log.push_back("clear " + textOf(name));
  }
  bool fields = true;
  ScriptAtom path;
  std::vector<std::string> log;
  std::vector<TextField*> boxes;
};

// The shared-object code: records the element and deletes it.
struct RecordingSharedData : ClassicSharedData {
  void deleteSharedElement(ScriptObject* object, const ScriptAtom& name) override {
    // The name is read first, because the deletion may let go of the string it refers to.
    deleted.push_back(textOf(name));
    object->deleteVariable(name);
  }
  std::vector<std::string> deleted;
};

struct RecordingDisplay : ClassicDisplayProperties {
  // Just `_x` counts as a display property, with index 0; any other name gives -1 and is left to
  // the ordinary variable path.
  int32_t displayPropertyIndex(const ScriptAtom& name) override { return textOf(name) == "_x" ? 0 : -1; }
  void setDisplayPropertyValue(player::ScriptThread*, int32_t index, const ScriptAtom& value) override {
    sets.emplace_back(index, value.m_data);
  }
  std::vector<std::pair<int32_t, uintptr_t>> sets;
};

// Answers the store's questions from plain fields that a test sets directly. The seams for calls,
// text bindings, shared data and display properties are null until a test puts one of the
// recorders there.
struct StorePlayer : TestPlayer {
  bool exactNames() override { return exact; }
  int32_t codeVersion() override { return version; }
  // Nothing here resets `stale`, so a test that looks for a second marking must clear the field
  // itself.
  void markHandlerMaskStale() override { stale = true; }
  bool handlerMaskStale() override { return stale; }
  int32_t eventIndexOfName(const ScriptAtom& name) override {
    // Names are compared by pointer, which works because equal names share one folded string.
    // Entries added to `handlers` must therefore come from canonicalName, as in SetUp: "onPress"
    // then gives 10, and a name not in the list gives -1.
    const StringRep16* folded = canonicalName(ScriptNameHashTable::nameOfAtom(name));
    for (size_t i = 0; i < handlers.size(); ++i)
      if (handlers[i].second == folded) return handlers[i].first;
    return -1;
  }
  int32_t movieVersionOf(player::ScriptThread*) override { return movieVersion; }
  int32_t characterKindOf(player::ScriptThread*) override { return characterKind; }
  void abortScripts() override { aborted = true; }
  int32_t runningContextVersion() override { return running; }
  player::SecurityContext* currentSecurityContext() override { return current; }
  void setCurrentSecurityContext(player::SecurityContext* context) override { current = context; }
  player::SecurityContext* currentOverrideSecurityContext() override { return overrideContext; }
  int32_t currentContextMovieVersion() override { return contextVersion; }
  ClassicScriptCalls* scriptCalls() override { return calls; }
  ClassicTextBindings* textBindings() override { return bindings; }
  ClassicSharedData* sharedData() override { return shared; }
  ClassicDisplayProperties* displayProperties() override { return display; }
  ClassicScriptCalls* calls = nullptr;
  ClassicTextBindings* bindings = nullptr;
  ClassicSharedData* shared = nullptr;
  ClassicDisplayProperties* display = nullptr;
  player::SecurityContext* current = nullptr;
  player::SecurityContext* overrideContext = nullptr;
  int32_t contextVersion = 0;
  int32_t running = 0;
  bool exact = false;
  int32_t version = 10;
  int32_t movieVersion = 10;
  int32_t characterKind = -1;
  bool aborted = false;
  bool stale = false;
  std::vector<std::pair<int32_t, const StringRep16*>> handlers;  // index, folded name
};

class VariableStoreTest : public ClassicTest {
 protected:
  void SetUp() override {
    ClassicTest::SetUp();
    // Must come before the names below, since interning and folding them needs the collector.
    store.attach(gc);
    store.handlers = {{1, canonicalName(nameOf(u"onEnterFrame"))}, {10, canonicalName(nameOf(u"onPress"))}};
  }
  StringRep16* nameOf(const char16_t* text) {
    ScriptAtom atom;
    store.internStringRep16(atom, new (gc) StringRep16(text, -1, 0));
    // Takes the string from the atom and not the one just allocated: when the text was interned
    // before, the atom refers to the earlier string. Keeping it stops a collection from freeing a
    // name that a test still uses.
    return kept.keep(static_cast<StringRep16*>(atom.untaggedPointer()));
  }
  ScriptAtom atomOf(const char16_t* text) {
    return ScriptAtom{ScriptAtom::taggedWord(nameOf(text), kAtomName)};
  }
  ScriptAtom number(int32_t value) {
    ScriptAtom atom;
    ScriptAtom::initInt(atom, value, store);
    kept.keepAtom(atom);
    return atom;
  }
  ScriptObject* object(int32_t capacity = 0) { return kept.keep(new (gc) ScriptObject(store, capacity)); }
  // Merely wraps the object; it is the helper `object` that keeps it alive for the test.
  ScriptAtom objectAtom(ScriptObject* o) {
    ScriptAtom atom;
    ScriptAtom::initObject(atom, o, store);
    return atom;
  }
  // A function object: callable, its calls recorded by `calls`.
  ScriptObject* function() {
    ScriptObject* f = object();
    f->setNativeFunction([](ScriptObject*, void*) {});
    return f;
  }
  // The value of the variable, undefined when there is none.
  ScriptAtom valueOf(ScriptObject* o, const char16_t* name) {
    ScriptProperty* record = o->findVariable(atomOf(name));
    // A missing variable and one that holds undefined look the same here, so a test for presence
    // has to call findVariable itself.
    return record ? ScriptAtom{record->valueAtom().value()} : ScriptAtom{};
  }
  // The live names in record order.
  std::vector<std::u16string> order(ScriptObject* o) {
    std::vector<std::u16string> names;
    ScriptPropertyIterator it;
    it.init(o, false);
    while (ScriptProperty* r = it.next())
      names.emplace_back(r->nameString()->buffer(), size_t(r->nameString()->length()));
    return names;
  }
  StorePlayer store;
};

}  // namespace classic::test
