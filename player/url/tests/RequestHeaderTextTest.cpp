// The request header text: the content type and line order, merging of
// repeated names, the refused names and bytes, the filter, the error sink,
// and every accepted line checked by python3's http.client header rules.
#include "player/url/RequestHeaderText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "gc/alloc/SystemMemory.h"
#include "player/url/HttpHeaders.h"

namespace net::test {
namespace {

// Builds request header texts from name and value pairs and compares them whole. The text starts
// with the bare content type, and each accepted header follows as a CRLF and "Name: value", the
// last new name first. Without an error sink a refused pair is left out and the rest is built;
// with one, the first refusal is reported and no text comes back. The sinks and the filter below
// record what the builder hands them, and the last tests read the text back with HttpHeaders and
// python3.
struct Built {
  std::string text;
  // Kept apart from the text, since a null result and an empty one would both leave text empty.
  bool isNull = false;
  bool contentTypeSet = false;
};

// Copies the returned text and then frees it, as the caller owns it. The null check matters
// because a std::string must not be assigned a null pointer.
Built build(const char* contentType, std::vector<RequestHeaderPair> headers,
            RequestHeaderErrors* errors = nullptr, CHTTPHeaderFilter* filter = nullptr) {
  Built out;
  char* text = buildRequestHeaderText(contentType, headers, errors, filter, &out.contentTypeSet);
  out.isNull = text == nullptr;
  if (text) out.text = text;
  gc::freeIfNotNull(text);
  return out;
}

// Returns normally, so it shows that the builder stops by itself after a refusal.
struct RecordingErrors : RequestHeaderErrors {
  void refuseRequestHeader(const char* text) override { refused.push_back(text); }
  std::vector<std::string> refused;
};

// Leaves the builder by an exception, as a sink that raises a script error does.
struct ThrowingErrors : RequestHeaderErrors {
  void refuseRequestHeader(const char* text) override { throw std::runtime_error(text); }
};

struct PrefixFilter : CHTTPHeaderFilter {
  // True refuses the header. The name is noted before the decision, so refused names are in the
  // record too.
  bool shouldFilterHeader(const char* name) override {
    seen.push_back(name);
    return std::string(name).rfind("X-Deny", 0) == 0;
  }
  std::vector<std::string> seen;
};

// A repeated name keeps its first spelling and place but takes the last value: X-One 1 and x-one 2
// give "X-One: 2". A Content-Type pair replaces the type and makes no line. A pair with a null or
// empty name or value is dropped.
TEST(RequestHeaderTextTest, OrderMergingAndTheContentType) {
  const struct {
    const char* contentType;
    std::vector<RequestHeaderPair> headers;
    const char* text;
    // False whenever the default type was used, also when the given one was refused for its bytes,
    // as "bad\x80type" is.
    bool contentTypeSet;
  } cases[] = {
      {nullptr, {}, "application/x-www-form-urlencoded", false},
      {"", {}, "application/x-www-form-urlencoded", false},
      {"text/xml", {{"A", "1"}, {"B", "2"}}, "text/xml\r\nB: 2\r\nA: 1", true},
      {nullptr, {{"X-One", "1"}, {"x-one", "2"}}, "application/x-www-form-urlencoded\r\nX-One: 2", false},
      {"text/xml", {{"Content-Type", "text/plain"}}, "text/plain", true},
      {nullptr, {{"content-type", "a/b"}, {"A", "1"}}, "a/b\r\nA: 1", true},
      {"bad\x80type", {}, "application/x-www-form-urlencoded", false},
      {"bad\x80type", {{"Content-Type", "ok/x"}}, "ok/x", true},
      {nullptr, {{"X_Custom", "v"}}, "application/x-www-form-urlencoded\r\nX_Custom: v", false},
      {nullptr,
       {{"", "v"}, {"A", ""}, {nullptr, "v"}, {"B", nullptr}},
       "application/x-www-form-urlencoded",
       false},
  };
  for (const auto& c : cases) {
    const Built b = build(c.contentType, c.headers);
    EXPECT_EQ(b.text, c.text) << c.text;
    EXPECT_EQ(b.contentTypeSet, c.contentTypeSet) << c.text;
  }
}

TEST(RequestHeaderTextTest, ManyRepeatsMergeToOneLineEachInReverseFirstOrder) {
  std::vector<std::string> texts;
  for (int round = 0; round < 10; ++round)
    for (int n = 0; n < 3000; ++n) {
      // Odd rounds write the names with a capital X. Round 0 comes first, so the lower-case
      // spelling must last, while round 9 gives the value: "x-2999: 9".
      texts.push_back((round % 2 ? "X-" : "x-") + std::to_string(n));
      texts.push_back(std::to_string(round));
    }
  // The pairs point into the strings, so they are made only once texts is complete; a growing
  // vector moves its strings and would leave the pointers dangling.
  std::vector<RequestHeaderPair> headers;
  for (size_t i = 0; i < texts.size(); i += 2) headers.push_back({texts[i].c_str(), texts[i + 1].c_str()});
  const Built b = build(nullptr, headers);
  EXPECT_EQ(b.text.rfind("application/x-www-form-urlencoded\r\nx-2999: 9\r\nx-2998: 9", 0), 0u);
  EXPECT_EQ(b.text.substr(b.text.size() - 8), "\r\nx-0: 9");
  size_t lines = 0;
  // A CRLF stands before each header line and none ends the text, so the breaks count the headers:
  // 30000 pairs become 3000 lines.
  for (size_t at = b.text.find("\r\n"); at != std::string::npos; at = b.text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 3000u);
}

TEST(RequestHeaderTextTest, RefusedNamesAndValuesNeverMakeALine) {
  const struct {
    const char* name;
    const char* value;
  } refused[] = {
      {"Referer", "x"},
      {"referer", "x"},
      {"Content_Length", "1"},
      {"CONTENT-length", "1"},
      {"Host", "evil"},
      {"x-plumo-version", "1"},
      {"A:B", "x"},
      {"A B", "x"},
      {"A\r\nB", "x"},
      {"A\tB", "x"},
      {"\xC3\xA9", "x"},
      {"A\x7F", "x"},
      {"X", "a\r\nHost: evil"},
      {"X", "a\tb"},
      {"X", "a\nb"},
      {"X", "caf\xC3\xA9"},
      {"X", "a\x7F"},
      {"If-Modified-Since", "x"},
      {"origin", "x"},
      {"Cookie", "a=b"},
  };
  for (const auto& r : refused) {
    // With no sink the refused pair vanishes and only the default type is left.
    EXPECT_EQ(build(nullptr, {{r.name, r.value}}).text, kDefaultRequestContentType) << r.name;
    RecordingErrors errors;
    // The accepted "Ok" pair does not save the text: one refusal makes the whole result null.
    EXPECT_TRUE(build(nullptr, {{"Ok", "1"}, {r.name, r.value}}, &errors).isNull) << r.name;
    ASSERT_EQ(errors.refused.size(), 1u);
    // The value is checked before the name.
    const bool valueRefused = !isRequestHeaderValueAllowed(r.value);
    // {"X", "a\tb"} reports "a\tb", while {"Referer", "x"} has a good value and reports its name.
    EXPECT_EQ(errors.refused[0], valueRefused ? r.value : r.name);
  }
  for (const char* name : refusedRequestHeaderNames) EXPECT_FALSE(isRequestHeaderNameAllowed(name, nullptr));
  // Fixes the size of the list, so a name added or dropped by accident is noticed; a wanted change
  // has to update this number.
  EXPECT_EQ(refusedRequestHeaderNames.size(), 49u);
  EXPECT_TRUE(isRequestHeaderNameAllowed("Content-Type", nullptr));
  EXPECT_TRUE(isRequestHeaderNameAllowed("X-Anything", nullptr));
  // The tilde, 0x7E, is the last accepted byte; 0x7F is refused above.
  EXPECT_TRUE(isRequestHeaderValueAllowed("a b ~"));
}

// With a filter the built-in list is not asked, so Referer gets through. The filter is given
// X_Deny_Me as "X-Deny-Me", so its rules need only the hyphen form, and it sees the names in the
// given order although the lines come out reversed.
TEST(RequestHeaderTextTest, AFilterReplacesTheListAndSeesHyphens) {
  PrefixFilter filter;
  const Built b = build(nullptr, {{"Referer", "x"}, {"X_Deny_Me", "1"}, {"X-Ok", "2"}}, nullptr, &filter);
  EXPECT_EQ(b.text, "application/x-www-form-urlencoded\r\nX-Ok: 2\r\nReferer: x");
  EXPECT_EQ(filter.seen, (std::vector<std::string>{"Referer", "X-Deny-Me", "X-Ok"}));
}

TEST(RequestHeaderTextTest, ErrorsReportTheFirstRefusal) {
  RecordingErrors errors;
  EXPECT_TRUE(build("bad\ttype", {{"A", "1"}}, &errors).isNull);
  EXPECT_EQ(errors.refused, std::vector<std::string>{"bad\ttype"});
  ThrowingErrors throwing;
  // The refusal comes between two good pairs, and the exception must reach the caller instead of
  // being turned into a null result.
  EXPECT_THROW(build(nullptr, {{"A", "1"}, {"Host", "h"}, {"B", "2"}}, &throwing), std::runtime_error);
  RecordingErrors none;
  EXPECT_EQ(build("t/x", {{"A", "1"}}, &none).text, "t/x\r\nA: 1");
  EXPECT_TRUE(none.refused.empty());
}

TEST(RequestHeaderTextTest, TheTextReadsAsAKindOneBlock) {
  const Built b = build("text/xml", {{"A", "1"}, {"B", "2"}});
  // Kind 1 takes the first line, which has no name, as the Content-Type value.
  HttpHeaders headers(b.text.c_str(), 1);
  PlumoString value;
  ASSERT_TRUE(headers.getHeader("Content-Type", value));
  EXPECT_STREQ(value.c_str(), "text/xml");
  PlumoString a;
  ASSERT_TRUE(headers.getHeader("A", a));
  EXPECT_STREQ(a.c_str(), "1");
}

TEST(RequestHeaderTextTest, EveryAcceptedLinePassesPythonsHeaderChecks) {
  std::vector<RequestHeaderPair> hostile;
  const char* names[] = {"X-A",  "X_B",  "x~c", "A:B",          "A B",   "A\rB",         "A\nB", "",
                         "\x01", "\x7F", "!#$", "Content-Type", "X\xC3", "Max_Forwards", "X-\tY"};
  const char* values[] = {"v", "a b", "a\r\nX: y", "\t", "v\x7F", "ok ~!", "", "\xC3\xA9", "a:b", " lead"};
  // Pairs 15 names with 10 values, so each bad name also meets good values and each bad value good
  // names.
  for (const char* n : names)
    for (const char* v : values) hostile.push_back({n, v});
  const Built b = build("text/plain", hostile);
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = b.text.find("\r\n", start);
    lines.push_back(b.text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // The last line has no CRLF after it, so it is stored before the loop ends.
    if (end == std::string::npos) break;
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 5u);  // the type and X-A, X_B, x~c, !#$ (each merged to its last value)
  // Hex digits and spaces are all that reach the shell, so no byte of a header can change the
  // command. "X-A" becomes 582d41.
  std::string hex;
  // Starts at 1 because the type line has no ": " for the script to split at.
  for (size_t i = 1; i < lines.size(); ++i) {
    // Unsigned, so that a byte above 0x7F would print as two digits and not as a sign-extended
    // number.
    for (unsigned char c : lines[i]) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", c);
      hex += digits;
    }
    hex += ' ';
  }
  // The script splits at the first ": " only, so a value may hold colons. http.client's own rules
  // let more bytes through than the builder does, so the script also demands printable ASCII, with
  // no space in names.
  const auto verdicts = base::test::runToolLines(
      "python3 -c \"import sys, http.client\n"
      "for h in sys.argv[1].split():\n"
      "  n, v = bytes.fromhex(h).split(b': ', 1)\n"
      "  ok = http.client._is_legal_header_name(n) and not http.client._is_illegal_header_value(v)\n"
      "  ok = ok and all(0x20 < c < 0x7f for c in n) and all(0x20 <= c < 0x7f for c in v)\n"
      "  print('ok' if ok else 'bad', n.decode('latin-1'))\" '" +
      hex + "'");
  // One verdict for each header line; if the tool failed or stopped early, the loop below would
  // otherwise pass with nothing to check.
  ASSERT_EQ(verdicts.size(), lines.size() - 1);
  for (const std::string& v : verdicts) EXPECT_EQ(v.substr(0, 3), "ok ") << v;
}

}  // namespace
}  // namespace net::test
