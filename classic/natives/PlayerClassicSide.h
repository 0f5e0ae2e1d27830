// PlayerClassicSide: the classic layer as the player asks it
// (player::PlayerClassicNames). A name is the display tree's instance name
// of the same text, so the names a timeline places and the names script
// reads and gives are one set; a timeline's classic target path is its
// path in the tree. The frame's classic passes (the variables stored since
// the last frame reaching their bound fields, the deferred calls with the
// XML sockets' deadline sweep, the shared objects' flush and deletion) and
// a classic object's event handler go to the classic parts attached while
// they live; without them each pass does nothing. The frame's queued
// classic work (the main action list, with the front list spliced before
// it) is consumed at the frame's action point: no interpreter runs action
// bytes, so nothing of it runs, and the list never holds more than one
// frame's work.
//
// Invariant: the tree and the timelines outlive it; the parts are attached
// once they are made and detached before they go.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "player/core/NameAtom.h"
#include "player/core/PlayerClassicNames.h"

namespace player {
class SpriteTimelines;
class TreeRole;
class WorkQueueHost;
}  // namespace player

namespace classic {

class ClassicCalls;
class ClassicPlayerNames;
class ClassicRequestTargets;
class ClassicXMLSockets;
class TargetPaths;

struct ClassicFrameParts {
  TargetPaths* paths = nullptr;
  ClassicCalls* calls = nullptr;
  ClassicXMLSockets* sockets = nullptr;
  ClassicRequestTargets* targets = nullptr;
  ClassicPlayerNames* names = nullptr;  // holds the shared objects
};

class PlayerClassicSide final : public player::PlayerClassicNames {
 public:
  PlayerClassicSide(player::TreeRole& tree, const player::SpriteTimelines& timelines,
                    player::WorkQueueHost& queues)
      : m_tree(tree), m_timelines(timelines), m_queues(queues) {}
  PlayerClassicSide(const PlayerClassicSide&) = delete;
  PlayerClassicSide& operator=(const PlayerClassicSide&) = delete;

  void attach(const ClassicFrameParts& parts) { m_parts = parts; }
  void detach() { m_parts = {}; }

  player::NameAtom makeNameAtomForVersion(const char* text, int32_t version) override;
  player::NameAtom stringNameAtom(const velmora::String* name, bool oldRules) override;
  // The 16-bit text, made on the name's first read and kept while the
  // name is (the tree keeps every name whose text was read).
  const char16_t* nameText(player::NameAtom name) override;
  // The same text copied, keeping nothing: a name read in passing goes
  // with its nodes.
  bool copyNameText(player::NameAtom name, std::u16string* out) override;
  bool targetPath(player::ScriptThread* timeline, char separator, std::string* out) override;

  void moveDeferredActions() override;
  void flushBoundTextFields() override;
  void runDeferredCalls() override;
  bool callEventHandler(uintptr_t object, const char* name) override;
  void flushSharedObjects() override;
  void deleteSharedObjects() override;

 private:
  player::TreeRole& m_tree;
  const player::SpriteTimelines& m_timelines;
  player::WorkQueueHost& m_queues;
  ClassicFrameParts m_parts;
  std::map<const std::string*, std::u16string> m_units;
};

}  // namespace classic
