// The player's script core as the assembled player is made with it: the
// core's operations (the text classes' classic services, the display seams,
// the Stage's node) and the relay that reaches the script core
// host, which is made after the player.
#pragma once

#include <memory>
#include <string>

#include "binding/assembly/PlayerBindingOperations.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/text/TextEditorSeams.h"
#include "gc/roots/GCRoot.h"
#include "host/assembly/ClassicFlags.h"
#include "host/assembly/HostMediaManager.h"
#include "host/assembly/HostTextFields.h"
#include "host/assembly/RuntimeCallout.h"

namespace host {

// The display seams of the assembled player: the text-editor queries of
// the fields' engines, and the classic flags script writes, kept in the
// display host's store (none: they are dropped, as the base drops them).
class HostDisplaySeams final : public velmora::TextEditorSeams {
 public:
  bool readClassicFlag(player::SObject* object, const char* name, bool defaultValue) override {
    const uintptr_t written = flags ? flags->lookup(object, name) : player::kNoName;
    if (written != player::kNoName) return ClassicFlags::isTrue(written);
    return TextEditorSeams::readClassicFlag(object, name, defaultValue);
  }
  void writeClassicFlag(player::SObject* object, const char* name, bool value) override {
    if (flags) flags->write(object, name, value);
  }
  ClassicFlags* flags = nullptr;
};

// The player core's operations with the text classes' classic services
// and the display seams whose text-editor queries ask the fields' engines.
// The core's Stage object is the display list's root node's: it is bound to
// that node when the core makes it, so the root movie's node is its child.
// The application runtime's permissions, records and URL mapping are its
// callout's when it has one; script sockets run on the platform player's
// socket host, script sounds on the assembly's sound, and CameraRoll saves
// into the album folder.
class HostCoreOperations final : public velmora::PlayerBindingOperations {
 public:
  void checkPermission(velmora::PlayerAvmCore& core, velmora::PlayerToplevel* toplevel,
                       const char* capability) override {
    if (runtime) runtime->checkPermission(core, toplevel, capability);
    else PlayerCoreOperations::checkPermission(core, toplevel, capability);
  }
  std::optional<std::string> runtimeRecord(velmora::PlayerAvmCore& core, RuntimeRecord which) override {
    return runtime ? runtime->runtimeRecord(core, which) : PlayerCoreOperations::runtimeRecord(core, which);
  }
  std::optional<std::string> mapRuntimeUrl(velmora::PlayerAvmCore& core, const char* url,
                                           const char* base) override {
    return runtime ? runtime->mapRuntimeUrl(core, url, base)
                   : PlayerCoreOperations::mapRuntimeUrl(core, url, base);
  }
  velmora::TextScriptSeams* textSeams(velmora::PlayerAvmCore&) override { return &text; }
  velmora::TextFontSeams* textFonts(velmora::PlayerAvmCore&) override { return fonts; }
  net::SocketHost* socketHost(velmora::PlayerAvmCore&) override { return sockets; }
  velmora::SoundSeams* soundSeams(velmora::PlayerAvmCore&) override { return sound; }
  std::unique_ptr<velmora::MediaManager> createMediaManager(velmora::PlayerAvmCore& core) override {
    return std::make_unique<HostMediaManager>(core.player(), albumFolder);
  }
  velmora::DisplayScriptSeams& displaySeams(velmora::PlayerAvmCore&) override { return display; }
  void attachStage(velmora::PlayerAvmCore& core, velmora::ScriptObject* stage) override {
    PlayerCoreOperations::attachStage(core, stage);
    display.attachStageNode(stage, stageNode);
  }

  HostTextSeams text;
  velmora::TextFontSeams* fonts = nullptr;  // the text fields' device fonts; none: no device fonts
  HostDisplaySeams display;
  player::SObject* stageNode = nullptr;  // the list's root while the list lives
  RuntimeCallout* runtime = nullptr;     // none: the base's answers
  net::SocketHost* sockets = nullptr;    // the platform player's, while it lives
  velmora::SoundSeams* sound = nullptr;  // the assembly's sound, which outlives the core
  std::string albumFolder;               // CameraRoll's (empty: the user's pictures folder)
};

// The player's script core as the player is made with it: the script core
// host needs the player it serves, so it is made after the player and
// reached through this relay, which answers as no core until then.
class ScriptCoreRelay final : public player::PlayerScriptCore {
 public:
  bool exists() override { return target && target->exists(); }
  bool shuttingDown() override { return target && target->shuttingDown(); }
  bool hasSampler() override { return target && target->hasSampler(); }
  void enterSampleFrame(const char* label) override {
    if (target) target->enterSampleFrame(label);
  }
  void leaveSampleFrame() override {
    if (target) target->leaveSampleFrame();
  }
  void dispatchEnterFrame(player::DisplayList* list) override {
    if (target) target->dispatchEnterFrame(list);
  }
  void executeQueuedScripts() override {
    if (target) target->executeQueuedScripts();
  }
  void serviceBackgroundJobs() override {
    if (target) target->serviceBackgroundJobs();
  }
  bool movieHasScripts(player::ScriptPlayer* movie) override {
    return target && target->movieHasScripts(movie);
  }
  void enqueueConstruction(player::SObject* node) override {
    if (target) target->enqueueConstruction(node);
  }
  void enqueueFrameScripts(player::SObject* node) override {
    if (target) target->enqueueFrameScripts(node);
  }
  void giveStageSecurityContext(player::DisplayList* list, player::SecurityContext* context) override {
    if (target) target->giveStageSecurityContext(list, context);
  }
  void forgetNode(player::SObject* node) override {
    if (target) target->forgetNode(node);
  }
  void suspend() override {
    if (target) target->suspend();
  }
  void resume() override {
    if (target) target->resume();
  }
  void destroy() override {
    if (target) target->destroy();
  }
  velmora::PlayerScriptCoreHost* target = nullptr;
};

}  // namespace host
