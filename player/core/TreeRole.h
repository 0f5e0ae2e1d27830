// TreeRole: the display tree's role of a player: the instance names, the
// timelines of the nodes it places (the player's SpriteTimelines), the
// player's pointer state that follows the tree, the flags written on the
// nodes that go, and the tree's display events, which reach the nodes'
// script objects through the script-object role.
//
// Invariant: instance names are atoms of the role's own: the address of
// the interned text, so two placements of one name share an atom. A name
// goes when the last node it names goes, unless it was asked for a second
// time or its classic text was handed out (keptNameText): whoever asked may
// hold its atom or its text, so such a name is kept for the player's life.
// A text read in passing (nameTextInPassing, copied at once) keeps nothing.
#pragma once

#include <map>
#include <string>

#include "player/core/PlayerState.h"
#include "player/core/PointerInput.h"
#include "player/core/SpriteTimelines.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayRoles.h"
#include "player/display/ObjectFlags.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/security/SecurityContextTable.h"

namespace player {

class TreeRole final : public TreeHost {
 public:
  explicit TreeRole(DisplayRoles& roles) : m_roles(roles) {}
  TreeRole(const TreeRole&) = delete;
  TreeRole& operator=(const TreeRole&) = delete;

  uintptr_t nameAtom(const char* text) override {
    auto [entry, made] = m_names.try_emplace(text);
    if (!made) entry->second.kept = true;
    return reinterpret_cast<uintptr_t>(&entry->first);
  }
  void holdName(uintptr_t atom) override {
    if (const auto entry = entryOf(atom); entry != m_names.end()) ++entry->second.holders;
  }
  void dropName(uintptr_t atom) override {
    const auto entry = entryOf(atom);
    if (entry == m_names.end()) return;
    NameUse& use = entry->second;
    if (use.holders > 0) --use.holders;
    if (use.holders == 0 && !use.kept) m_names.erase(entry);
  }
  static const std::string* nameText(uintptr_t atom) {
    return atom == kNoName ? nullptr : reinterpret_cast<const std::string*>(atom);
  }
  static const std::string* nameTextInPassing(uintptr_t atom) { return nameText(atom); }
  const std::string* keptNameText(uintptr_t atom) {
    if (const auto entry = entryOf(atom); entry != m_names.end()) entry->second.kept = true;
    return nameText(atom);
  }
  size_t nameCount() const { return m_names.size(); }

  // The movie's FileAttributes decide its language.
  bool movieRunsActionScript3(ScriptPlayer* movie) override { return movie && movie->isActionScript3; }
  ScriptThread* makeTimeline(SObject* object, const PlaceObjectRecord& record) override {
    return timelines ? timelines->makeTimeline(object, record) : nullptr;
  }
  void holdTimeline(ScriptThread* timeline) override {
    if (timelines) timelines->holdTimeline(timeline);
  }
  void releaseTimeline(SObject* object, ScriptThread* timeline) override {
    if (timelines) timelines->releaseTimeline(object, timeline);
  }
  void enterFirstFrame(ScriptThread* timeline) override {
    if (timeline->currentFrame < 0) timeline->seekFrame(0, true);
  }
  // The player's pointer state follows the tree, and the node's name goes
  // with it when no other node holds it and nothing else asked for it.
  void forgetObject(SObject* object) override {
    if (flags) flags->forgetObject(object);
    if (pointer) pointer->forgetObject(object);
    dropName(object->name());
  }
  void timelineRootDestroyed(ScriptThread* timeline) override {
    ScriptPlayer* movie = timeline->movie();
    if (securityContexts && movie && static_cast<ScriptThread*>(movie) == timeline)
      securityContexts->remove(movie);
  }
  void saveRollChain(SObject* removed) override {
    if (pointer) pointer->saveRollChain(removed);
  }
  void dispatchDisplayEvent(SObject* object, const char* type, bool bubbles) override {
    m_roles.scriptRole().dispatchDisplayEvent(object, type, bubbles);
  }
  // The keyboard focus of the player's list (a rebuild keeps its field's state).
  SObject* focusedObject() override {
    return state && state->displayList ? state->displayList->focusObject() : nullptr;
  }

  const PlayerState* state = nullptr;                // the player's, while it lives
  PointerInput* pointer = nullptr;                   // the player's, while it and the list live
  SpriteTimelines* timelines = nullptr;              // the player's, which outlive every node
  ObjectFlags* flags = nullptr;                      // none: no flags kept
  SecurityContextTable* securityContexts = nullptr;  // the player's, while it lives

 private:
  struct NameUse {
    uint32_t holders = 0;  // the nodes it names
    bool kept = false;     // asked for again, or its classic text handed out
  };
  // The entry of the atom's text, or the end.
  std::map<std::string, NameUse>::iterator entryOf(uintptr_t atom) {
    const std::string* text = nameText(atom);
    if (!text) return m_names.end();
    const auto entry = m_names.find(*text);
    return entry != m_names.end() && &entry->first == text ? entry : m_names.end();
  }

  DisplayRoles& m_roles;
  // Node-stable: the atoms are the keys' addresses.
  std::map<std::string, NameUse> m_names;
};

}  // namespace player
