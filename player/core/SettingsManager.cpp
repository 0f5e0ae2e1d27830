// The settings store and its defaults; see SettingsManager.h.
#include "player/core/SettingsManager.h"

#include <cmath>

#include "player/core/PlayerUtilities.h"
#include "player/runtime/ZVGlobals.h"
#include "player/util/NumberText.h"

namespace player {

namespace {

// Keeps settings as names and values in one map per domain, with global values under this key.
// Global reads fill missing defaults before looking a name up, then convert the result, so a value
// set earlier survives and a released cache is rebuilt on the next read. Domain reads and writes
// first offer the name to the domain itself and use the cache only when it declines.
constexpr const char kGlobalKey[] = "*";

struct SettingDefault {
  const char* name;
  // Called at each fill rather than stored as a value: copies of an object value share one members
  // map, so a prebuilt one would carry its contents into the next cache.
  SettingValue (*make)();
  bool debuggerOnly;
};

const SettingDefault kDefaults[] = {
    {"gain", [] { return SettingValue::number(50); }, false},
    {"echosuppression", [] { return SettingValue::boolean(false); }, false},
    {"defaultmicrophone", [] { return SettingValue::string(""); }, false},
    {"defaultcamera", [] { return SettingValue::string(""); }, false},
    {"defaultklimit", [] { return SettingValue::number(100); }, false},
    {"defaultalways", [] { return SettingValue::boolean(false); }, false},
    {"crossdomainAllow", [] { return SettingValue::boolean(false); }, false},
    {"crossdomainAlways", [] { return SettingValue::boolean(false); }, false},
    {"secureCrossDomainCacheSize", [] { return SettingValue::number(-1); }, false},
    {"allowThirdPartyLSOAccess", [] { return SettingValue::boolean(true); }, false},
    {"trustedPaths", [] { return SettingValue::object(); }, false},
    {"safefullscreen", [] { return SettingValue::boolean(false); }, false},
    {"disallowP2PUplink", [] { return SettingValue::boolean(false); }, false},
    {"debuggerLocalhost", [] { return SettingValue::boolean(true); }, true},
    {"debuggerMachine", [] { return SettingValue::string(""); }, true},
    {"debuggerDontShow", [] { return SettingValue::boolean(true); }, true},
};

}  // namespace

SettingValue SettingValue::boolean(bool value) {
  SettingValue v;
  v.kind = Kind::Boolean;
  v.booleanValue = value;
  return v;
}

SettingValue SettingValue::number(double value) {
  SettingValue v;
  v.kind = Kind::Number;
  v.numberValue = value;
  return v;
}

SettingValue SettingValue::string(std::string value) {
  SettingValue v;
  v.kind = Kind::String;
  v.text = std::move(value);
  return v;
}

SettingValue SettingValue::object() {
  SettingValue v;
  v.kind = Kind::Object;
  v.members = std::make_shared<Object>();
  return v;
}

bool SettingValue::toBoolean() const {
  switch (kind) {
    case Kind::Boolean:
      return booleanValue;
    case Kind::Number:
      return numberValue != 0 && !std::isnan(numberValue);
    case Kind::String:
      // Only length counts, so the texts "0" and "false" are both true.
      return !text.empty();
    case Kind::Object:
      return true;
    case Kind::Undefined:
      break;
  }
  return false;
}

int32_t SettingValue::toInt() const {
  double value = 0;
  switch (kind) {
    case Kind::Boolean:
      return booleanValue ? 1 : 0;
    case Kind::Number:
      value = numberValue;
      break;
    case Kind::String:
      // ToNumber: blank text is 0, text that is no number NaN.
      if (text.find_first_not_of(" \t\r\n") == std::string::npos) return 0;
      // Text that does not parse gives 0, the same as blank text, so a caller cannot tell either
      // from a stored 0.
      if (!parseDecimalNumber(text.c_str(), &value, true)) return 0;
      break;
    case Kind::Object:
    case Kind::Undefined:
      return 0;
  }
  return static_cast<int32_t>(scriptNumberToInt32(value));
}

void SettingsAccess::ensureCache() {
  if (!m_cache) m_cache = std::make_unique<SettingsCache>();
}

// Creates the cache and the domain's map when absent. The reference lasts only until the cache is
// released.
SettingValue::Object& SettingsAccess::entry(const SettingsDomain* domain) {
  ensureCache();
  return m_cache->domains[domain ? domain->domainText() : std::string(kGlobalKey)];
}

void SettingsAccess::readSetting(SettingValue& out, const SettingsDomain* domain, const char* name) {
  // Cleared first, so a null or absent name never leaves the caller's old value in place.
  out = SettingValue::undefined();
  if (!name) return;
  if (domain && domain->readSetting(name, out)) return;
  ensureCache();
  // Uses find, not entry, so a read adds no empty domain. A name missing from a domain does not
  // fall back to the global value.
  const auto key = m_cache->domains.find(domain ? domain->domainText() : std::string(kGlobalKey));
  if (key == m_cache->domains.end()) return;
  const auto found = key->second.find(name);
  if (found != key->second.end()) out = found->second;
}

void SettingsAccess::writeSetting(SettingsDomain* domain, const char* name, const SettingValue& value,
                                  bool replace) {
  if (!name) return;
  if (domain && domain->writeSetting(name, value, replace)) return;
  SettingValue::Object& values = entry(domain);
  if (replace) {
    values[name] = value;
  } else {
    // emplace leaves an existing name alone: with gain stored as 70, writing 50 without replace
    // keeps 70.
    values.emplace(name, value);
  }
}

void SettingsAccess::writeDefaults() {
  // Read on every call, so debugger names appear at the next fill after the flag turns on; null
  // globals count as no debugger.
  const bool debugger = m_globals && m_globals->debugger;
  for (const SettingDefault& setting : kDefaults) {
    if (setting.debuggerOnly && !debugger) continue;
    SettingValue::Object& values = entry(nullptr);
    if (!values.contains(setting.name)) values.emplace(setting.name, setting.make());
  }
}

// An unknown name stays undefined, which getBool turns into false and getInt into 0.
SettingValue SettingsManager::readGlobal(const char* name) {
  m_access.ensureCache();
  m_access.writeDefaults();
  SettingValue value;
  m_access.readSetting(value, nullptr, name);
  return value;
}

bool SettingsManager::getBool(const char* name) { return readGlobal(name).toBoolean(); }

int32_t SettingsManager::getInt(const char* name) { return readGlobal(name).toInt(); }

void SettingsManager::setValue(const char* name, const SettingValue& value) {
  // Needs no defaults first, since later fills skip names already present.
  m_access.writeSetting(nullptr, name, value, true);
}

}  // namespace player
