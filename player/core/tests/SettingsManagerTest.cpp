// The settings store: its defaults, the replace rule, per-domain values,
// the debugger keys, the release, and the conversions of getBool and getInt.
#include "player/core/SettingsManager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "player/core/tests/PlayerFixture.h"

namespace player::test {
namespace {

struct Domain : SettingsDomain {
  explicit Domain(std::string text) : text(std::move(text)) {}
  std::string domainText() const override { return text; }
  bool readSetting(const char* name, SettingValue& out) const override {
    // Returning false leaves out untouched and the read goes on to the stored per-domain values.
    // With answers set, "gain" is still the one name served here.
    if (!answers || std::string(name) != "gain") return false;
    out = SettingValue::number(99);
    return true;
  }
  std::string text;
  bool answers = false;
};

class SettingsManagerTest : public PlayerTest {
 protected:
  // GoogleTest builds a new fixture for each test, so no test sees values written by another.
  SettingsManager settings{&globals};
};

TEST_F(SettingsManagerTest, FreshStoreReadsTheDefaults) {
  EXPECT_EQ(settings.getInt("secureCrossDomainCacheSize"), -1);
  EXPECT_TRUE(settings.getBool("allowThirdPartyLSOAccess"));
  EXPECT_EQ(settings.getInt("gain"), 50);
  EXPECT_EQ(settings.getInt("defaultklimit"), 100);
  EXPECT_FALSE(settings.getBool("safefullscreen"));
  EXPECT_TRUE(settings.getBool("trustedPaths"));  // an object
  EXPECT_FALSE(settings.getBool("noSuchSetting"));
  EXPECT_EQ(settings.getInt("noSuchSetting"), 0);
}

TEST_F(SettingsManagerTest, ReplaceRuleAndRelease) {
  settings.setNumber("gain", 12);
  EXPECT_EQ(settings.getInt("gain"), 12);  // the defaults never replace it
  // The last argument decides whether an existing value may be replaced: with false the 12 stays,
  // with true the 80 takes its place.
  settings.access().writeSetting(nullptr, "gain", SettingValue::number(80), false);
  EXPECT_EQ(settings.getInt("gain"), 12);
  settings.access().writeSetting(nullptr, "gain", SettingValue::number(80), true);
  EXPECT_EQ(settings.getInt("gain"), 80);
  settings.releaseCache();
  EXPECT_FALSE(settings.access().hasCache());
  // The written 80 went with the cache, so the read gives the default 50 again.
  EXPECT_EQ(settings.getInt("gain"), 50);
}

TEST_F(SettingsManagerTest, DomainValuesStayOutOfTheGlobalEntry) {
  Domain site("example.com");
  settings.access().writeSetting(&site, "allowThirdPartyLSOAccess", SettingValue::boolean(false), true);
  SettingValue value;
  settings.access().readSetting(value, &site, "allowThirdPartyLSOAccess");
  EXPECT_EQ(value.kind, SettingValue::Kind::Boolean);
  EXPECT_FALSE(value.booleanValue);
  EXPECT_TRUE(settings.getBool("allowThirdPartyLSOAccess"));
  Domain other("other.org");
  settings.access().readSetting(value, &other, "allowThirdPartyLSOAccess");
  // A domain without a value of its own reads as undefined; it does not fall back to the global
  // true.
  EXPECT_EQ(value.kind, SettingValue::Kind::Undefined);
  // A domain whose decision callout answers is served by it.
  site.answers = true;
  settings.access().readSetting(value, &site, "gain");
  // 99 was never written to the store, whose default is 50, so it can only come from the domain's
  // own answer.
  EXPECT_EQ(value.numberValue, 99);
}

TEST_F(SettingsManagerTest, DebuggerKeysOnlyWithTheDebuggerFlag) {
  EXPECT_FALSE(settings.getBool("debuggerLocalhost"));
  SettingValue value;
  settings.access().readSetting(value, nullptr, "debuggerMachine");
  // getBool gives false for a missing key as well as for a stored false, so the kind is read to
  // show that the key is absent.
  EXPECT_EQ(value.kind, SettingValue::Kind::Undefined);
  globals.debugger = true;
  // A second store is built after the flag is raised, because the first was already read without
  // it.
  SettingsManager debugging(&globals);
  EXPECT_TRUE(debugging.getBool("debuggerLocalhost"));
  EXPECT_TRUE(debugging.getBool("debuggerDontShow"));
  debugging.access().readSetting(value, nullptr, "debuggerMachine");
  EXPECT_EQ(value.kind, SettingValue::Kind::String);
}

// Integers truncate toward zero and wrap at 32 bits: 4294967296.5 becomes 2^32, hence 0, yet is
// true as a nonzero number. "12kb" is not wholly numeric and gives 0, but is true as non-empty
// text.
TEST_F(SettingsManagerTest, ConversionsOfStoredValues) {
  const struct {
    SettingValue value;
    int32_t asInt;
    bool asBool;
  } cases[] = {
      {SettingValue::number(3.9), 3, true},          {SettingValue::number(-2.5), -2, true},
      {SettingValue::number(4294967296.5), 0, true}, {SettingValue::number(NAN), 0, false},
      {SettingValue::number(0), 0, false},           {SettingValue::boolean(true), 1, true},
      {SettingValue::string("1000"), 1000, true},    {SettingValue::string("12kb"), 0, true},
      {SettingValue::string(""), 0, false},          {SettingValue::undefined(), 0, false},
  };
  for (const auto& c : cases) {
    // One key serves all cases, so each write must replace the last. An undefined value then reads
    // as 0, not as the default -1.
    settings.setValue("secureCrossDomainCacheSize", c.value);
    EXPECT_EQ(settings.getInt("secureCrossDomainCacheSize"), c.asInt) << c.value.numberValue << c.value.text;
    EXPECT_EQ(settings.getBool("secureCrossDomainCacheSize"), c.asBool)
        << c.value.numberValue << c.value.text;
  }
}

}  // namespace
}  // namespace player::test
