// The Capabilities getters, the player's capability source and the default
// User-Agent; see CapabilitiesClasses.h.
#include "binding/system/CapabilitiesClasses.h"

#include <array>
#include <algorithm>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "player/core/Capabilities.h"
#include "player/core/PlayerParts.h"
#include "player/core/DisplayProperties.h"
#include "player/core/PlayerPlatform.h"
#include "player/security/SecurityScopes.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

// Answers script reads of player and device capabilities. A Capability picks its text key from
// this table, a CapabilitySource turns the key into a CapabilityValue tagged with its kind, and
// the typed reads accept just the kind they expect, falling back to a neutral result. The table is
// indexed by the enumerator's number, so its order must match the enum, and kInternal must stay
// last because it sets the size. A string left out still compiles and leaves a null pointer at the
// end.
constexpr std::array<const char*, size_t(Capability::kInternal) + 1> kKeys = {
    "isEmbeddedInQuillery",
    "hasEmbeddedVideo",
    "hasAudio",
    "avHardwareDisable",
    "hasAccessibility",
    "hasAudioEncoder",
    "hasMP3",
    "hasPrinting",
    "hasScreenBroadcast",
    "hasScreenPlayback",
    "hasStreamingAudio",
    "hasStreamingVideo",
    "hasVideoEncoder",
    "isDebugger",
    "localFileReadDisable",
    "language",
    "languages",
    "manufacturer",
    "os",
    "cpuArchitecture",
    "playerType",
    "serverString",
    "version",
    "screenColor",
    "pixelAspectRatio",
    "screenDPI",
    "screenResolutionX",
    "screenResolutionY",
    "hasIME",
    "hasTLS",
    "maxLevelIDC",
    "supports32BitProcesses",
    "supports64BitProcesses",
    "_internal",
};

// The screen of the phone's first models; a larger one reads as the
// tablet's density.
constexpr int32_t kPhoneWidth = 320, kPhoneHeight = 480;

}  // namespace

// The overloads choose the kind from the argument's static type. A bare string literal would land
// here, since pointer to bool outranks the conversion to std::string, so callers wrap literals in
// std::string. A plain int is ambiguous between bool and double and needs a cast.
CapabilityValue CapabilityValue::of(bool value) {
  CapabilityValue v;
  v.kind = Kind::kBoolean;
  v.boolean = value;
  return v;
}

CapabilityValue CapabilityValue::of(double value) {
  CapabilityValue v;
  v.kind = Kind::kNumber;
  v.number = value;
  return v;
}

CapabilityValue CapabilityValue::of(std::string value) {
  CapabilityValue v;
  v.kind = Kind::kString;
  v.text = std::move(value);
  return v;
}

const char* capabilityKey(Capability key) { return kKeys[size_t(key)]; }

// A source supplied by the player's operations wins over the fallback. The result is a reference
// that may be the fallback itself, so the caller's object must outlive its use.
CapabilitySource& CapabilitySource::of(PlayerAvmCore* core, CapabilitySource& fallback) {
  CapabilitySource* source = core->operations().capabilitySource(*core);
  return source ? *source : fallback;
}

// The fixed and device answers are tested before the record, so a record property with one of
// those names is never reached here.
CapabilityValue CapabilitySource::value(const std::string& key) {
  const player::DeviceCapabilities device = m_core.parts().platform.deviceCapabilities();
  if (key == "hasIME" || key == "supports64BitProcesses") return CapabilityValue::of(false);
  if (key == "supports32BitProcesses") return CapabilityValue::of(true);
  if (key == "os") return CapabilityValue::of(device.os);
  if (key == "language") return CapabilityValue::of(device.language);
  if (key == "cpuArchitecture") return CapabilityValue::of(std::string("arm"));
  if (key == "screenColor") return CapabilityValue::of(std::string("color"));
  if (key == "pixelAspectRatio") return CapabilityValue::of(1.0);
  if (key == "manufacturer") {
    // A root movie of version 9 gets the first text, one of version 8 the second.
    return CapabilityValue::of(std::string(m_core.parts().displayProperties.rootMovieVersion() > 8
                                               ? "Vantric iPhone OS"
                                               : "Orlenwave iPhone OS"));
  }
  if (key == "screenResolutionX") return CapabilityValue::of(double(device.screenWidth));
  if (key == "screenResolutionY") return CapabilityValue::of(double(device.screenHeight));
  if (key == "screenDPI") {
    // One dimension over its limit is enough: 320 by 480 reads as 163, 768 by 1024 as 132.
    const bool larger = device.screenWidth > kPhoneWidth || device.screenHeight > kPhoneHeight;
    return CapabilityValue::of(larger ? 132.0 : 163.0);
  }
  if (key == "languages") {
    CapabilityValue list;
    list.kind = CapabilityValue::Kind::kArray;
    const std::string joined = m_core.preferredLanguages();
    size_t start = 0;
    while (start < joined.size()) {
      // Without a further separator find gives npos, which min clamps to the text's end. For
      // "en;;fr" the ranges are 0 to 2, the empty 3 to 3, which is skipped, and 4 to 6; start then
      // becomes 7 and the loop ends.
      const size_t end = std::min(joined.find(';', start), joined.size());
      if (end > start) list.elements.push_back(CapabilityValue::of(joined.substr(start, end - start)));
      start = end + 1;
    }
    return list;
  }
  for (const player::CapabilityProperty& property : m_core.parts().capabilities.properties()) {
    if (key != property.name) continue;
    switch (property.kind) {
      case player::CapabilityProperty::Kind::Boolean:
        return CapabilityValue::of(property.boolean);
      case player::CapabilityProperty::Kind::String:
        return CapabilityValue::of(property.text);
      case player::CapabilityProperty::Kind::Number:
        return CapabilityValue::of(property.number);
    }
  }
  // An unknown key yields kMissing, which the typed reads turn into their defaults.
  return {};
}

// The scope puts the current security context in force before the source is asked and holds it
// until the value is built. The value is returned by copy or move, so nothing in it depends on the
// local fallback.
CapabilityValue CapabilitiesClass::read(Capability key) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerAvmCore* core = PlayerAvmCore::of(this->core());
  player::SecurityContext* context = top->currentSecurityContext();
  player::SecurityContextScope scope(&core->parts().security, context);
  CapabilitySource fallback(*core);
  return CapabilitySource::of(core, fallback).value(capabilityKey(key));
}

// Both numeric kinds keep their value in the number field. A boolean true or a numeric string
// gives 0, with no conversion tried.
double CapabilitiesClass::numberOf(const CapabilityValue& value) {
  const bool numeric =
      value.kind == CapabilityValue::Kind::kInteger || value.kind == CapabilityValue::Kind::kNumber;
  return numeric ? value.number : 0;
}

String* CapabilitiesClass::textOf(const CapabilityValue& value) {
  if (value.kind != CapabilityValue::Kind::kString) return nullptr;
  return core()->newStringFromUtf8WithLength(value.text);
}

// An empty list gives an empty array, while a value that is no array gives null.
ArrayObject* CapabilitiesClass::languages() {
  const CapabilityValue value = read(Capability::kLanguages);
  if (value.kind != CapabilityValue::Kind::kArray) return nullptr;
  ArrayObject* list = toplevel()->arrayClass()->newArray(uint32_t(value.elements.size()));
  for (const CapabilityValue& element : value.elements) {
    // textOf returns null for other kinds, and the next step calls through its result.
    if (element.kind != CapabilityValue::Kind::kString) continue;
    const Atom text = textOf(element)->asAtom();
    list->push(&text, 1);
  }
  return list;
}

// Asks the source directly instead of going through read, so no key is looked up and no security
// scope is entered. The base source's 1 gives "finger".
String* CapabilitiesClass::touchscreenType() {
  PlayerAvmCore* core = PlayerAvmCore::of(this->core());
  CapabilitySource fallback(*core);
  switch (CapabilitySource::of(core, fallback).touchscreenKind()) {
    case 1:
      return core->newStringFromLatin1("finger");
    case 2:
      return core->newStringFromLatin1("stylus");
    default:
      return core->newStringFromLatin1("none");
  }
}

uint32_t CapabilitiesClass::internal() {
  // Nothing stores the key: 0.
  return doubleToUint32(numberOf(read(Capability::kInternal)));
}

// Only the first language is used: a list of "en" and "fr" ends the text with "; en)". A missing
// class, a result that is no array and an empty array all leave the language empty.
std::string defaultUserAgent(PlayerToplevel* top) {
  std::string language;
  ClassClosure* capabilities = top->getClassById(CapabilitiesClass::kClassId);
  const Atom list =
      capabilities ? top->getPublicProperty(capabilities->asAtom(), "languages") : kNullObjectAtom;
  if (ArrayObject* array = top->arrayClass()->asArray(list); array && array->getLength() > 0) {
    const Atom first = array->getUintProperty(0);
    // Script string conversion would turn null or undefined into a word, which would then appear
    // as the language.
    if (!atomIsNullOrUndefined(first)) {
      const Utf8StringCopy copy(atomToString(top->core(), first));
      language.assign(copy.c_str(), size_t(copy.length()));
    }
  }
  return "Mozilla/5.0 (Macintosh; U; ARM Mac OS X; " + language + ")";
}

}  // namespace velmora
