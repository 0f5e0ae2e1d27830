// The display roles of the assembled player, wired into its DisplayRoles
// record: each role is a class of the player's (player/core's TreeRole,
// FocusRole, ... and player/display's ListSurfaceRole) or of the floor that
// answers it (textfields/ the text-field role, binding/ the script objects,
// classic/ the work queues and the classic flags' store, binding/ the
// fields' engine client); this class only holds and wires them and hands
// them what is the host's: the neighbours, the fields' devices on the
// host's fonts, the layout core's lock and the list's view.
//
// Invariant: the roles outlive the collector that holds the nodes (their
// finalizers still ask them); the timelines of the placed sprites are the
// player's (player::SpriteTimelines), which it holds and the tree role
// reaches through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerScriptCoreHost.h"
#include "binding/core/ScriptObjectRoleSeam.h"
#include "binding/text/TextLineClasses.h"
#include "classic/values/ClassicFlags.h"
#include "host/assembly/HostFieldDevices.h"
#include "host/assembly/PlayerAssembly.h"
#include "player/core/ContentRole.h"
#include "player/core/CorePlayer.h"
#include "player/core/FocusRole.h"
#include "player/core/HitRole.h"
#include "player/core/PlayerRender.h"
#include "player/core/PlayerRole.h"
#include "player/core/RenderRole.h"
#include "player/core/SpriteTimelines.h"
#include "player/core/TimelineRole.h"
#include "player/core/TreeRole.h"
#include "player/core/View.h"
#include "player/core/WorkQueueRole.h"
#include "player/display/ListSurfaceRole.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "text/engine/services/CoreLock.h"
#include "textfields/CSMSettings.h"
#include "textfields/FieldRole.h"

namespace host {

// The tick's care of the list's bitmap cache: it counts the played frames
// that stamp its entries' use, and its purge on a free-memory request.
class BitmapCacheTicks final : public player::PlayerRender {
 public:
  explicit BitmapCacheTicks(player::BitmapCache& cache) : m_cache(cache) {}
  void countBitmapCacheFrame() override { m_cache.nextFrame(); }
  void purgeBitmapCache() override { m_cache.purgeAll(-1); }

 private:
  player::BitmapCache& m_cache;
};

// The display roles of the assembled player: it holds one object a role
// and wires each into the DisplayRoles record it is, with the host's
// neighbours and devices. The timelines of the placed sprites (each plays
// its sprite's own tags under the sprite's node; the root timeline first
// each frame, then the sprites that were there before it) are the
// player's, which the tree role reaches. Classic work (button actions) is
// queued on the main list, which nothing runs: there is no interpreter.
// Once the player's script core exists, the nodes a timeline places and
// the stage root (the root timeline's node, which its document class binds
// to) wait for their script objects in the core's construction queue,
// which the frame's queued-scripts pass empties.
class AssemblyRoles : public player::DisplayRoles {
 public:
  AssemblyRoles(const player::MovieSeams& seams, player::PlayerNeighbours* neighbours)
      : m_seams(seams), m_neighbours(neighbours ? neighbours : &m_noNeighbours) {
    m_player.flags = &m_classicFlags;
    m_tree.flags = &m_classicFlags;
    m_tree.timelines = &m_timelines;
    m_hit.flags = &m_classicFlags;
    m_content.releaseLine = [](player::SObject* line) {
      if (velmora::TextSObject* drawing = velmora::TextLineObject::nodeDrawingOf(line))
        drawing->releaseTempBitmap();
    };
    m_content.makeSettings = [](player::SObject* object) -> player::DisplayPart* {
      return text::makeCSMSettings(object);
    };
    setPlayerRole(&m_player);
    setTimelineRole(&m_timeline);
    setQueueRole(&m_queues);
    setTreeRole(&m_tree);
    setFocusRole(&m_focus);
    setHitRole(&m_hit);
    setSurfaceRole(&m_surface);
    setContentRole(&m_content);
    setFieldRole(&m_fieldRole);
    setScriptRole(m_scriptRole.get());
    setRenderRole(&m_render);
  }
  AssemblyRoles(const AssemblyRoles&) = delete;
  AssemblyRoles& operator=(const AssemblyRoles&) = delete;

  // The player while it and the list live (null: none).
  void setCorePlayer(CorePlayer* player) {
    m_tree.state = player ? &player->state() : nullptr;
    m_tree.pointer = player ? &player->pointer() : nullptr;
    m_tree.securityContexts = player ? &player->securityContexts() : nullptr;
    m_focus.state = player ? &player->state() : nullptr;
    m_focus.pointer = player ? &player->pointer() : nullptr;
    m_render.corePlayer = player;
  }
  // The list's view while it lives (null: none).
  void setView(coreplayer::View* view) { m_focus.view = view; }
  // The one movie played.
  void setRootMovie(const player::ScriptPlayer* movie) {
    m_player.rootMovie = movie;
    m_surface.raster.rootMovie = movie;
  }
  // The layout core's lock (none: outlines load unlocked).
  void setFontEngineLock(cts::CoreLock* lock) { m_content.setFontEngineLock(lock); }
  // The process mix's starter of button sounds.
  void setSoundStarter(player::SoundStarter* starter) { m_content.soundStarter = starter; }
  // Builds the display list's objects (none: the inert one).
  void setDrawHost(player::DrawHost* draw) { m_content.draw = draw; }
  // The list's surface: its raster player and bitmap cache.
  player::ListRasterPlayer& raster() { return m_surface.raster; }

  // The instance names are the tree role's.
  player::TreeRole& tree() { return m_tree; }
  static const std::string* nameText(uintptr_t atom) { return player::TreeRole::nameText(atom); }
  size_t nameCount() const { return m_tree.nameCount(); }

  // The fields' engines, made by the fields host, answer the text-field
  // role; the binding's display objects and the script core the
  // script-object role (a neighbour's objects as the neighbours say); the
  // classic work queues are the one movie's.
  velmora::PlayerTextFields& textFields() { return m_fields; }
  HostFieldDevices& fieldDevices() { return m_devices; }
  // The classic flags script wrote, which the hit role's object flags answer.
  classic::ClassicFlags& classicFlags() { return m_classicFlags; }
  player::WorkQueueRole& queues() { return m_queues; }
  // The player's script core host while the player lives (null: none).
  void setScripts(velmora::PlayerScriptCoreHost* scripts) { m_scriptRole->setScripts(scripts); }
  // The player's script core while it lives and is not torn down.
  velmora::PlayerAvmCore* scriptCore() const { return m_scriptRole->liveCore(); }

  player::SpriteTimelines& timelines() { return m_timelines; }
  // What the player's tick does for the renderer's caches.
  player::PlayerRender& playerRender() { return m_cacheTicks; }
  // The list's root, the Stage's node, and the root movie's node under it, while the list lives.
  player::SObject* stageNode() const { return m_timelines.stageNode(); }
  player::SObject* movieRoot() const { return m_timelines.movieRoot(); }
  player::SObject* nodeOf(player::ScriptThread* timeline) const { return m_timelines.nodeOf(timeline); }

 private:
  const player::MovieSeams& m_seams;
  player::PlayerNeighbours m_noNeighbours;
  player::PlayerNeighbours* m_neighbours;
  classic::ClassicFlags m_classicFlags;
  player::ListSurfaceRole m_surface;
  player::PlayerRole m_player{m_surface, *m_neighbours};
  player::TimelineRole m_timeline;
  player::TreeRole m_tree{*this};
  player::FocusRole m_focus{*this};
  player::HitRole m_hit{*m_neighbours};
  player::ContentRole m_content{*m_neighbours};
  player::RenderRole m_render{m_surface};
  BitmapCacheTicks m_cacheTicks{m_surface.bitmaps};
  player::NeighbourScriptObjects m_neighbourScripts{*m_neighbours};
  std::unique_ptr<velmora::ScriptObjectRoleSeam> m_scriptRole =
      velmora::makeScriptObjectRole(&m_neighbourScripts);
  player::WorkQueueRole m_queues;
  HostFieldDevices m_devices;
  velmora::PlayerTextFields m_fields{&m_surface.raster, &m_surface.bitmaps, m_devices};
  text::FieldRole m_fieldRole{m_fields};
  // Last: its timelines go first, while the roles they may ask still live.
  player::SpriteTimelines m_timelines{m_seams, m_tree};
};

}  // namespace host
