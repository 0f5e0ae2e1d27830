// CapabilitiesClass: the class object of plumo.system.Capabilities, whose
// static getters report what the player and the device support, and the
// default User-Agent text of the URL streams. The class keeps no value: every
// getter reads one key of the player's capability record (the values the
// classic System.capabilities object shows) through one of four typed
// reads, so a value of another kind never passes for the one asked for.
//
// Invariant: a read never throws for a missing or mistyped value (false, 0,
// null, null); only a read with no running code throws, SecurityError #2000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binding/core/PlayerClassClosure.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class ArrayObject;
class PlayerAvmCore;
class PlayerToplevel;

// One stored capability as the classic record holds it.
struct CapabilityValue {
  enum class Kind { kMissing, kBoolean, kInteger, kNumber, kString, kArray, kOther };
  Kind kind = Kind::kMissing;
  bool boolean = false;
  double number = 0;  // integer and Number kinds
  std::string text;
  std::vector<CapabilityValue> elements;

  static CapabilityValue of(bool value);
  static CapabilityValue of(double value);
  static CapabilityValue of(std::string value);
};

// Where the values come from. The base answers from the player: its
// record (PlayerCapabilities::properties), the device part this platform player
// adds and the user's languages; a test or the classic object replaces it
// through PlayerCoreOperations::capabilitySource.
class CapabilitySource {
 public:
  explicit CapabilitySource(PlayerAvmCore& core) : m_core(core) {}
  virtual ~CapabilitySource() = default;

  static CapabilitySource& of(PlayerAvmCore* core, CapabilitySource& fallback);

  virtual CapabilityValue value(const std::string& key);
  // 1 finger, 2 stylus, anything else none.
  virtual int32_t touchscreenKind() { return 1; }

 protected:
  PlayerAvmCore& m_core;
};

// The keys, in the order of the getters' declarations.
enum class Capability : uint8_t {
  kIsEmbeddedInQuillery,
  kHasEmbeddedVideo,
  kHasAudio,
  kAvHardwareDisable,
  kHasAccessibility,
  kHasAudioEncoder,
  kHasMP3,
  kHasPrinting,
  kHasScreenBroadcast,
  kHasScreenPlayback,
  kHasStreamingAudio,
  kHasStreamingVideo,
  kHasVideoEncoder,
  kIsDebugger,
  kLocalFileReadDisable,
  kLanguage,
  kLanguages,
  kManufacturer,
  kOs,
  kCpuArchitecture,
  kPlayerType,
  kServerString,
  kVersion,
  kScreenColor,
  kPixelAspectRatio,
  kScreenDPI,
  kScreenResolutionX,
  kScreenResolutionY,
  kHasIME,
  kHasTLS,
  kMaxLevelIDC,
  kSupports32BitProcesses,
  kSupports64BitProcesses,
  kInternal,
};

// The record key of a capability (the property's own name).
const char* capabilityKey(Capability key);

class CapabilitiesClass final : public StaticClassClosure {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::Capabilities;

  using StaticClassClosure::StaticClassClosure;

  // The four typed reads.
  template <Capability K>
  AotBool flag() {
    const CapabilityValue v = read(K);
    return v.kind == CapabilityValue::Kind::kBoolean && v.boolean ? 1 : 0;
  }
  template <Capability K>
  double number() {
    return numberOf(read(K));
  }
  template <Capability K>
  String* text() {
    return textOf(read(K));
  }
  ArrayObject* languages();
  String* touchscreenType();
  uint32_t internal();

 private:
  CapabilityValue read(Capability key);
  static double numberOf(const CapabilityValue& value);
  String* textOf(const CapabilityValue& value);
};

// "Mozilla/5.0 (Macintosh; U; ARM Mac OS X; %s)" with the first entry of
// Capabilities.languages (read by property access on the class), empty
// when the list is empty or missing.
std::string defaultUserAgent(PlayerToplevel* toplevel);

}  // namespace velmora
