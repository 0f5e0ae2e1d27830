// Header blocks built from request texts, header lookups and name lists,
// the Referer rule, and the stream security record as a collector root.
#include "player/url/HttpHeaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/url/UrlStreamSecurity.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace net::test {
namespace {

// Stands for a null text() in the tables. The same pointer fills the rows that expect no block, so
// tests can recognise those rows by address as well as by text.
constexpr const char* kNoBlock = "<none>";

// Kind 0 keeps the text and ends it with CR LF when no line break is there. Kind 1 turns the first
// line into the Content-Type field. Kind 2 drops the first line with the whole run of breaks after
// it, so "text/plain\n\r\n\nA: 1" leaves "A: 1\r\n". Kind 3 yields no block.
TEST(HttpHeadersTest, BuildsBlocksByKind) {
  struct Case {
    const char* text;
    int kind;
    const char* block;
  } cases[] = {
      {"A: 1\r\nB: 2", 0, "A: 1\r\nB: 2\r\n"},
      {"A: 1\n", 0, "A: 1\n"},  // already ends a line: no CR LF added
      {"A: 1\r", 0, "A: 1\r"},
      {"application/x-amf", 1, "Content-Type: application/x-amf\r\n"},
      {"text/plain\r\nA: 1\r\n", 1, "Content-Type: text/plain\r\nA: 1\r\n"},
      {"text/plain\r\nA: 1\r\n", 2, "A: 1\r\n"},
      {"text/plain\n\r\n\nA: 1", 2, "A: 1\r\n"},
      {"text/plain", 2, kNoBlock},  // a single line
      {"text/plain\r\n", 2, kNoBlock},
      {"", 0, kNoBlock},
      {nullptr, 1, kNoBlock},
      {"A: 1", 3, kNoBlock},
  };
  for (const Case& c : cases) {
    HttpHeaders headers(c.text, c.kind);
    // Compares addresses, not characters, so a row that expects no block has to name kNoBlock
    // itself rather than an equal literal.
    EXPECT_EQ(headers.hasHeaders(), c.block != kNoBlock) << c.kind;
    EXPECT_EQ(std::string(headers.text() ? headers.text() : kNoBlock), c.block) << c.kind;
    // The copy must give the same text, and a null text must stay null.
    HttpHeaders copy(headers);
    EXPECT_EQ(std::string(copy.text() ? copy.text() : kNoBlock), c.block);
  }
}

// Values of a repeated name are joined with ", " in block order, but an empty value adds no
// separator: an empty X-Empty followed by "X-Empty: 3" gives "3", not ", 3".
TEST(HttpHeadersTest, GetHeader) {
  struct Case {
    const char* block;
    const char* name;
    const char* value;  // null: false
  } cases[] = {
      {"Content-Type: text/xml\r\n", "content-type", "text/xml"},
      {"Content-Type: text/xml\r\n", "Type", nullptr},  // only at a line start
      {"X-A: 1\r\nx-a:\t 2\r\nX-B: 3\r\n", "X-A", "1, 2"},
      {"X-A: 1\nX-B: 2\n", "X-B", "2"},                // lines ended by LF alone
      {"X-Empty:\r\nX-B: 2\r\n", "X-Empty", nullptr},  // an empty value stays empty
      {"X-Empty:\r\nX-A: 1\r\nX-Empty: 3\r\n", "X-Empty", "3"},
      {"X-A: 1\r\nX-A: 2\r", "X-A", "1, 2"},
      {"X-AB: 1\r\n", "X-A", nullptr},
  };
  for (const Case& c : cases) {
    HttpHeaders headers(c.block, 0);
    PlumoString out;
    EXPECT_EQ(headers.getHeader(c.name, out), c.value != nullptr) << c.block << c.name;
    if (c.value) {
      EXPECT_STREQ(out.c_str(), c.value) << c.block;
    }
  }
  HttpHeaders none(nullptr, 0);
  PlumoString out;
  EXPECT_FALSE(none.getHeader("A", out));
  out.assignText("before");
  HttpHeaders one("A: 1\r\n", 0);
  EXPECT_TRUE(one.getHeader("A", out));  // appends
  EXPECT_STREQ(out.c_str(), "before, 1");
}

// Copies the names into strings before the list is freed. Only the head is deleted here, and a
// block without fields gives a null head, which both the loop and delete accept.
std::vector<std::string> namesOf(const char* block) {
  HttpHeaders headers(block, 0);
  HttpHeaderName* first = headers.parseFields();
  std::vector<std::string> names;
  for (HttpHeaderName* node = first; node; node = node->next) names.emplace_back(node->name.c_str());
  delete first;
  return names;
}

// The first colon ends a name, so "A: x:y" is named "A", and a field with an empty value such as
// "B:" still counts.
TEST(HttpHeadersTest, ParseFields) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(namesOf("A: 1\r\nB: 2\r\n"), (Names{"A", "B"}));
  EXPECT_EQ(namesOf("A: 1\r\nnone\r\nB: 2\r\n"), (Names{"A", "none\r\nB"}));  // kept as the rule says
  EXPECT_EQ(namesOf("A: x:y\r\n\r\nB:"), (Names{"A", "B"}));
  EXPECT_EQ(namesOf("no colon\r\n"), Names{});
  EXPECT_EQ(namesOf(nullptr), Names{});
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "N: v\r\n";
  EXPECT_EQ(namesOf(many.c_str()).size(), 100000u);  // a long list is freed without deep recursion
}

TEST(HttpHeadersTest, RefererAllowed) {
  struct Case {
    const char* target;
    const char* requester;
    bool allowed;
  } cases[] = {
      {"https://t/", "https://r/", true}, {"HTTPS://t/", "hTTps://r/", true},
      {"http://t/", "https://r/", false}, {"http://t/", "file:///x", false},
      {"https://t/", "file:///x", false}, {"http://t/", "app-storage:/x", true},
      {"https://t/", "app:/x", true},     {"ftp://t/", "http://r/", true},
      {"http://t/", "ftp://r/", false},   {nullptr, "http://r/", true},
      {"https://t/", nullptr, false},
  };
  for (const Case& c : cases) {
    // refererAllowed takes the address of the text pointer. A null requester in the table
    // therefore tests a valid address holding null, while the call after the loop passes a null
    // address.
    const char* requester = c.requester;
    EXPECT_EQ(refererAllowed(c.target, &requester), c.allowed)
        << (c.target ? c.target : "null") << " from " << (c.requester ? c.requester : "null");
  }
  EXPECT_FALSE(refererAllowed("http://t/", nullptr));
}

class UrlStreamSecurityTest : public gc::test::GCTest {
 protected:
  // GoogleTest runs the constructor before SetUp, so the mode is already chosen when the set-up
  // steps start.
  UrlStreamSecurityTest() { mode = gc::kGCModeIncremental; }
};

TEST_F(UrlStreamSecurityTest, IsARootOverItsOwnMemory) {
  player::test::TestSecurityContexts contexts(gc);
  player::SecurityContext* requester = contexts.remote();
  auto* security = new UrlStreamSecurity(gc, requester, 2);
  EXPECT_EQ(security->requester(), requester);
  EXPECT_EQ(security->kind(), 2);
  EXPECT_EQ(security->gc, gc);
  EXPECT_EQ(security->object, security);
  // A size below the whole object could leave m_requester outside the scanned range, and the
  // context would then not be kept alive by this root.
  EXPECT_GE(security->size, sizeof(UrlStreamSecurity));  // the requester word is scanned
  // Deleted by hand so that the root is gone before contexts, a local declared earlier, is
  // destroyed.
  delete security;
}

}  // namespace
}  // namespace net::test
