// The capabilities record, the server string and the statistics line; see
// Capabilities.h.
#include "player/core/Capabilities.h"

#include <cmath>

#include "player/core/PlayerPlatform.h"
#include "player/core/PlayerVersionText.h"
#include "player/runtime/ZVGlobals.h"
#include "player/util/PlumoString.h"

namespace player {

namespace {

using Kind = CapabilityProperty::Kind;

// These helpers fill the aggregate by position (name, kind, boolean, text, number), so reordering
// the members of CapabilityProperty means changing them too.
CapabilityProperty flag(const char* name, bool value) { return {name, Kind::Boolean, value, {}, 0}; }
CapabilityProperty text(const char* name, std::string value) {
  return {name, Kind::String, false, std::move(value), 0};
}

// Spaces as "%20" and, when commas is set, commas as "%2C".
std::string escaped(const std::string& text, bool commas) {
  std::string out;
  for (char c : text) {
    if (c == ' ') {
      out += "%20";
    } else if (c == ',' && commas) {
      out += "%2C";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// The fixed values here are written out again in buildServerString, for example hasTLS as TLS and
// maxLevelIDC as ML. Change both together, or the record and the string disagree.
std::vector<CapabilityProperty> capabilityProperties(const CapabilityFlags& flags,
                                                     const std::string& serverString) {
  return {
      text("serverString", serverString),
      text("version", kPlayerVersionText),
      flag("hasAudio", true),
      flag("hasStreamingAudio", true),
      flag("hasStreamingVideo", true),
      flag("hasEmbeddedVideo", true),
      flag("hasMP3", true),
      flag("hasAudioEncoder", false),
      flag("hasVideoEncoder", false),
      flag("hasAccessibility", false),
      flag("hasPrinting", false),
      flag("hasScreenPlayback", false),
      flag("hasScreenBroadcast", false),
      flag("isDebugger", flags.debugger),
      text("playerType", "Desktop"),
      flag("avHardwareDisable", flags.avHardwareDisable),
      flag("localFileReadDisable", flags.localFileReadDisable),
      flag("windowlessDisable", true),
      flag("hasTLS", true),
      text("maxLevelIDC", "5.1"),
      flag("isEmbeddedInQuillery", false),
      {"screenDPI", Kind::Number, false, {}, static_cast<double>(flags.screenDpi)},
  };
}

// Escaping runs over the finished text, so a space in any value is covered: "Plumo Linux" becomes
// "Plumo%20Linux". Commas stay as they are. The leading "&" lets the part follow directly after
// the version value.
std::string deviceServerPart(const DeviceCapabilities& device) {
  PlumoString part;
  part.format("&M=%s&R=%dx%d&COL=%s&AR=%s&OS=%s&L=%s&LS=%s", device.manufacturer.c_str(), device.screenWidth,
              device.screenHeight, "color", "1.0", device.os.c_str(), device.language.c_str(),
              device.languages.c_str());
  return escaped(part.c_str() ? part.c_str() : "", false);
}

void buildServerString(const CapabilityFlags& flags, const DeviceCapabilities& device, PlumoString& out) {
  // The version has its commas escaped as well, unlike the device part. Both go in as %s
  // arguments, so their percent signs are not read as format directives.
  const std::string version = escaped(kPlayerVersionText, true);
  const std::string devicePart = deviceServerPart(device);
  out.clear();
  // Arguments match the keys by position only: five ones for A to MP3, six zeros for AE to SB,
  // then DEB. The device part fills the second %s after V, so its keys land between V and PT.
  out.format(
      "A=%b&SA=%b&SV=%b&EV=%b&MP3=%b&AE=%b&VE=%b&ACC=%b&PR=%b&SP=%b&SB=%b&DEB=%b&V=%s%s&PT=%s&AVD=%b"
      "&LFD=%b&WD=%b&TLS=%b&ML=%s&DP=%d",
      1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, flags.debugger ? 1 : 0, version.c_str(), devicePart.c_str(), "Desktop",
      flags.avHardwareDisable ? 1 : 0, flags.localFileReadDisable ? 1 : 0, 1, 1, "5.1",
      static_cast<int32_t>(flags.screenDpi));
}

double averageFps(int32_t frames, int32_t elapsedMs) {
  // A zero or negative time would divide by zero or give a negative rate.
  if (elapsedMs <= 0) return 0;
  const double value = static_cast<double>(frames) * 1000.0 / static_cast<double>(elapsedMs);
  // Adding half a hundredth before the floor rounds to nearest: 719 frames in 30000 ms are
  // 23.9667, then 23.9717, and cut to 23.97.
  return std::floor((value + 0.005) * 100.0) / 100.0;
}

void formatPlaybackStatistics(const PlaybackStatistics& s, PlumoString& out) {
  // The shift by 10 turns bytes into units of 1024 and comes before the cast, so even the largest
  // uint32_t, giving 4194303, fits the signed argument. A null url prints as empty quotes.
  out.format(
      "ver=%d,mode=%s,vm=%d,w=%d,h=%d,expfps=%f,avgfps=%f,time=%d,frames=%d,skips=%d,heap=%d,priv=%d,"
      "script=%d,render=%d,url=\"%s\"\r\n",
      s.version, "cpu", s.actionScript3 ? 3 : 2, s.width, s.height, s.expectedFps,
      averageFps(s.frames, s.elapsedMs), s.elapsedMs, s.frames, s.skips,
      static_cast<int32_t>(s.peakHeapBytes >> 10), static_cast<int32_t>(s.peakPrivateBytes >> 10),
      s.scriptTime, s.renderTime, s.url ? s.url : "");
}

// Read from the globals on each call and not cached, so a changed switch shows in the next record
// or string. The order is that of the members of CapabilityFlags.
CapabilityFlags PlayerCapabilities::flags() const {
  return {m_globals->debugger, m_globals->hardwareFlagForNonApplicationContent(nullptr),
          m_globals->flagForNonApplicationContent(nullptr), m_globals->config.screenDpi};
}

void PlayerCapabilities::buildServerString() {
  // The qualification is needed: inside the class the member of the same name hides the free
  // function.
  player::buildServerString(flags(), m_platform.deviceCapabilities(), m_serverString);
}

std::vector<CapabilityProperty> PlayerCapabilities::properties() {
  // The build comes first because serverString() only returns the last built text. The record
  // takes its own std::string copy, so a later rebuild does not alter records already handed out.
  buildServerString();
  return capabilityProperties(flags(), serverString());
}

}  // namespace player
