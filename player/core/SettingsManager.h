// SettingsManager: the player's store of user settings (microphone, camera
// and storage defaults, the signed-library cache size, the full-screen,
// peer-to-peer and debugger switches), one global entry "*" and one entry
// per security domain. Nothing here reads or writes them on disk: a fresh
// player, and a player after its reset, starts from the defaults.
//
// The values live in the accessor's cache, made on first use and dropped by
// releaseCache. They are the store's own values, not classic objects: the
// classic layer sits above the player core, and its settings natives
// convert at their boundary. Invariant: the defaults only ever fill names
// that are absent from "*"; they never replace a stored value.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace player {

class ZVGlobals;

// A setting's value, as the classic layer's values would hold it.
struct SettingValue {
  enum class Kind { Undefined, Boolean, Number, String, Object };
  using Object = std::map<std::string, SettingValue>;

  static SettingValue undefined() { return {}; }
  static SettingValue boolean(bool value);
  static SettingValue number(double value);
  static SettingValue string(std::string value);
  static SettingValue object();

  // The classic conversions: to Boolean (a number other than 0 and NaN, a
  // non-empty text, any object), and to a 32-bit integer (numbers through
  // scriptNumberToInt32, texts read as numbers first, undefined 0).
  bool toBoolean() const;
  int32_t toInt() const;

  Kind kind = Kind::Undefined;
  bool booleanValue = false;
  double numberValue = 0;
  std::string text;
  std::shared_ptr<Object> members;  // Kind::Object
};

// What a security context tells the store: its domain's own answer to a
// setting (a decision callout), else the domain text that keys its values.
class SettingsDomain {
 public:
  virtual ~SettingsDomain() = default;
  virtual bool readSetting(const char* /*name*/, SettingValue& /*out*/) const { return false; }
  virtual bool writeSetting(const char* /*name*/, const SettingValue& /*value*/, bool /*replace*/) {
    return false;
  }
  virtual std::string domainText() const = 0;
};

class SettingsAccess {
 public:
  // The settings object: a domain key ("*" for the global settings) to the
  // names and values of that domain.
  struct SettingsCache {
    std::map<std::string, SettingValue::Object> domains;
  };

  explicit SettingsAccess(const ZVGlobals* globals) : m_globals(globals) {}

  // The value of a setting for a domain (null: the global settings);
  // undefined when absent.
  void readSetting(SettingValue& out, const SettingsDomain* domain, const char* name);
  // Stores the value under the domain, only over an absent name unless
  // replace is set.
  void writeSetting(SettingsDomain* domain, const char* name, const SettingValue& value, bool replace);
  // Fills every absent default of "*"; the debugger keys only when the
  // globals' debugger flag is set.
  void writeDefaults();
  void ensureCache();
  void releaseCache() { m_cache.reset(); }
  bool hasCache() const { return m_cache != nullptr; }

 private:
  SettingValue::Object& entry(const SettingsDomain* domain);

  const ZVGlobals* m_globals;
  std::unique_ptr<SettingsCache> m_cache;
};

class SettingsManager {
 public:
  explicit SettingsManager(const ZVGlobals* globals) : m_access(globals) {}

  // The global value after the defaults, converted.
  bool getBool(const char* name);
  int32_t getInt(const char* name);
  // Replaces the global value.
  void setValue(const char* name, const SettingValue& value);
  void setNumber(const char* name, double value) { setValue(name, SettingValue::number(value)); }
  void releaseCache() { m_access.releaseCache(); }
  SettingsAccess& access() { return m_access; }

  // The host hooks that have nothing to do in this player; each gives its
  // fixed answer at once.
  int32_t hostStreamHook(int32_t /*id*/, int32_t /*kind*/, void* /*out*/) { return 0; }
  int32_t settingsPanelHook(int32_t panel) { return panel; }
  int32_t frameCheckHook(int32_t value) { return value; }
  int32_t stageLayoutHook(int32_t value) { return value; }
  int32_t secureUrlHook(int32_t value, void* /*outA*/, void* /*outB*/) { return value; }
  int32_t securityTableQueryHook() { return 0; }
  int32_t pathTrustPromptHook() { return 0; }
  int32_t sharedObjectHook() { return -2; }
  int32_t teardownHook(int32_t value) { return value; }

 private:
  SettingValue readGlobal(const char* name);

  SettingsAccess m_access;
};

}  // namespace player
