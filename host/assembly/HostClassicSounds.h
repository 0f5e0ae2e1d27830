// HostClassicSounds: the assembled player as the classic Sound natives
// see it (classic/natives/ClassicSoundHost.h): the host sound's global
// transform, target paths resolved by the classic side's paths with the
// running code's access check, the process's mix for starting and stopping
// a timeline's sounds, and the player's URL classification for sound
// loads. A sound load is a URL request holding its Sound, with a sound
// load's security record, whose stream makes a private level movie of the
// file (the player's pending level movies, numbered by the Sounds'
// records); with the Sound's policy check the request waits for the
// decision first. It is also the links of the Sounds' event
// sounds (player/movie/ClassicSoundLink.h): each link beside its Sound's
// weak handle, the positions the mix writes copied to the Sounds' sound
// words at every tick, and the Sound a finished channel completes.
//
// Invariant: lives inside the classic request side, so the player, its
// paths and the host sound outlive it; while the sound is detached the
// mix calls do nothing, and the host sound holds these links exactly while
// it is attached here. A link's entry goes once no channel holds the link
// and its last position was copied.
#pragma once

#include <memory>
#include <vector>

#include "classic/natives/ClassicSoundHost.h"
#include "gc/roots/GCRoot.h"
#include "player/movie/ClassicSoundLink.h"

class CorePlayer;

namespace classic {
class ScriptObjectHandle;
class TargetPaths;
}  // namespace classic

namespace player {
class SecurityCallbackData;
struct URLRequest;
}  // namespace player

namespace host {

class HostSound;

class HostClassicSounds final : public classic::ClassicSoundHost, public player::ClassicSoundLinks {
 public:
  HostClassicSounds(CorePlayer& player, classic::TargetPaths& paths)
      : m_player(player), m_paths(paths), m_cell(std::make_shared<HostClassicSounds*>(this)) {}
  ~HostClassicSounds() override;
  HostClassicSounds(const HostClassicSounds&) = delete;
  HostClassicSounds& operator=(const HostClassicSounds&) = delete;

  // The host sound whose transform and mix the natives use and whose
  // channels carry the links (null: none).
  void setSound(HostSound* sound);

  media::SoundXform globalTransform() override;
  void setGlobalTransform(const media::SoundXform& transform) override;
  player::ScriptThread* rootTimeline() override;
  player::ScriptThread* findTargetTimeline(const char* path, player::ScriptThread* from) override;
  player::SecurityContext* currentContext() override;
  player::SecurityContext* rootContext() override;
  player::SecurityContext* timelineContext(player::ScriptThread* timeline) override;
  bool mayAccess(player::SecurityContext* from, player::SecurityContext* to) override;
  void stopAllSounds() override;
  void stopTimelineSounds(player::ScriptThread* timeline, const char* exportName) override;
  void startEventSound(player::ScriptThread* timeline, classic::ScriptObject* sound, int32_t id,
                       double seconds, int32_t loops) override;
  bool hasInaccessibleSounds(player::SecurityContext* context) override;
  int32_t classifySoundUrl(const char* url) override;
  // The player's private movies by number; a released one stops and loses
  // its content and its Sound.
  player::ScriptPlayer* privateMovie(int32_t level) override;
  void releasePrivateMovie(int32_t level) override;
  // The load starts at once, or once the policy decision came (whatever it
  // says: the stream's own checks still hold).
  bool startSoundLoad(const char* url, classic::ScriptObject* sound, int32_t level, uint32_t requestFlags,
                      bool policyCheck) override;

  std::shared_ptr<player::ClassicSoundLink> linkSound(player::ScriptSoundObject* sound) override;
  void copySoundPositions() override;
  uintptr_t soundObject(player::ClassicSoundLink& link) override;

 private:
  // A link with its Sound's weak handle, rooted here.
  struct SoundLinkEntry {
    SoundLinkEntry(gc::GC* gc, std::shared_ptr<player::ClassicSoundLink> made,
                   classic::ScriptObjectHandle* weak)
        : link(std::move(made)), handle(weak), root(gc, &handle, sizeof handle) {}
    std::shared_ptr<player::ClassicSoundLink> link;
    classic::ScriptObjectHandle* handle;
    gc::GCRoot root;
  };
  // Copies the entry's moved position to its Sound, which it answers
  // (null once collected).
  classic::ScriptObject* copyPosition(SoundLinkEntry& entry);
  // A URL request of the sound load, holding the Sound, under the context.
  player::URLRequest* soundRequest(const char* url, classic::ScriptObject* sound, uint32_t requestFlags,
                                   player::SecurityContext* context);
  // Opens the request's stream with a sound load's security record; the
  // request stays the caller's.
  bool openSoundLoad(player::URLRequest& request);
  // The decision's callback: the held request's load starts.
  void soundLoadDecisionCallback(player::SecurityCallbackData* record);

  CorePlayer& m_player;
  classic::TargetPaths& m_paths;
  HostSound* m_sound = nullptr;
  std::vector<std::unique_ptr<SoundLinkEntry>> m_links;
  std::shared_ptr<HostClassicSounds*> m_cell;  // this, null once gone: decisions that come later do nothing
};

}  // namespace host
