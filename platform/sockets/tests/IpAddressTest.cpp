// The address text rules: a table of texts with their kind, bytes and
// printed form, the accepted ones checked against python3's ipaddress
// module wherever its rules and the player's agree (python refuses leading
// zeros in a dotted quad and a trailing single colon; it prints IPv6
// shortened, so the printed form is checked by parsing it back).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sockets/IpAddress.h"
#include "platform/sockets/tests/TestAddresses.h"

namespace net::test {
namespace {

struct TextCase {
  const char* text;
  int bracketMode;
  int kind;  // IpAddress::Kind; kNone for a refused text
  // Empty for a refused text. IPv6 is printed in brackets, IPv4 without.
  const char* printed;
  bool pythonAgrees;  // unbracketed texts whose verdict python shares
};

constexpr int kV4 = IpAddress::kIPv4, kV6 = IpAddress::kIPv6, kNo = IpAddress::kNone;
constexpr int kPlain = IpAddress::kUnbracketed, kBr = IpAddress::kBracketed;

const TextCase kTextCases[] = {
    {"::", kPlain, kV6, "[::]", true},
    {"::1", kPlain, kV6, "[::1]", true},
    {"1::", kPlain, kV6, "[1:0:0:0:0:0:0:0]", true},
    {"1:::2", kPlain, kNo, "", true},
    {":1::2", kPlain, kNo, "", true},
    {"1:2:3:4:5:6:7:8", kPlain, kV6, "[1:2:3:4:5:6:7:8]", true},
    {"1:2:3:4:5:6:7", kPlain, kNo, "", true},
    {"1:2:3:4:5:6:7:8:9", kPlain, kNo, "", true},
    {"1:2:3:4:5:6:7::", kPlain, kV6, "[1:2:3:4:5:6:7:0]", true},
    {"1:2:3:4:5:6:7:8:", kPlain, kV6, "[1:2:3:4:5:6:7:8]", false},
    {"1::2:3:4:5:6:7:8", kPlain, kNo, "", true},
    {"1:2:3:4:5:6:7:8::", kPlain, kNo, "", true},
    {"::ffff:10.0.0.1", kPlain, kV6, "[::ffff:10.0.0.1]", true},
    {"::10.0.0.1", kPlain, kV6, "[::10.0.0.1]", true},
    {"1:2:3:4:5:6:1.2.3.4", kPlain, kV6, "[1:2:3:4:5:6:102:304]", true},
    {"1:2:3:4:5:6:7:1.2.3.4", kPlain, kNo, "", true},
    {"1.2.3.4::", kPlain, kNo, "", true},
    {"10.0.0.1::", kPlain, kNo, "", true},
    {"::1.2.3.4:5", kPlain, kNo, "", true},
    {"12345::", kPlain, kNo, "", true},
    {"FE80::ABCD", kPlain, kV6, "[fe80:0:0:0:0:0:0:abcd]", true},
    {"0001:00:0::", kPlain, kV6, "[1:0:0:0:0:0:0:0]", true},
    {"fe80::1%eth0", kPlain, kNo, "", false},  // python keeps a zone
    {"::g", kPlain, kNo, "", true},
    {":", kPlain, kNo, "", true},
    {"[::1]", kPlain, kNo, "", true},
    {"[::1]", kBr, kV6, "[::1]", false},
    {"::1", kBr, kNo, "", false},
    {"[fe80::1]", kBr, kV6, "[fe80:0:0:0:0:0:0:1]", false},
    {"[]", kBr, kNo, "", false},
    {"[1.2.3.4]", kBr, kNo, "", false},
    {"1.2.3.4", kBr, kV4, "1.2.3.4", false},
    {"1.2.3.4", kPlain, kV4, "1.2.3.4", true},
    {"255.255.255.255", kPlain, kV4, "255.255.255.255", true},
    {"256.1.1.1", kPlain, kNo, "", true},
    {"1.2.3", kPlain, kNo, "", true},
    {"1.2.3.4.5", kPlain, kNo, "", true},
    {"1.2.3.4x", kPlain, kNo, "", true},
    {"1..2.3", kPlain, kNo, "", true},
    {".1.2.3", kPlain, kNo, "", true},
    {"1.2.3.", kPlain, kNo, "", true},
    {"001.002.003.004", kPlain, kV4, "1.2.3.4", false},
    {"1.2.3.0000000000000000000004", kPlain, kV4, "1.2.3.4", false},
    {"1.2.3.99999999999999999999", kPlain, kNo, "", true},
    {"host.example", kPlain, kNo, "", true},
    {"", kPlain, kNo, "", true},
};

// Two lower-case digits a byte, zeros kept, to match what python's hex() prints.
std::string hexOf(const uint8_t* bytes, size_t n) {
  std::string out;
  char part[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(part, sizeof part, "%02x", bytes[i]);
    out += part;
  }
  return out;
}

// python3's verdict for each text: the packed address in hexadecimal, or
// "-" when ipaddress refuses it.
std::map<std::string, std::string> pythonVerdicts(const std::vector<std::string>& texts) {
  // The shell gets the script in single quotes, so the script itself uses only double ones. It
  // prints one line for each argument, in order, refused texts included; the reading loop below
  // relies on that to pair answers with texts.
  std::string command =
      "python3 -c 'import ipaddress,sys\n"
      "for t in sys.argv[1:]:\n"
      "  try: print(ipaddress.ip_address(t).packed.hex())\n"
      "  except ValueError: print(\"-\")' ";
  // Quoted so that brackets, "%" and the empty text reach python as they are. A text with a single
  // quote in it would break the command.
  for (const std::string& t : texts) command += "'" + t + "' ";
  std::map<std::string, std::string> verdicts;
  // Without python3 the shell still starts and popen succeeds; there is just no output, the map
  // stays short and the callers' size check reports it.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return verdicts;
  // The longest answer is an IPv6 address: 32 digits and a newline.
  char line[128];
  for (const std::string& t : texts) {
    if (!fgets(line, sizeof line, pipe)) break;
    std::string answer(line);
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    verdicts[t] = answer;
  }
  pclose(pipe);
  return verdicts;
}

TEST(IpAddressTest, TextTable) {
  std::vector<std::string> forPython;
  for (const TextCase& c : kTextCases) {
    IpAddress address;
    // A refused text must leave the address empty as well as return false: kind kNone, no printed
    // form and 16 zero bytes, so nothing of a half-read address such as "1.2.3.4.5" remains.
    const bool parsed = address.fromText(c.text, c.bracketMode);
    EXPECT_EQ(parsed, c.kind != kNo) << c.text << " mode " << c.bracketMode;
    EXPECT_EQ(address.kind, c.kind) << c.text;
    EXPECT_EQ(address.toText(), c.printed) << c.text;
    if (!parsed) {
      EXPECT_EQ(hexOf(address.bytes, 16), std::string(32, '0')) << c.text;
    }
    // Only collected here, so that one python process answers for the whole table.
    if (c.pythonAgrees) forPython.push_back(c.text);
    // The printed form reads back to the same address.
    if (parsed) {
      IpAddress again;
      // Bracketed mode reads both printed forms, "[...]" for IPv6 and the bare dotted quad for
      // IPv4.
      EXPECT_TRUE(again.fromText(address.toText().c_str(), kBr)) << c.text;
      EXPECT_EQ(hexOf(again.bytes, 16), hexOf(address.bytes, 16)) << c.text;
    }
  }
  const auto verdicts = pythonVerdicts(forPython);
  // Must stop the test here: `at` below throws for a text without a verdict.
  ASSERT_EQ(verdicts.size(), forPython.size()) << "python3 did not answer";
  for (const TextCase& c : kTextCases) {
    if (!c.pythonAgrees) continue;
    IpAddress address;
    address.fromText(c.text, c.bracketMode);
    // Python packs IPv4 into 4 bytes, while `bytes` has room for 16; comparing all 16 would fail
    // for each IPv4 text.
    const size_t length = address.kind == kV4 ? 4 : 16;
    const std::string ours = address.kind == kNo ? "-" : hexOf(address.bytes, length);
    EXPECT_EQ(ours, verdicts.at(c.text)) << c.text;
  }
}

// The printed IPv6 forms parsed by python (brackets removed) give back the
// same bytes, for addresses of each printing rule.
TEST(IpAddressTest, PrintedFormsReadByPython) {
  // IPv6 only, because the loop cuts off the first and last character as brackets. The printed
  // forms must differ from one another, or the verdict map comes out smaller than the list.
  const char* texts[] = {"::",        "::1",      "::ffff:192.168.0.1",
                         "::1.2.3.4", "fe80::1",  "2001:db8::ff00:42:8329",
                         "1::",       "::2:0:0:0"};
  std::vector<std::string> printed;
  std::vector<std::string> bytes;
  for (const char* t : texts) {
    IpAddress address;
    ASSERT_TRUE(address.fromText(t, kPlain)) << t;
    std::string text = address.toText();
    // Keeps `size() - 2` from wrapping round on an empty text.
    ASSERT_GE(text.size(), 2u);
    printed.push_back(text.substr(1, text.size() - 2));
    bytes.push_back(hexOf(address.bytes, 16));
  }
  const auto verdicts = pythonVerdicts(printed);
  ASSERT_EQ(verdicts.size(), printed.size()) << "python3 did not answer";
  for (size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(verdicts.at(printed[i]), bytes[i]) << printed[i];
}

TEST(IpAddressTest, Classification) {
  struct Case {
    const char* text;
    bool linkLocal, unspecified, loopback, compatible, mapped;
  } cases[] = {
      {"127.0.0.1", false, false, true, false, false},
      {"127.0.0.2", false, false, false, false, false},
      {"169.254.3.4", true, false, false, false, false},
      {"169.255.3.4", false, false, false, false, false},
      {"0.0.0.0", false, true, false, false, false},
      {"::", false, true, false, false, false},
      {"::1", false, false, true, false, false},
      {"fe80::1", true, false, false, false, false},
      {"febf::1", true, false, false, false, false},
      {"fec0::1", false, false, false, false, false},
      {"::1.2.3.4", false, false, false, true, false},
      {"::ffff:1.2.3.4", false, false, false, false, true},
      {"::ffff:0.0.0.0", false, false, false, false, true},
  };
  for (const Case& c : cases) {
    IpAddress a;
    ASSERT_TRUE(a.fromText(c.text, kPlain)) << c.text;
    EXPECT_EQ(a.isLinkLocal(), c.linkLocal) << c.text;
    EXPECT_EQ(a.isUnspecified(), c.unspecified) << c.text;
    EXPECT_EQ(a.isLoopback(), c.loopback) << c.text;
    EXPECT_EQ(a.isIPv4Compatible(), c.compatible) << c.text;
    EXPECT_EQ(a.isIPv4Mapped(), c.mapped) << c.text;
  }
  // An address that was never parsed belongs to no class, not even the unspecified one, and prints
  // as nothing.
  IpAddress none;
  EXPECT_FALSE(none.isLinkLocal() || none.isUnspecified() || none.isLoopback() || none.isIPv4Compatible() ||
               none.isIPv4Mapped());
  EXPECT_EQ(none.toText(), "");
  EXPECT_FALSE(none.fromText(nullptr, kPlain));
}

TEST(IpAddressTest, FromSocketAddress) {
  // One object is used throughout, so each call must replace all that the one before it left.
  IpAddress a;
  ASSERT_TRUE(a.fromSocketAddress(ipv4("169.254.1.2", 80)));
  EXPECT_EQ(a.kind, kV4);
  EXPECT_EQ(a.toText(), "169.254.1.2");
  ASSERT_TRUE(a.fromSocketAddress(ipv6("fe80::7", 80)));
  EXPECT_EQ(a.kind, kV6);
  EXPECT_TRUE(a.isLinkLocal());
  // A socket address that was never set is refused, and the refusal wipes fe80::7 instead of
  // keeping it.
  EXPECT_FALSE(a.fromSocketAddress(PlatformSocketAddress()));
  EXPECT_EQ(a.kind, kNo);
  EXPECT_EQ(hexOf(a.bytes, 16), std::string(32, '0'));
}

TEST(IpAddressTest, HostTextToUrl) {
  struct Case {
    const char* text;
    const char* url;
  } cases[] = {
      {"10.0.0.1", "http://10.0.0.1"},
      {"010.000.0.1", "http://10.0.0.1"},
      {"[fe80::1]", "http://[fe80:0:0:0:0:0:0:1]"},
      {"[::ffff:1.2.3.4]", "http://[::ffff:1.2.3.4]"},
      {"media.example", "http://media.example"},
      {"[not an address]", "http://[not an address]"},
      {"fe80::1", "fe80::1"},
      {"rtmp://host/app", "rtmp://host/app"},
      {"host:1935", "host:1935"},
  };
  for (const Case& c : cases) {
    // The function edits its argument in place, so it needs a copy of the literal.
    std::string text = c.text;
    hostTextToUrl(text);
    EXPECT_EQ(text, c.url) << c.text;
  }
  EXPECT_TRUE(hasUnbracketedColon("a:b"));
  // A bracket that is never closed still hides the colons after it; in "a:[b:" below, it is the
  // colon before the bracket that counts.
  EXPECT_FALSE(hasUnbracketedColon("[a:b"));
  EXPECT_FALSE(hasUnbracketedColon("ab"));
  EXPECT_TRUE(hasUnbracketedColon("a:[b:"));
}

}  // namespace
}  // namespace net::test
