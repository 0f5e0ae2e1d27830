// URL-encoded variable text: pairs held against python3's
// urllib.parse.parse_qsl (UTF-8), code-page runs against iconv's Mac Roman,
// the escapes a movie version keeps, the "useCodepage" switch, and hostile
// text (a final "%", "%00", cut UTF-8, a 10 MB body) read within bounds.
#include "classic/paths/UrlVariables.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace classic::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs decode(std::string_view text, int32_t version = 10, bool codePage = false,
             bool onlyWhenEscaped = false) {
  Pairs pairs;
  decodeUrlVariablePairs(
      text, codePage, version, onlyWhenEscaped,
      [&](const std::string& name, const std::string& value) { pairs.emplace_back(name, value); });
  return pairs;
}

std::string hexOf(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::string fromHex(const std::string& hex) {
  const std::vector<uint8_t> bytes = base::test::bytesFromHex(hex);
  return std::string(bytes.begin(), bytes.end());
}

// Texts whose every escape is well formed and whose bytes are UTF-8: there
// the decoder and parse_qsl must agree pair for pair (pairs with an empty
// name are skipped).
TEST(UrlVariablesTest, PairsMatchPythonsParseQsl) {
  const char* texts[] = {
      "a=1&b=2",
      "name=John+Smith&city=New%20York",
      "a=b=c&d=%3D%26%25",
      "empty=&&=skipped&flag",
      "caf%C3%A9=%E2%82%AC+5&raw=\xC3\xA9t\xC3\xA9",
      "plus=%2B1&space=+&tab=%09",
      "x=1&x=2&x=3",
      "emoji=%F0%9F%98%80&cjk=\xE4\xB8\xAD\xE6\x96\x87",
      "%41%42=%61%62&",
  };
  std::string arguments;
  for (const char* text : texts) arguments += " " + hexOf(text);
  const std::vector<std::string> lines = base::test::runToolLines(
      "python3 -c 'import sys, urllib.parse\n"
      "for a in sys.argv[1:]:\n"
      "  t = bytes.fromhex(a).decode(\"utf-8\")\n"
      "  print(\" \".join(k.encode().hex() + \":\" + v.encode().hex()\n"
      "                 for k, v in urllib.parse.parse_qsl(t, keep_blank_values=True) if k))'" +
      arguments);
  ASSERT_EQ(lines.size(), std::size(texts));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    Pairs expected;
    if (!lines[i].empty()) {
      for (const std::string& field : base::test::splitFields(lines[i])) {
        const size_t colon = field.find(':');
        expected.emplace_back(fromHex(field.substr(0, colon)), fromHex(field.substr(colon + 1)));
      }
    }
    EXPECT_EQ(decode(texts[i]), expected);
  }
}

// Escaped runs of high bytes are Mac Roman text (the system code page) when
// asked, or when the text itself says "useCodepage=true".
TEST(UrlVariablesTest, CodePageRunsMatchIconv) {
  const std::string escaped = "%8E%8A%9A%C7%D2%D3%A5";
  const std::string raw = fromHex("8e8a9ac7d2d3a5");
  const std::vector<std::string> lines =
      base::test::runToolLines("printf '" + std::string("\\216\\212\\232\\307\\322\\323\\245") +
                               "' | iconv -f MACINTOSH -t UTF-8 | od -An -tx1 | tr -d ' \\n'");
  ASSERT_EQ(lines.size(), 1u);
  const std::string expected = fromHex(lines[0]);
  ASSERT_EQ(raw.size(), 7u);

  EXPECT_EQ(decode("v=" + escaped, 10, true), (Pairs{{"v", expected}}));
  EXPECT_EQ(decode("useCodepage=true&v=" + escaped), (Pairs{{"useCodepage", "true"}, {"v", expected}}));
  // Only-when-escaped: a text without "%" is not scanned for the switch.
  EXPECT_EQ(decode("useCodepage=true&v=ok", 10, false, true), (Pairs{{"useCodepage", "true"}, {"v", "ok"}}));
  // Without the switch the escaped bytes are kept as bytes.
  EXPECT_EQ(decode("v=" + escaped), (Pairs{{"v", raw}}));
  // Escaped ASCII between runs splits them and stays itself.
  EXPECT_EQ(decode("v=%8E%41%8A", 10, true),
            (Pairs{{"v", expected.substr(0, 2) + "A" + expected.substr(2, 2)}}));
}

TEST(UrlVariablesTest, TokensKeepWhatTheOptionsAsk) {
  const struct {
    const char* text;
    UrlDecodeOptions options;
    const char* decoded;
    size_t end;
  } cases[] = {
      {"a+b%20c=d", {}, "a b c", 7},
      {"v%00w=1", {.movieVersion = 8}, "v", 5},
      {"v%00w=1", {.movieVersion = 9}, "v%00w", 5},
      {"v%00w=1", {.movieVersion = 6, .keepZeroEscape = true}, "v%00w", 5},
      {"a+%2B%26%25%3D%41", {.keepReserved = true}, "a+%2B%26%25%3DA", 17},
      {"bad%zzmore&next", {}, "bad", 10},
      {"final%", {}, "final", 6},
      {"final%4", {}, "final", 7},
      {"v=a=b", {.isValue = true}, "v=a=b", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    EXPECT_EQ(decodeUrlEncodedToken(c.text, 0, out, c.options), c.end);
    EXPECT_EQ(out, c.decoded);
  }
}

// Cut and stray UTF-8 is copied within the text's bounds, and a body of ten
// megabytes of pairs decodes in one pass.
TEST(UrlVariablesTest, HostileTextStaysInBounds) {
  // A three-byte lead cut by the end, by "&", and a lone continuation byte.
  const std::string cut = "a=\xE2\x82";
  EXPECT_EQ(decode(std::string_view(cut.data(), cut.size())), (Pairs{{"a", "\xE2\x82"}}));
  EXPECT_EQ(decode("a=\xE2&b=\x80"), (Pairs{{"a", "\xE2"}, {"b", "\x80"}}));
  EXPECT_EQ(decode("a=%", 5), (Pairs{{"a", ""}}));
  EXPECT_EQ(decode("%00=1&b=2", 8), (Pairs{{"b", "2"}}));

  std::string body;
  const std::string pair = "k=%41%42+c&";
  while (body.size() < 10u * 1024 * 1024) body += pair;
  size_t count = 0;
  bool allEqual = true;
  decodeUrlVariablePairs(body, false, 10, false, [&](const std::string& name, const std::string& value) {
    ++count;
    allEqual = allEqual && name == "k" && value == "AB c";
  });
  EXPECT_EQ(count, body.size() / pair.size());
  EXPECT_TRUE(allEqual);
}

}  // namespace
}  // namespace classic::test
