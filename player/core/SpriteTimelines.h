// The timelines the player plays each frame: the root movie's under the
// root movie's node, each level movie's under its node on the stage, and
// each placed sprite's under the sprite's own node. The player's tick asks
// it for the frame (TimelineFrames); the display tree's role asks it to make
// and release the timelines of the nodes it places and destroys.
//
// Invariant: every sprite timeline it made is destroyed with it or when the
// last node holding it releases it (a button's state nodes and a sprite's
// children hold their owner's timeline and may outlive the owner); a level
// movie's node only links the movie, which the levels' service owns.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "player/core/TimelineFrames.h"
#include "player/core/PlayerScriptCore.h"

namespace player {

struct CharacterDefinition;
class DisplayList;
class SObject;
class ScriptThread;
class TreeHost;
struct MovieSeams;
struct PlaceObjectRecord;

class SpriteTimelines : public TimelineFrames {
 public:
  // names: the tree's role that gives the compiled roots their names.
  SpriteTimelines(const MovieSeams& seams, TreeHost& names) : m_seams(seams), m_names(names) {}
  ~SpriteTimelines() override;
  SpriteTimelines(const SpriteTimelines&) = delete;
  SpriteTimelines& operator=(const SpriteTimelines&) = delete;

  // The list the timelines place into, its stage node and the root movie
  // (null: none; the nodes go with the list).
  void attachList(DisplayList* list, SObject* stageNode, ScriptPlayer* rootMovie);
  SObject* stageNode() const { return m_stageNode; }
  // The root movie's node under the stage, once placed (placeRootMovie).
  SObject* movieRoot() const { return m_movieRoot; }
  // Places the root movie's node on the stage at depth 0: it shows the
  // movie's own stage character, the root timeline drives it and the
  // document's object is made for it; null when it cannot be placed.
  SObject* placeRootMovie();
  // A root movie whose content is reset (a load into level 0) loses its
  // node with the old content, and with the node the document object made
  // for it: the new content's header places a node of its own
  // (placeRootMovie; a compiled root named by the next root number), whose
  // document object the new content's code makes.
  void dropMovieRoot();
  // The new root's first frame is ready: its node takes the movie's stage
  // character, sized to the movie's frame.
  void renewMovieRoot();

  // The timeline of a placed sprite (a text field's, button's or classic
  // video's own, never played), which its node owns; null for any other
  // character.
  ScriptThread* makeTimeline(SObject* object, const PlaceObjectRecord& record);
  // A movie loaded into a clip plays its own timeline under its node, which
  // owns it from now on as a sprite's node owns the sprite's timeline.
  void adoptTimeline(ScriptThread* timeline, SObject* object);
  // A node takes a timeline and lets go of it (TreeHost's holdTimeline and
  // releaseTimeline): the owner's release ends the timeline's play, the
  // last holder's deletes it.
  void holdTimeline(ScriptThread* timeline) { ++m_holds[timeline]; }
  void releaseTimeline(SObject* object, ScriptThread* timeline);

  // A level whose header is read gets its node (the movie's own root
  // character at the level's depth, which its timeline drives); the node
  // leaves the stage before the level's movie changes or goes.
  SObject* levelNode(const ScriptPlayer* level) const;
  void removeLevelNode(ScriptPlayer* level);
  // The list goes: no level keeps a node.
  void forgetLevelNodes() { m_levelNodes.clear(); }

  // The node a timeline drives and places under: its sprite's, a level's
  // own node, or the root movie's node for the root timeline.
  SObject* nodeOf(ScriptThread* timeline) const;
  // The path of a timeline written with the separator: the instance names
  // from below the root movie's node down ("?" for an unnamed node), the
  // separator alone for the root timeline.
  std::string targetPath(ScriptThread* timeline, char separator) const;

  // The frame (the root timeline given): the root frame, then one frame of
  // each level movie (in the levels' order, the newest first) that has its
  // node, then one frame of each sprite placed before; then the streaming
  // sound loads' private movies, which play without a node. Once the movie
  // runs script, the root movie's node waits for its script object (the
  // document's), and each timeline that entered another frame offers its
  // node's frame script to the script core's pass.
  void playFrame(const TimelineFrameStep& step, ListedScriptThread* timeline) override;

 private:
  // A level movie's node: the movie's own root character (kind 98).
  static constexpr uint16_t kLevelRootId = 65534;
  SObject* placeMovieRoot(ScriptPlayer& movie, uint16_t characterId);
  // The movie's stage character of that id (made when missing), sized to
  // its frame; null when none can be made.
  static CharacterDefinition* stageCharacter(ScriptPlayer& movie, uint16_t characterId);
  bool placeLevelNode(ScriptPlayer& level);
  ScriptThread* makeFieldTimeline(SObject* object, const PlaceObjectRecord& record);
  void playTimelines(ScriptPlayer& root, std::span<ScriptPlayer* const> levels, PlayerScriptCore& scripts);

  const MovieSeams& m_seams;
  TreeHost& m_names;
  DisplayList* m_list = nullptr;
  SObject* m_stageNode = nullptr;
  SObject* m_movieRoot = nullptr;
  ScriptPlayer* m_rootMovie = nullptr;
  int32_t m_rootsNamed = 0;  // the compiled roots named "root1", "root2", ...
  bool m_rootQueued = false;
  std::unordered_map<ScriptThread*, SObject*> m_nodes;
  std::unordered_map<ScriptThread*, SObject*> m_levelNodes;  // the levels' movies: not owned
  std::vector<ScriptThread*> m_order;
  std::unordered_map<ScriptThread*, int32_t> m_holds;  // the nodes holding each timeline
  std::unordered_set<ScriptThread*> m_released;        // owned, its owner gone, still held
};

}  // namespace player
