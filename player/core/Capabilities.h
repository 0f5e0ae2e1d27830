// The player's description of itself: the capabilities record that the
// classic and ActionScript 3 capabilities objects show, the compact server
// string that scripts send to servers (PlayerCapabilities, the player's
// part that keeps it), and the statistics line written when playback
// stops. The values are this platform's; the device part (screen, system,
// language) comes from the platform player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/util/PlumoString.h"

namespace player {

class PlayerPlatform;
class ZVGlobals;

// What the platform tells about the device.
struct DeviceCapabilities {
  std::string manufacturer = "Plumo Linux";
  std::string os = "Linux";
  std::string language = "en";
  std::string languages = "en";  // the preferred language tags, joined
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
};

// The switches that the record and the string read from the player.
struct CapabilityFlags {
  bool debugger = false;
  bool avHardwareDisable = false;
  bool localFileReadDisable = false;
  uint32_t screenDpi = 72;
};

// One property of the record.
struct CapabilityProperty {
  enum class Kind { Boolean, String, Number };
  const char* name;
  Kind kind;
  bool boolean = false;
  std::string text;
  double number = 0;
};

// The record in property order, "serverString" first.
std::vector<CapabilityProperty> capabilityProperties(const CapabilityFlags& flags,
                                                     const std::string& serverString);
// The device keys M, R, COL, AR, OS, L and LS, spaces written "%20".
std::string deviceServerPart(const DeviceCapabilities& device);
// The whole server string into out (rebuilt from scratch).
void buildServerString(const CapabilityFlags& flags, const DeviceCapabilities& device, PlumoString& out);

// The player's capabilities: the switches read from the globals, the
// device from the platform, and the server string, kept from its last
// build (empty before the first).
class PlayerCapabilities {
 public:
  PlayerCapabilities(ZVGlobals* globals, PlayerPlatform& platform)
      : m_globals(globals), m_platform(platform) {}
  PlayerCapabilities(const PlayerCapabilities&) = delete;
  PlayerCapabilities& operator=(const PlayerCapabilities&) = delete;

  CapabilityFlags flags() const;
  // The record in property order, with the server string built anew.
  std::vector<CapabilityProperty> properties();
  void buildServerString();
  const char* serverString() const { return m_serverString.c_str() ? m_serverString.c_str() : ""; }

 private:
  ZVGlobals* m_globals;
  PlayerPlatform& m_platform;
  PlumoString m_serverString;
};

// The counters of one playback, as the statistics line shows them.
struct PlaybackStatistics {
  int32_t version = 0;
  bool actionScript3 = false;
  int32_t width = 0, height = 0;  // pixels
  double expectedFps = 0;
  int32_t elapsedMs = 0;
  int32_t frames = 0;
  int32_t skips = 0;
  uint32_t peakHeapBytes = 0;
  uint32_t peakPrivateBytes = 0;
  int32_t scriptTime = 0;
  int32_t renderTime = 0;
  const char* url = nullptr;
};

// Frames per second over the playback, rounded to hundredths:
// floor((frames x 1000 / ms + 0.005) x 100) / 100; 0 without time.
double averageFps(int32_t frames, int32_t elapsedMs);
// The line, "\r\n" included.
void formatPlaybackStatistics(const PlaybackStatistics& statistics, PlumoString& out);

}  // namespace player
