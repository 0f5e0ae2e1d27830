// PlayerScriptCoreHost: the player's script core seam
// (player/core/PlayerScriptCore.h) answered by the binding's core: it makes
// the machine's core (PlayerAvmCore.h) on first need and tears it down
// with the player.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "player/core/PlayerScriptCore.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"

class CorePlayer;

namespace velmora {

class CallStackEntry;
class PlayerAvmCore;
class PlayerCoreOperations;

// The player's script core as its services see it: makes the machine's core
// on first need (debugging on, as a timeline asks for it), brackets sampled
// work with call-stack entries of the registered labels, and tears the core
// down with the player. Every display list it is given hears of its
// insertions through the operations' insertion observer. The view's key,
// text and orientation events reach the script objects through the
// operations' dispatch.
class PlayerScriptCoreHost final : public player::PlayerScriptCore {
 public:
  PlayerScriptCoreHost(CorePlayer& player, PlayerCoreOperations& operations);
  ~PlayerScriptCoreHost() override;

  // The core, made now when there is none.
  PlayerAvmCore& core();
  // The compiled blocks that movies' byte-code stubs may name, given to the
  // core now or when it is made: setStubDescriptor makes the list that one
  // block (none for null: every stub is refused), addStubDescriptor appends
  // a block, which may extend the classes of the blocks before it.
  void setStubDescriptor(const AotAbcDescriptor* descriptor);
  void addStubDescriptor(const AotAbcDescriptor* descriptor);
  PlayerAvmCore* existingCore() const { return m_core; }

  bool exists() override { return m_core != nullptr; }
  bool shuttingDown() override { return m_core && m_core->tornDown(); }
  bool hasSampler() override { return m_core && m_core->sampler(); }
  void enterSampleFrame(const char* label) override;
  void leaveSampleFrame() override;
  void dispatchEnterFrame(player::DisplayList* list) override;
  void giveStageSecurityContext(player::DisplayList* list, player::SecurityContext* context) override;
  void forgetNode(player::SObject* node) override;
  void forgetDisplayList(player::DisplayList* list) override;
  // Offers the waiting Timers a slot, then runs the queued-scripts pass.
  void executeQueuedScripts() override;
  bool movieHasScripts(player::ScriptPlayer* movie) override;
  void enqueueConstruction(player::SObject* node) override;
  void enqueueFrameScripts(player::SObject* node) override;
  // The shader jobs' poll, once jobs were ever started.
  void serviceBackgroundJobs() override;
  // The player's hold and release: the script timeout does not count while
  // the host holds script up.
  void suspend() override;
  void resume() override;
  void destroy() override;
  // The input's script events; none without a core.
  bool dispatchKeyboardEvent(player::DisplayList* list, bool down, int32_t keyCode, int32_t charCode,
                             uint32_t keyLocation, bool* prevented) override;
  bool dispatchTextEvent(player::SObject* target, int32_t character) override;
  bool dispatchTextInput(player::SObject* target, std::string_view utf8) override;
  bool dispatchStageOrientation(bool changing, const char* before, const char* after) override;
  // "resize" to the core's stage; nothing without a core or a stage.
  void dispatchStageResize() override;
  // The stage's render event before a redraw: the requests that the
  // stage's invalidate recorded are taken (a request made by a render
  // listener waits for the next redraw), then "render" goes to the
  // listeners on the stage that those contexts may reach; without a core
  // the requests are only taken.
  void dispatchRenderEvents(player::DisplayList& list) override;

 private:
  CorePlayer& m_player;
  PlayerCoreOperations& m_operations;
  PlayerAvmCore* m_core = nullptr;
  std::vector<const AotAbcDescriptor*> m_stubDescriptors;
  std::vector<std::unique_ptr<CallStackEntry>> m_sampleFrames;
};

}  // namespace velmora
