// PlayerPlatform: what the player asks of the platform that holds it. The
// frame clock's tick requests and timer and the stage's cursor and input
// kinds are its bases; beside them the host commands, the requests that
// leave the player (a browser window, mail), the root movie's frame size,
// the device's part of the capabilities, the application's own URLs, the
// file-reference manager, the settings page and the security prompt, the
// colour profile and the player's end.
//
// The platform is made before the player it is given to and outlives it:
// the player calls it from its constructor to its destructor. The base
// answers are a platform without a view, dialogs or colour management.
#pragma once

#include <cstdint>

#include "player/core/Capabilities.h"
#include "player/core/FrameClock.h"
#include "player/core/StageSettings.h"

class CorePlayer;

namespace coreplayer {
class View;
}

namespace net {
struct PlatformURLRoads;
}

namespace player {

class FileReferenceService;
struct URLRequest;

class PlayerPlatform : public FrameClockPlatform, public StagePlatform {
 public:
  // A host command ("FSCommand:quit", "FSCommand:showmenu") with its
  // argument text (null: none).
  virtual void handleFSCommand(const char* command, const char* argument) = 0;
  // Carries out one request in the platform (a browser window, mail).
  virtual void navigateToUrl(const URLRequest& request) = 0;
  // The root movie's frame size in whole pixels, once its header is read.
  virtual void setContentSize(int32_t width, int32_t height) = 0;
  // The device part of the capabilities: a screen of 0 x 0 and the
  // language "en" here.
  virtual DeviceCapabilities deviceCapabilities() { return {}; }
  // The roads of the application's own URLs: the embedded movie of
  // "app:/initialContent" and the folders of "app:/" and "app-storage:/".
  // The base fills none, so those URLs fail.
  virtual void fillApplicationRoads(net::PlatformURLRoads&) {}
  // The player's file-reference manager, owned by the player (null: the
  // player has none).
  virtual FileReferenceService* makeFileReferenceManager() { return nullptr; }
  virtual int32_t showSettingsInterface(coreplayer::View*) { return 0; }
  virtual int32_t showSecurityPrompt(const char*, const char*, bool) { return 1; }
  // Stores the platform's colour profile (null: none) and answers its state.
  virtual int32_t queryColorProfile(void** profile) {
    *profile = nullptr;
    return 1;
  }
  // The player's end, which the player asks for (after a memory abort, or
  // its owner's release); the base deletes it.
  virtual void destroyPlayer(CorePlayer& player);
};

}  // namespace player
