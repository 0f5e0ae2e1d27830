// The option table read from a script object's properties: each option's
// type, the texts of "proxyType", the 16-bit discovery port and the
// discovery wait that depends on "ppadOnly".
#include "net/media/transport/TransportOptionReader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace net {
namespace {

using Value = TransportOptionValue;

// Feeds readTransportOptions from an in-memory map and compares the struct it returns with
// expected values. The text, number and boolean helpers build property values of one kind,
// MapSource answers the reader's lookups by name, and a fresh source is built for each read, so no
// case affects the next. Together the cases fix which kinds of value an option accepts and what it
// falls back to when the property is missing or of another kind.
Value text(const char* t) { return Value{Value::kText, t, 0, false}; }
// The last field carries the number's truth value, so number(-1) and number(3) can stand for a set
// flag and number(0) for a cleared one.
Value number(int32_t n) { return Value{Value::kNumber, {}, n, n != 0}; }
Value boolean(bool b) { return Value{Value::kBoolean, {}, 0, b}; }

class MapSource : public TransportOptionSource {
 public:
  explicit MapSource(std::map<std::string, Value> values) : m_values(std::move(values)) {}
  Value property(const char* name) override {
    // An absent name yields a default-constructed Value, not an error, which is how these tests
    // express an unset property.
    auto found = m_values.find(name);
    return found == m_values.end() ? Value{} : found->second;
  }

 private:
  std::map<std::string, Value> m_values;
};

TEST(TransportOptionReaderTest, DefaultsWhenNothingIsSet) {
  MapSource source({});
  const TransportOptions options = readTransportOptions(source);
  EXPECT_EQ(options.proxyType, 0);
  EXPECT_FALSE(options.contentType.has_value());
  EXPECT_FALSE(options.combinePackets);
  EXPECT_EQ(options.discoveryPort, 67);
  EXPECT_EQ(options.uri, "");
  EXPECT_EQ(options.discoveryZone, -1);
  EXPECT_FALSE(options.discoveryOnly);
  EXPECT_EQ(options.discoveryWait, 100);
}

TEST(TransportOptionReaderTest, ProxyTypeTexts) {
  struct Case {
    Value value;
    int32_t type;
  } cases[] = {
      {text("HTTP"), 1},  {text("http"), 1},  {text("CONNECT"), 2}, {text("connect"), 2},
      {text("Best"), 3},  {text("socks"), 0}, {text(""), 0},        {number(2), 0},  // a number is no text
      {boolean(true), 0},
  };
  for (const Case& c : cases) {
    MapSource source({{"proxyType", c.value}});
    EXPECT_EQ(readTransportOptions(source).proxyType, c.type) << c.value.text;
  }
}

TEST(TransportOptionReaderTest, DiscoveryWaitFollowsDiscoveryOnly) {
  struct Case {
    std::map<std::string, Value> values;
    bool only;
    int32_t wait;
  } cases[] = {
      {{{"ppadOnly", boolean(true)}}, true, 250},
      {{{"ppadOnly", boolean(true)}, {"ppadWait", number(500)}}, true, 500},
      {{{"ppadOnly", boolean(false)}}, false, 100},
      {{{"ppadOnly", number(3)}}, true, 250},
      {{{"ppadOnly", text("yes")}}, false, 100},  // a text counts as missing
      {{{"ppadWait", text("500")}}, false, 100},
  };
  // Without a numeric "ppadWait" the wait is 250 when discoveryOnly ends up true and 100
  // otherwise; an explicit 500 replaces the 250.
  for (const Case& c : cases) {
    MapSource source(c.values);
    const TransportOptions options = readTransportOptions(source);
    EXPECT_EQ(options.discoveryOnly, c.only);
    EXPECT_EQ(options.discoveryWait, c.wait);
  }
}

TEST(TransportOptionReaderTest, TypedOptions) {
  // 65536 + 68 keeps 68 in its low 16 bits, which differs from both the default 67 and the raw
  // number, so the check shows that the cut happened.
  MapSource source({{"contentType", text("application/x-zqd")},
                    {"combinePackets", number(-1)},
                    {"ppadPort", number(65536 + 68)},
                    {"uri", text("rtmfp://p2p.example/")},
                    {"ppadZone", number(4)}});
  const TransportOptions options = readTransportOptions(source);
  EXPECT_EQ(options.contentType, std::optional<std::string>("application/x-zqd"));
  EXPECT_TRUE(options.combinePackets);
  EXPECT_EQ(options.discoveryPort, 68);  // truncated to 16 bits
  EXPECT_EQ(options.uri, "rtmfp://p2p.example/");
  EXPECT_EQ(options.discoveryZone, 4);

  // The texts "80" and "4" look like numbers, so getting 67 and -1 back shows that texts are not
  // converted.
  MapSource wrongTypes({{"contentType", number(1)},
                        {"combinePackets", text("true")},
                        {"ppadPort", text("80")},
                        {"uri", boolean(true)},
                        {"ppadZone", text("4")}});
  const TransportOptions defaults = readTransportOptions(wrongTypes);
  EXPECT_FALSE(defaults.contentType.has_value());
  EXPECT_FALSE(defaults.combinePackets);
  EXPECT_EQ(defaults.discoveryPort, 67);
  EXPECT_EQ(defaults.uri, "");
  EXPECT_EQ(defaults.discoveryZone, -1);
}

}  // namespace
}  // namespace net
