// The player's script core operations as the assembled player is made with
// them: the text classes' classic services, the display seams, the Stage's
// node and the application runtime's answers.
#pragma once

#include <memory>
#include <string>

#include "binding/assembly/ClassicFlagSeams.h"
#include "binding/assembly/PlayerBindingOperations.h"
#include "binding/assembly/PlayerTextFields.h"
#include "binding/core/PlayerAvmCore.h"
#include "gc/roots/GCRoot.h"
#include "host/assembly/HostMediaManager.h"
#include "host/assembly/RuntimeCallout.h"

namespace host {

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
    return std::make_unique<HostMediaManager>(core.parts().player, albumFolder);
  }
  velmora::DisplayScriptSeams& displaySeams(velmora::PlayerAvmCore&) override { return display; }
  void attachStage(velmora::PlayerAvmCore& core, velmora::ScriptObject* stage) override {
    PlayerCoreOperations::attachStage(core, stage);
    display.attachStageNode(stage, stageNode);
  }

  velmora::PlayerTextSeams text;
  velmora::TextFontSeams* fonts = nullptr;  // the text fields' device fonts; none: no device fonts
  velmora::ClassicFlagSeams display;
  player::SObject* stageNode = nullptr;  // the list's root while the list lives
  RuntimeCallout* runtime = nullptr;     // none: the base's answers
  net::SocketHost* sockets = nullptr;    // the platform player's, while it lives
  velmora::SoundSeams* sound = nullptr;  // the assembly's sound, which outlives the core
  std::string albumFolder;               // CameraRoll's (empty: the user's pictures folder)
};

}  // namespace host
