// The timelines the player plays each frame. See SpriteTimelines.h.
#include "player/core/SpriteTimelines.h"

#include <algorithm>
#include <string>
#include <utility>

#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "player/core/PlayerRequests.h"
#include "player/core/TreeRole.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/TreeHost.h"
#include "player/movie/ScriptPlayer.h"

namespace player {

SpriteTimelines::~SpriteTimelines() {
  for (auto& [timeline, node] : m_nodes) timeline->destroy();
  for (ScriptThread* timeline : m_released) timeline->destroy();
}

void SpriteTimelines::attachList(DisplayList* list, SObject* stageNode, ScriptPlayer* rootMovie) {
  m_list = list;
  m_stageNode = stageNode;
  m_rootMovie = rootMovie;
  if (!list) m_movieRoot = nullptr;
}

SObject* SpriteTimelines::placeRootMovie() {
  if (!m_rootMovie) return nullptr;
  m_movieRoot = placeMovieRoot(*m_rootMovie, kStageId);
  return m_movieRoot;
}

void SpriteTimelines::dropMovieRoot() {
  SObject* node = std::exchange(m_movieRoot, nullptr);
  m_rootQueued = false;
  if (!node) return;
  gc::GCWeakRef* alive = gc::GC::getWeakRef(node);
  if (m_list && node->parent()) m_list->removeObjectAtDepth(node->parent(), node->depth(), m_rootMovie);
  // A node that could not go is unlinked from the movie all the same.
  if (alive->get()) node->setTimeline(nullptr);
}

void SpriteTimelines::renewMovieRoot() {
  if (!m_movieRoot || !m_rootMovie) return;
  if (CharacterDefinition* character = stageCharacter(*m_rootMovie, kStageId))
    m_movieRoot->setCharacter(character);
}

CharacterDefinition* SpriteTimelines::stageCharacter(ScriptPlayer& movie, uint16_t characterId) {
  CharacterDefinition* character = movie.findCharacter(characterId);
  if (!character) character = movie.createCharacter(characterId);
  if (!character) return nullptr;
  character->kind = kStageCharacter;
  character->bounds = character->edgeBounds = movie.frameRect;
  return character;
}

SObject* SpriteTimelines::placeMovieRoot(ScriptPlayer& movie, uint16_t characterId) {
  if (!m_list || !m_stageNode) return nullptr;
  CharacterDefinition* character = stageCharacter(movie, characterId);
  if (!character) return nullptr;
  PlaceObjectRecord placement;
  placement.flags = kPlaceHasCharacter | kPlaceHasMatrix;
  placement.character = character;
  placement.depth = movie.depth;
  // A compiled movie's root is named by the player, as an automatic name
  // is (no property of the stage holds it), taking no instance number from
  // the timeline's placements; a classic root has no name.
  if (movie.isActionScript3) {
    placement.flags |= kPlaceHasName;
    placement.name = m_names.nameAtom(("root" + std::to_string(++m_rootsNamed)).c_str());
  }
  SObject* node = m_list->placeObject(m_stageNode, placement);
  if (!node) return nullptr;
  if (movie.isActionScript3) node->setFlags(kAutomaticName);
  node->setTimeline(&movie);
  return node;
}

bool SpriteTimelines::placeLevelNode(ScriptPlayer& level) {
  if (!level.headerParsed) return false;
  SObject* node = placeMovieRoot(level, kLevelRootId);
  if (!node) return false;
  m_levelNodes[&level] = node;
  return true;
}

SObject* SpriteTimelines::levelNode(const ScriptPlayer* level) const {
  auto found = m_levelNodes.find(const_cast<ScriptPlayer*>(level));
  return found == m_levelNodes.end() ? nullptr : found->second;
}

void SpriteTimelines::removeLevelNode(ScriptPlayer* level) {
  SObject* node = levelNode(level);
  if (!node) return;
  // The node's destruction ends the link; a node that could not go is
  // unlinked from the movie all the same, which is about to change or go.
  if (m_list && node->parent()) m_list->removeObjectAtDepth(node->parent(), node->depth(), level);
  if (levelNode(level) == node) node->setTimeline(nullptr);
}

ScriptThread* SpriteTimelines::makeTimeline(SObject* object, const PlaceObjectRecord& record) {
  const CharacterDefinition* sprite = record.character;
  if (sprite && (sprite->kind == kEditTextCharacter || sprite->kind == kButtonCharacter) && sprite->movie)
    return makeFieldTimeline(object, record);
  if (sprite && sprite->kind == kVideoCharacter && sprite->movie && !sprite->movie->isActionScript3)
    return makeFieldTimeline(object, record);
  if (!sprite || sprite->kind != kSpriteCharacter || !sprite->movie) return nullptr;
  auto* timeline = new ScriptThread(sprite->movie, m_seams);
  const int32_t length = sprite->data ? std::max(0, sprite->dataLength) : 0;
  timeline->attach({sprite->data, size_t(length)}, 0, length);
  timeline->availableLength = length;
  timeline->frameCount = sprite->kindData.sprite.frameCount;
  timeline->depth = record.depth;
  if (record.clipActions && !sprite->movie->isActionScript3) {
    // The placement's clip actions, queued on the player's lists as their
    // events come; the bytes are the movie's, which outlives the timeline.
    timeline->behaviorList = std::make_unique<ClipActionList>(object->host());
    timeline->behaviorList->setTimeline(timeline);
    timeline->behaviorList->addBlock(record.clipActions, record.clipActionsLength, record.clipActionsPosition,
                                     record.clipActionsVersion, nullptr);
  }
  m_nodes[timeline] = object;
  m_order.push_back(timeline);
  return timeline;
}

// A text field's, button's or classic video's own timeline, which its
// classic TextField, button or Video object belongs to: no frames, never
// played; the node owns it as a sprite's. A button's actions still run on
// its parent's timeline.
ScriptThread* SpriteTimelines::makeFieldTimeline(SObject* object, const PlaceObjectRecord& record) {
  auto* timeline = new ScriptThread(record.character->movie, m_seams);
  timeline->attach({}, 0, 0);
  timeline->depth = record.depth;
  m_nodes[timeline] = object;
  return timeline;
}

void SpriteTimelines::adoptTimeline(ScriptThread* timeline, SObject* object) {
  timeline->depth = object->depth();
  m_nodes[timeline] = object;
  m_order.push_back(timeline);
}

void SpriteTimelines::releaseTimeline(SObject* object, ScriptThread* timeline) {
  auto hold = m_holds.find(timeline);
  const bool held = hold != m_holds.end() && --hold->second > 0;
  if (hold != m_holds.end() && !held) m_holds.erase(hold);
  if (auto level = m_levelNodes.find(timeline); level != m_levelNodes.end() && level->second == object) {
    m_levelNodes.erase(level);
    return;
  }
  auto found = m_nodes.find(timeline);
  if (found != m_nodes.end() && found->second == object) {
    // The owner goes: the timeline plays no more and goes with its last holder.
    m_nodes.erase(found);
    std::erase(m_order, timeline);
    if (held) {
      m_released.insert(timeline);
      return;
    }
    timeline->destroy();
    return;
  }
  if (!held && m_released.erase(timeline)) timeline->destroy();
}

SObject* SpriteTimelines::nodeOf(ScriptThread* timeline) const {
  auto found = m_nodes.find(timeline);
  if (found != m_nodes.end()) return found->second;
  auto level = m_levelNodes.find(timeline);
  if (level != m_levelNodes.end()) return level->second;
  return m_movieRoot && m_movieRoot->timeline() == timeline ? m_movieRoot : nullptr;
}

std::string SpriteTimelines::targetPath(ScriptThread* timeline, char separator) const {
  std::vector<const std::string*> names;
  for (SObject* node = nodeOf(timeline); node && node != m_movieRoot && node->kind() != kStageCharacter;
       node = node->parent()) {
    names.push_back(TreeRole::nameText(node->name()));
  }
  std::string path = names.empty() ? std::string(1, separator) : std::string();
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    path += separator;
    path += *name ? **name : std::string("?");
  }
  return path;
}

void SpriteTimelines::playFrame(const TimelineFrameStep& step, ListedScriptThread*) {
  if (!m_rootMovie) return;
  // Every level after the root plays once its header made its node; the
  // root's frame interval paces them all.
  PlayerMovies& movies = step.movies;
  std::vector<ScriptPlayer*> levels;
  for (ScriptPlayer* level = movies.nextLevel(m_rootMovie); level; level = movies.nextLevel(level)) {
    if (levelNode(level) || placeLevelNode(*level)) levels.push_back(level);
  }
  playTimelines(*m_rootMovie, levels, step.scripts);
  // A streaming sound load's private movie plays its frames without a node
  // (its stream sound); the other private movies play none.
  std::vector<ScriptPlayer*> streams;
  for (ScriptPlayer* load = step.requests.pendingLevels(); load; load = movies.nextLevel(load))
    if (load->requestFlags & kRequestStreamSound) streams.push_back(load);
  for (ScriptPlayer* load : streams) load->doFrame(1, false);
}

void SpriteTimelines::playTimelines(ScriptPlayer& root, std::span<ScriptPlayer* const> levels,
                                    PlayerScriptCore& scripts) {
  // The pass runs a node's frame script if its object registered one for
  // the frame it stands on. The root's first frame may make the core.
  const auto live = [&] { return scripts.exists() && !scripts.shuttingDown(); };
  const auto offerFrameScript = [&](SObject* node) {
    if (node && node->getScriptObject() && live()) scripts.enqueueFrameScripts(node);
  };
  std::vector<ScriptThread*> before = m_order;
  const int32_t rootFrame = root.currentFrame;
  root.doFrame(1, false);
  if (!m_rootQueued && m_movieRoot && live() && m_movieRoot && scripts.movieHasScripts(&root)) {
    m_rootQueued = true;
    if (!m_movieRoot->getScriptObject()) scripts.enqueueConstruction(m_movieRoot);
  }
  if (root.currentFrame != rootFrame) offerFrameScript(m_movieRoot);
  for (ScriptPlayer* level : levels) {
    // An earlier timeline's frame may have unloaded the level.
    if (m_levelNodes.find(level) == m_levelNodes.end()) continue;
    const int32_t frame = level->currentFrame;
    level->doFrame(1, false);
    auto played = m_levelNodes.find(level);
    if (played != m_levelNodes.end() && level->currentFrame != frame) offerFrameScript(played->second);
  }
  for (ScriptThread* timeline : before) {
    if (m_nodes.find(timeline) == m_nodes.end()) continue;
    const int32_t frame = timeline->currentFrame;
    timeline->doFrame(1, false);
    // The frame's tags may have removed the timeline's node.
    auto played = m_nodes.find(timeline);
    if (played != m_nodes.end() && timeline->currentFrame != frame) offerFrameScript(played->second);
  }
}

}  // namespace player
