// The classic header array read for the request header builder: pairs of
// string elements only, a trailing name ignored, refusals reported to the
// error sink.
#include "classic/natives/ClassicRequestHeaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/tests/ClassicNativesFixture.h"

namespace classic::test {
namespace {

// Stands in for the error sink and copies each refused text into a std::string, so the record does
// not depend on how long the caller's pointer lasts.
struct RecordingErrors : net::RequestHeaderErrors {
  void refuseRequestHeader(const char* text) override { refused.push_back(text); }
  std::vector<std::string> refused;
};

class RequestHeadersTest : public NativesTest {
 protected:
  std::string headerText(const char* contentType, ScriptObject* headers,
                         net::RequestHeaderErrors* errors = nullptr, bool* set = nullptr) {
    // The returned buffer belongs to the caller: it is copied into a string, then freed. A null
    // result becomes "<null>", which keeps "no text at all" apart from an empty text.
    char* t = buildRequestHeaderText(contentType, headers, errors, nullptr, set);
    const std::string s = t ? t : "<null>";
    gc::freeIfNotNull(t);
    return s;
  }
};

TEST_F(RequestHeadersTest, PairsOfStringsBecomeLines) {
  // Starts as true so that the false expected below proves the builder wrote it.
  bool typeSet = true;
  EXPECT_EQ(headerText(nullptr, nullptr, nullptr, &typeSet), "application/x-www-form-urlencoded");
  EXPECT_FALSE(typeSet);
  const struct {
    std::vector<ScriptAtom> elements;
    const char* text;
  } cases[] = {
      {{string("A"), string("1"), string("B"), string("2")}, "text/xml\r\nB: 2\r\nA: 1"},
      {{string("A"), string("1"), string("B")}, "text/xml\r\nA: 1"},
      {{number(1), string("1"), string("B"), string("2")}, "text/xml\r\nB: 2"},
      {{string("A"), number(1), string("B"), ScriptAtom{kAtomTrue}}, "text/xml"},
      {{value(object()), string("1"), ScriptAtom(), string("2")}, "text/xml"},
      {{string("Content-Type"), string("text/plain")}, "text/plain"},
  };
  // Lines come out last pair first, so A then B gives "B: 2" before "A: 1". A Content-Type pair
  // replaces the type passed in and adds no line.
  for (const auto& c : cases) EXPECT_EQ(headerText("text/xml", arrayOf(c.elements)), c.text);
  // A plain object with a huge length is read no further than its first
  // 65536 elements.
  ScriptObject* huge = object();
  // Only elements 0 and 1 exist; the other indexes hold no strings and so add no lines.
  huge->setNumberNamed("length", 2147483647.0);
  set(huge, "0", string("A"));
  set(huge, "1", string("1"));
  EXPECT_EQ(headerText(nullptr, huge), "application/x-www-form-urlencoded\r\nA: 1");
}

TEST_F(RequestHeadersTest, RefusalsGoToTheErrorSink) {
  RecordingErrors errors;
  // With a sink, one refused name voids the whole text, even though the A pair before it is
  // acceptable.
  EXPECT_EQ(headerText(nullptr, arrayOf({string("A"), string("1"), string("Referer"), string("x")}), &errors),
            "<null>");
  EXPECT_EQ(errors.refused, std::vector<std::string>{"Referer"});
  // Without a sink the same array still gives a text: only the Referer pair is dropped.
  EXPECT_EQ(headerText(nullptr, arrayOf({string("A"), string("1"), string("Referer"), string("x")})),
            "application/x-www-form-urlencoded\r\nA: 1");
}

}  // namespace
}  // namespace classic::test
