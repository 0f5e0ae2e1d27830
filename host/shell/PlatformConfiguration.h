// The small objects through which the host configures the core:
// ZVVirtualGlobals (the platform globals' sensor side, which the host
// assembly's platform makes), ZVPlayerConfiguration, the user defaults and
// the application shell object.
//
// Invariant: the user defaults are read once, when made, and written
// atomically.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/shell/PropertyList.h"
#include "host/shell/ZVAppDescriptor.h"
#include "player/util/LocaleIdParts.h"
#include "player/runtime/VirtualGlobals.h"
#include "player/runtime/ZVGlobals.h"
#include "services/files/ZVFileManager.h"

namespace shell {

// This host's sensors: none; the phone's motion and location sources have
// no counterpart here, so both report unsupported.
class ZVVirtualGlobals final : public player::VirtualGlobals {
 public:
  explicit ZVVirtualGlobals(player::ZVGlobals* owner) : VirtualGlobals(owner) {}
  bool accelerometerSupported() override { return false; }
  bool geolocationSupported() override { return false; }
};

// The user defaults: the "defaults.plist" dictionary of the application's
// configuration folder. It also gives the "AppleLanguages" list to the
// locale services.
class ZVUserDefaults final : public platform::LanguageSettings {
 public:
  // Reads the file; a missing or malformed one is an empty dictionary.
  explicit ZVUserDefaults(std::string path);
  // The defaults of the bundle id's configuration folder (none when it has
  // no folder).
  static ZVUserDefaults forBundle(std::string_view bundleId);

  const PlistValue* objectForKey(std::string_view key) const { return m_values.find(key); }
  // The key's boolean setting; false when absent or of another kind.
  bool boolForKey(std::string_view key) const;
  void setObject(std::string key, PlistValue value) { m_values.set(std::move(key), std::move(value)); }
  // Writes the file atomically (its folder made when missing); false when
  // that fails or there is no file.
  bool synchronize() const;

  // The strings of "AppleLanguages"; false when it is no array of strings.
  bool userLanguages(std::vector<std::string>& languages) const override;

 private:
  std::string m_path;
  PlistValue m_values;
};

// What the core asks of the player's configuration; no state of its own.
struct ZVPlayerConfiguration {
  static int32_t displayQuality() { return 1; }
  // 32-bit premultiplied ARGB.
  static int32_t pixelFormat() { return 8; }
  // 2 (the hardware engine) when the render mode is exactly "gpu", else 1.
  static int32_t renderingEngineType(const ZVAppDescriptor& descriptor) {
    return descriptor.renderMode() == "gpu" ? 2 : 1;
  }
  static bool isCoreSurfaceEnabled(const ZVUserDefaults& defaults) {
    return defaults.boolForKey("PPIsCoreSurfaceEnabled");
  }
  static bool isAccelerometerMuted(const ZVUserDefaults& defaults) {
    return defaults.boolForKey("PPIsAccelerometerMuted");
  }
};

class ShellMenu;
struct ShellKeyEquivalent {
  uint32_t keyCode = 0;
  uint32_t modifiers = 0;
};

// The application's shell object: the application menu of the application
// object that made it.
class Shell {
 public:
  explicit Shell(void* owner) : m_owner(owner) {}
  virtual ~Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  virtual ShellMenu* getMenu() = 0;
  virtual void setMenu(ShellMenu* menu) = 0;
  virtual bool performKeyEquivalent(const ShellKeyEquivalent& key) = 0;
  void* owner() const { return m_owner; }

 private:
  void* m_owner;
};

// This host has no application menu.
class PlatformShell final : public Shell {
 public:
  using Shell::Shell;
  ShellMenu* getMenu() override { return nullptr; }
  void setMenu(ShellMenu*) override {}
  bool performKeyEquivalent(const ShellKeyEquivalent&) override { return false; }
};

}  // namespace shell
