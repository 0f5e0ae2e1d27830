// TreeRole: the display tree's role of a player: the instance names, the
// timelines of the nodes it places (the player's SpriteTimelines), the
// player's pointer state that follows the tree, the flags written on the
// nodes that go, and the tree's display events, which reach the nodes'
// script objects through the script-object role.
//
// Invariant: instance names are atoms of the role's own: the address of
// the interned text, so two placements of one name share an atom. A name
// asked for a second time is kept for the player's life, since whoever
// asked may hold its atom; so is every name whose text was read.
#pragma once

#include <map>
#include <string>

#include "player/core/PointerInput.h"
#include "player/core/SpriteTimelines.h"
#include "player/display/DisplayRoles.h"
#include "player/display/ObjectFlags.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace player {

class TreeRole final : public TreeHost {
 public:
  explicit TreeRole(DisplayRoles& roles) : m_roles(roles) {}
  TreeRole(const TreeRole&) = delete;
  TreeRole& operator=(const TreeRole&) = delete;

  uintptr_t nameAtom(const char* text) override {
    auto [entry, made] = m_names.try_emplace(text, false);
    if (!made) entry->second = true;
    return reinterpret_cast<uintptr_t>(&entry->first);
  }
  static const std::string* nameText(uintptr_t atom) {
    return atom == kNoName ? nullptr : reinterpret_cast<const std::string*>(atom);
  }
  const std::string* keptNameText(uintptr_t atom) {
    const std::string* text = nameText(atom);
    if (text) m_names.find(*text)->second = true;
    return text;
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
  // The player's pointer state follows the tree, and the name generated
  // for a nameless node of a compiled movie goes with it when nothing
  // else asked for it. A classic node's names stay: classic scripts hold
  // the atoms themselves.
  void forgetObject(SObject* object) override {
    if (flags) flags->forgetObject(object);
    if (pointer) pointer->forgetObject(object);
    const CharacterDefinition* character = object->character();
    const bool classic = character && character->movie && !character->movie->isActionScript3;
    if (object->hasFlag(kAutomaticName) && !classic) releaseGeneratedName(object->name());
  }
  void saveRollChain(SObject* removed) override {
    if (pointer) pointer->saveRollChain(removed);
  }
  void dispatchDisplayEvent(SObject* object, const char* type, bool bubbles) override {
    m_roles.scriptRole().dispatchDisplayEvent(object, type, bubbles);
  }

  PointerInput* pointer = nullptr;       // the player's, while it and the list live
  SpriteTimelines* timelines = nullptr;  // the player's, which outlive every node
  ObjectFlags* flags = nullptr;          // none: no flags kept

 private:
  void releaseGeneratedName(uintptr_t atom) {
    const std::string* text = nameText(atom);
    if (!text) return;
    const auto entry = m_names.find(*text);
    if (entry != m_names.end() && &entry->first == text && !entry->second) m_names.erase(entry);
  }

  DisplayRoles& m_roles;
  // Node-stable: the atoms are the keys' addresses; the value says the name
  // is kept.
  std::map<std::string, bool> m_names;
};

}  // namespace player
