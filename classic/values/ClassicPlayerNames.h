// ClassicPlayerNames: the classic layer's side of one player. It keeps the
// player's interned names (ClassicNameTable), its one empty string and its
// classic value stack, and
// answers both the player's seam (player::PlayerClassicNames: name atoms of
// C text, 16-bit text, script strings, numbers and integers; the text of a
// name; a movie's timeline value) and the classic values' services
// (ClassicPlayerServices: collector, empty string, interning, the
// cross-context access check).
//
// Invariant: it is made before the player (which interns its names while it
// is constructed) and outlives it; the empty string is held through a root,
// every other name only weakly by the table. The player it serves is
// attached (as its parts, PlayerParts) before that player runs any
// script; until then the access check and the version rules use no player
// (version 0, nothing refused).
#pragma once

#include <cstdint>
#include <span>

#include "classic/values/ActionScriptStack.h"
#include "classic/values/ClassicSeams.h"
#include "classic/values/ClassicNameTable.h"
#include "classic/values/ScriptAtom.h"
#include "gc/roots/GCRoot.h"
#include "player/util/NameAtom.h"
#include "player/core/PlayerClassicNames.h"
#include "player/core/PlayerParts.h"
#include "player/util/TextHooks.h"

namespace player {
class DisplayProperties;
class ScriptRunState;
}  // namespace player

namespace classic {

class ScriptObject;

class ClassicPlayerNames : public player::PlayerClassicNames, public ClassicPlayerServices {
 public:
  // Numbers become names through the hooks' number text.
  explicit ClassicPlayerNames(gc::GC* collector,
                              const player::TextHooks& text = player::TextHooks::standard());
  ~ClassicPlayerNames() override;
  ClassicPlayerNames(const ClassicPlayerNames&) = delete;
  ClassicPlayerNames& operator=(const ClassicPlayerNames&) = delete;

  // The player whose versions, contexts and movies the checks read; empty
  // parts detach it.
  void attachPlayer(const player::PlayerParts* parts) { m_player = parts; }

  // --- player::PlayerClassicNames ---
  player::NameAtom makeNameAtomForVersion(const char* text, int32_t version) override;
  player::NameAtom internWideName(const char16_t* text, bool oldRules) override;
  player::NameAtom stringNameAtom(const velmora::String* string, bool oldRules) override;
  player::NameAtom numberNameAtom(double value, bool oldRules) override;
  player::NameAtom indexNameAtom(int32_t n, bool oldRules) override;
  const char16_t* nameText(player::NameAtom name) override;
  // The context's movie version byte.
  int32_t actionContextVersion(player::ActionContext* context) override;
  uintptr_t movieTimelineValue(player::ScriptPlayer* movie) override;
  void makeTimelineObject(player::ScriptThread* thread) override;

  // --- ClassicPlayerServices ---
  gc::GC* gc() override { return m_gc; }
  // Mode 0 of the player's access check (a movie's main timeline is open).
  bool canAccessObject(gc::RCObject* object) override { return canAccessObject(object, 0); }
  // The player's running context, which new objects take as their own, so
  // that the code that made them may reach them.
  player::SecurityContext* currentSecurityContext() override;
  StringRep16* emptyString() override { return m_empty; }
  // The player's internString: the name atom of the string's text (the
  // string itself when the text is new).
  void internStringRep16(ScriptAtom& out, StringRep16* string) override;
  bool objectReachable(gc::RCObject* object, int32_t mode) override;
  bool exactNames() override;
  int32_t codeVersion() override;
  int32_t activeVersion() override;
  bool quitRequested() override;
  void requestQuit() override;
  void markHandlerMaskStale() override;
  bool handlerMaskStale() override;
  bool buildingGlobals() override;
  int32_t eventIndexOfName(const ScriptAtom& name) override;
  // From the table's cache of integer names, by the active movie's rules.
  void indexName(ScriptAtom& out, int32_t n) override;
  int32_t runningContextVersion() override;
  // The player's classic calls (ClassicCalls attaches its own while it
  // lives): the store's setters, watch callbacks and conversions, and the
  // abort of a runaway prototype walk, go through them.
  void attachScriptCalls(ClassicScriptCalls* calls) { m_scriptCalls = calls; }
  ClassicScriptCalls* scriptCalls() override { return m_scriptCalls; }
  // The bound text fields (the target paths attach theirs while they live).
  void attachTextBindings(ClassicTextBindings* bindings) { m_textBindings = bindings; }
  ClassicTextBindings* textBindings() override { return m_textBindings; }
  // The target paths (attached by them while they live): timeline paths
  // and paths from the root for object handles; none without them.
  void attachTargetPaths(ClassicTargetPaths* paths) { m_targetPaths = paths; }
  ClassicTargetPaths* targetPaths() const { return m_targetPaths; }
  std::string targetPathOf(player::ScriptThread* thread) override;
  gc::RCObject* resolveTargetPathFromRoot(const char* path) override;
  void abortScripts() override;
  // The player's shared objects (attached by their store while it lives):
  // deletions in shared-object data, the player's flushes and its final
  // deletion go to them.
  void attachSharedData(ClassicSharedData* shared) { m_sharedData = shared; }
  ClassicSharedData* sharedData() override { return m_sharedData; }
  void flushSharedObjects() override {
    if (m_sharedData) m_sharedData->flushSharedObjects();
  }
  void deleteSharedObjects() override {
    if (m_sharedData) m_sharedData->deleteSharedObjects();
  }

  // Whether the running code may use the object: mode 2 always; under a
  // classic context of a movie below version 6 a null object or one of a
  // movie of version 5 or less; without such a context a null object; in
  // mode 0 the main timeline of a movie; otherwise what the current
  // security context allows against the object's (true without one).
  bool canAccessObject(gc::RCObject* object, int32_t mode);
  ClassicNameTable& table() { return m_table; }

  // Pushes a handler argument onto the player's classic stack: an object,
  // or a timeline handle, that the running code may not reach becomes null.
  void pushCheckedArgument(const ScriptAtom& value);
  ActionScriptStack& stack() { return m_stack; }

 private:
  static player::NameAtom atomOf(StringRep16* name) { return ScriptAtom::taggedWord(name, kAtomName); }
  // The object's context is the current one or of its access group, or the
  // access check allows it (mode 0).
  bool mayReach(ScriptObject* object, int32_t mode);

  gc::GC* m_gc;
  const player::TextHooks& m_text;
  // The attached player's parts (its running script's state, the version
  // rules of its display, its clip-event names); null: none.
  const player::PlayerParts* m_player = nullptr;
  StringRep16* m_empty = nullptr;
  gc::GCRoot m_emptyRoot;
  ClassicNameTable m_table;
  ActionScriptStack m_stack;
  ClassicScriptCalls* m_scriptCalls = nullptr;
  ClassicSharedData* m_sharedData = nullptr;
  ClassicTextBindings* m_textBindings = nullptr;
  ClassicTargetPaths* m_targetPaths = nullptr;
};

}  // namespace classic
