// The URL record's parse, joining against a base (checked against python3's
// urllib.parse wherever the rules agree with it), and the URL text rules.
#include "player/url/UrlResolution.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "player/url/NetworkAddress.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "gc/tests/GCFixture.h"

namespace net::test {
namespace {

constexpr const char* kNone = "<none>";  // a text without buffer

std::string textOf(const PlumoString& text) { return text.c_str() ? text.c_str() : kNone; }

std::string takeText(char* text) {
  std::string result = text ? text : kNone;
  gc::systemDelete(text);
  return result;
}

struct ParseCase {
  const char* url;
  int32_t protocol;
  const char* host;
  const char* correctHost;
  int32_t port;
  int32_t correctPort;
  const char* path;
  const char* urlAfter;  // null: unchanged
};

TEST(UrlResolutionTest, ParsesFields) {
  const ParseCase cases[] = {
      // The legacy host keeps user information; the correct parse skips it.
      {"http://user@host:81/x", 0, "user@host", "host", 81, 81, "/x", nullptr},
      {"http://name:word@host:81/x", 0, "name", "host", 0, 81, "word@host:81/x", nullptr},
      {"HTTPS://h/a", 0, "h", "h", 443, -1, "/a", nullptr},
      {"jar:JAR:http://h/x.swf", 0, "h", "h", 80, -1, "/x.swf", "http://h/x.swf"},
      {"http://h?x#y", 0, "h?x#y", "h?x#y", 80, -1, "", nullptr},
      {"ftp://u@f:21/p", 1, "u@f", "f", 21, 21, "/p", nullptr},
      {"rtmp://h/app", 3, "h", kNone, -1, -1, "/app", nullptr},
      {"rtmp://h:1936/app", 3, "h", kNone, 1936, -1, "/app", nullptr},
      {"rtmfp://p2p", 3, "p2p", kNone, -1, -1, "", nullptr},
      {"app:/initialContent", 5, kNone, kNone, -1, 80, "initialContent", nullptr},
      {"app-storage:/s/t.txt", 6, kNone, kNone, -1, 80, "s/t.txt", nullptr},
      // File URLs: a colon path; a host is dropped; the first '|' is a drive.
      {"file:///Users/a%20b.swf", 2, kNone, kNone, 80, 80, "Users:a b.swf", nullptr},
      {"file://server/dir/x", 2, kNone, kNone, 80, 80, "dir:x", nullptr},
      {"file:///C|/x", 2, kNone, kNone, 80, 80, "C::x", nullptr},
      {"file:///a%4a%zz", 2, kNone, kNone, 80, 80, "aJ", nullptr},  // a bad escape ends the path
      {"file:///a%2", 2, kNone, kNone, 80, 80, "a", nullptr},
      {"file:///a%00.swf", 2, kNone, kNone, 80, 80, "a", nullptr},  // so does an escaped NUL
      {"mailto:x", 2, kNone, kNone, 80, 80, "mailto:x", nullptr},
      // A share addressed by a public number; a private one stays what it was.
      {"http://h//8.8.8.8/share", 4, "8.8.8.8", "h", 80, -1, "/share", nullptr},
      {"http://h//192.168.1.1/share", 0, "h", "h", 80, -1, "//192.168.1.1/share", nullptr},
      {"http://h//10.1.2.3/share", 0, "h", "h", 80, -1, "//10.1.2.3/share", nullptr},
      {"http://h/\\::ffff:8.8.8.8\\s", 4, "::ffff:8.8.8.8", "h", 80, -1, "\\s", nullptr},
      {"http://h//2001:db8::1/s", 0, "h", "h", 80, -1, "//2001:db8::1/s",
       nullptr},  // neither dot nor digits only
      {"\\\\8.8.4.4\\s", 4, "8.8.4.4", kNone, 80, 80, "\\s", nullptr},
      {"\\\\172.20.0.1\\s", 2, kNone, kNone, 80, 80, "\\\\172.20.0.1\\s", nullptr},
      {"\\\\8888\\s", 2, kNone, kNone, 80, 80, "\\\\8888\\s", nullptr},  // digits only, but no address
      // Leading zeros: the share's host is the canonical address, and a private
      // one written with them stays private.
      {"\\\\008.008.004.004\\s", 4, "8.8.4.4", kNone, 80, 80, "\\s", nullptr},
      {"\\\\010.0.0.1\\s", 2, kNone, kNone, 80, 80, "\\\\010.0.0.1\\s", nullptr},
  };
  for (const ParseCase& c : cases) {
    UrlResolution record;
    record.resolve(c.url, nullptr, false);
    SCOPED_TRACE(c.url);
    EXPECT_EQ(record.m_protocol, c.protocol);
    EXPECT_EQ(textOf(record.m_host), c.host);
    EXPECT_EQ(textOf(record.m_correctHost), c.correctHost);
    EXPECT_EQ(record.m_port, c.port);
    EXPECT_EQ(record.m_correctPort, c.correctPort);
    EXPECT_EQ(textOf(record.m_path), c.path);
    EXPECT_EQ(textOf(record.m_url), c.urlAfter ? c.urlAfter : c.url);
  }
}

TEST(UrlResolutionTest, ComparisonHostAndAbsoluteness) {
  struct Case {
    const char* url;
    const char* comparisonHost;
    bool absolute;
  } cases[] = {
      {"http://user@host:81/x", "host", true},
      {"rtmp://u@h/app", "u@h", true},
      {"app:/x", kNone, false},
      {"mailto:x", kNone, false},
      {"file:///x", kNone, true},
      {"C:\\x", kNone, true},
      {"c|x", kNone, true},
      {"\\\\srv\\s", kNone, true},
      {"rel/x", kNone, false},
  };
  for (const Case& c : cases) {
    UrlResolution record;
    record.resolve(c.url, nullptr, false);
    EXPECT_EQ(textOf(record.comparisonHost()), c.comparisonHost) << c.url;
    EXPECT_EQ(record.isAbsolute(), c.absolute) << c.url;
  }
  UrlResolution copy, source;
  source.resolve("https://u@h:8443/p", nullptr, false);
  copy = source;
  copy.assign(copy);
  EXPECT_EQ(textOf(copy.m_url), "https://u@h:8443/p");
  EXPECT_EQ(textOf(copy.m_correctHost), "h");
  EXPECT_EQ(copy.m_correctPort, 8443);
}

// Joins against a base. `python` marks the rows where the rules agree with
// RFC 3986 as python3's urljoin applies it; the others are this system's own
// (no "." folding, a query or fragment replaces the last segment, "//g" is a
// path, "http:g" has a scheme).
struct JoinCase {
  const char* base;
  const char* rel;
  const char* url;
  const char* path;
  bool python;
};

const JoinCase kJoins[] = {
    {"http://h/d/e/f.swf", "../b.swf", "http://h/d/b.swf", "/d/b.swf", true},
    {"http://h/d/e/f.swf", "../../../b.swf", "http://h/b.swf", "/b.swf", true},
    {"http://h/d/e/f.swf", "/z.swf", "http://h/z.swf", "/z.swf", true},
    {"http://h/d/e/f.swf", "?q", "http://h/d/e/?q", "/d/e/?q", false},
    {"http://h/d/e/f.swf", "ftp:x", "ftp:x", "ftp:x", true},
    {"http://h/d/e/f.swf", "\\\\srv\\x", "\\\\srv\\x", "\\\\srv\\x", false},
    {"http://h", "x.swf", "http://h/x.swf", "/x.swf", true},
    {"http://h/d/f.swf?a=/b", "g", "http://h/d/g", "/d/g", true},
    // A query or fragment straight after the host, or holding a '/'.
    {"https://h?a=b&c=d", "/x", "https://h/x", "/x", true},
    {"https://h?a=b&c=d", "x", "https://h/x", "/x", true},
    {"https://h:8080?a=/b", "/x/y", "https://h:8080/x/y", "/x/y", true},
    {"https://h#f", "/x", "https://h/x", "/x", true},
    {"https://h#f/g", "x", "https://h/x", "/x", true},
    {"http://h/d/e#f/g", "x", "http://h/d/x", "/d/x", true},
    {"http://h/d/e?q#f/g", "../x", "http://h/x", "/x", true},
    {"http://h?a/b", "../x", "http://h/x", "/x", true},
    // RFC 3986 section 5.4, normal cases.
    {"http://a/b/c/d;p?q", "g:h", "g:h", "g:h", true},
    {"http://a/b/c/d;p?q", "g", "http://a/b/c/g", "/b/c/g", true},
    {"http://a/b/c/d;p?q", "./g", "http://a/b/c/./g", "/b/c/./g", false},
    {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/", "/b/c/g/", true},
    {"http://a/b/c/d;p?q", "/g", "http://a/g", "/g", true},
    {"http://a/b/c/d;p?q", "//g", "http://a//g", "//g", false},
    {"http://a/b/c/d;p?q", "?y", "http://a/b/c/?y", "/b/c/?y", false},
    {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y", "/b/c/g?y", true},
    {"http://a/b/c/d;p?q", "#s", "http://a/b/c/#s", "/b/c/#s", false},
    {"http://a/b/c/d;p?q", "g#s", "http://a/b/c/g#s", "/b/c/g#s", true},
    {"http://a/b/c/d;p?q", ";x", "http://a/b/c/;x", "/b/c/;x", true},
    {"http://a/b/c/d;p?q", "g;x?y#s", "http://a/b/c/g;x?y#s", "/b/c/g;x?y#s", true},
    {"http://a/b/c/d;p?q", "", "http://a/b/c/", "/b/c/", false},
    {"http://a/b/c/d;p?q", ".", "http://a/b/c/.", "/b/c/.", false},
    {"http://a/b/c/d;p?q", "..", "http://a/b/c/..", "/b/c/..", false},
    {"http://a/b/c/d;p?q", "../", "http://a/b/", "/b/", true},
    {"http://a/b/c/d;p?q", "../g", "http://a/b/g", "/b/g", true},
    {"http://a/b/c/d;p?q", "../../", "http://a/", "/", true},
    {"http://a/b/c/d;p?q", "../../g", "http://a/g", "/g", true},
    // RFC 3986 section 5.4, abnormal cases.
    {"http://a/b/c/d;p?q", "../../../g", "http://a/g", "/g", true},
    {"http://a/b/c/d;p?q", "../../../../g", "http://a/g", "/g", true},
    {"http://a/b/c/d;p?q", "/./g", "http://a/./g", "/./g", false},
    {"http://a/b/c/d;p?q", "g.", "http://a/b/c/g.", "/b/c/g.", true},
    {"http://a/b/c/d;p?q", ".g", "http://a/b/c/.g", "/b/c/.g", true},
    {"http://a/b/c/d;p?q", "g..", "http://a/b/c/g..", "/b/c/g..", true},
    {"http://a/b/c/d;p?q", "..g", "http://a/b/c/..g", "/b/c/..g", true},
    {"http://a/b/c/d;p?q", "g?y/./x", "http://a/b/c/g?y/./x", "/b/c/g?y/./x", true},
    {"http://a/b/c/d;p?q", "g#s/../x", "http://a/b/c/g#s/../x", "/b/c/g#s/../x", true},
    {"http://a/b/c/d;p?q", "http:g", "http:g", "http:g", false},
    // The folders of the application are not absolute bases: nothing folds,
    // so a climb stays in the text and the path is refused.
    {"app:/a/b.swf", "../../../x", "app:/a/b.swf/../../../x", kNone, false},
    {"app:/a/b.swf", "/y", "app:/y", "y", false},
    {"app-storage:/s/t", "u", "app-storage:/s/t/u", "s/t/u", false},
};

// python3's urljoin of every row it agrees with, in table order.
std::vector<std::string> pythonJoins() {
  // One file per process: test runs of two builds may share the folder.
  const std::string input = testing::TempDir() + "url_joins." + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(input);
    for (const JoinCase& c : kJoins)
      if (c.python) out << c.base << '\t' << c.rel << '\n';
  }
  const std::string command =
      "python3 -c \"import sys, urllib.parse\n"
      "for line in open(sys.argv[1]):\n"
      "    base, rel = line.rstrip('\\n').split('\\t')\n"
      "    print(urllib.parse.urljoin(base, rel))\" " +
      input;
  std::vector<std::string> joins;
  FILE* pipe = popen(command.c_str(), "r");
  char line[1024];
  while (pipe && fgets(line, sizeof line, pipe)) joins.emplace_back(line, strcspn(line, "\n"));
  if (pipe) pclose(pipe);
  std::remove(input.c_str());
  return joins;
}

TEST(UrlResolutionTest, JoinsAgainstABase) {
  const std::vector<std::string> python = pythonJoins();
  size_t next = 0;
  for (const JoinCase& c : kJoins) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.rel);
    UrlResolution base, record;
    base.resolve(c.base, nullptr, false);
    record.resolve(c.rel, &base, true);
    EXPECT_EQ(textOf(record.m_url), c.url);
    EXPECT_EQ(textOf(record.m_path), c.path);
    EXPECT_EQ(record.m_protocol, base.m_protocol);  // unrecognised schemes keep the base's code
    if (!c.python) continue;
    ASSERT_LT(next, python.size()) << "python3 gave too few joins";
    EXPECT_EQ(python[next++], c.url);
  }
  EXPECT_EQ(next, python.size());
  // Without folding the base is a folder; without againstBase the text stands alone.
  EXPECT_EQ(takeText(resolveRelativeUrl("http://h/d", "x", false)), "http://h/d/x");
  EXPECT_EQ(takeText(resolveRelativeUrl(nullptr, "x", true)), "x");
  // Folding never removes the prefix of a folder URL.
  EXPECT_EQ(takeText(resolveRelativeUrl("app:/a/b.swf", "../../../x", true)), "app:/x");
  EXPECT_EQ(takeText(resolveRelativeUrl("app-storage:/s/t", "/u", true)), "app-storage:/u");
  UrlResolution base, alone;
  base.resolve("http://h/d/e.swf", nullptr, false);
  alone.resolve("x.swf", &base, false);
  EXPECT_EQ(textOf(alone.m_url), "x.swf");
  EXPECT_EQ(alone.m_protocol, 0);
  base.resolve("f.swf", &base, true);  // the record may be its own base
  EXPECT_EQ(textOf(base.m_url), "http://h/d/f.swf");
}

TEST(UrlResolutionTest, FolderUrlsNeverLeaveTheirFolder) {
  struct Case {
    const char* url;
    const char* path;
  } cases[] = {
      {"app:/a/b.swf", "a/b.swf"},
      {"app:/a/b/../c", "a/b/../c"},
      {"app:/../x", kNone},
      {"app:/a/%2e%2e/%2E%2E/x", kNone},
      {"app:/a%2f..%2f..%2fx", kNone},
      {"app:/a\\..\\..\\x", kNone},
      {"app:/a%5cb", kNone},
      {"app:/%c0%ae%c0%ae/x", kNone},
      {"app:/%u002e%u002e/x", kNone},
      {"app-storage:/a/../../x", kNone},
  };
  for (const Case& c : cases) {
    UrlResolution record;
    record.resolve(c.url, nullptr, false);
    EXPECT_EQ(textOf(record.m_path), c.path) << c.url;
    EXPECT_FALSE(record.isAbsolute()) << c.url;
  }
}

TEST(UrlResolutionTest, CanonicalizesLocalPaths) {
  struct Case {
    const char* text;
    int utf8;
    bool keepQuerySeparators;
    const char* url;
  } cases[] = {
      {"C:\\a b\\x.swf", 0, false, "file:///C/%5Ca%20b%5Cx.swf"},
      {"\\\\srv\\s", 0, false, "file:///%5Csrv%5Cs"},
      {"dir/x.swf", 0, false, "file://dir/x.swf"},
      {"/var/x.swf", 0, false, "file:///var/x.swf"},
      {"HTTP://h/x y", 0, false, "HTTP://h/x y"},
      {"mk:@MSITStore:x", 0, false, "mk:@MSITStore:x"},
      {"C:\\a?b=1&c", 0, true, "file:///C/%5Ca?b=1&c"},
      {"C:\\a?b=1&c", 0, false, "file:///C/%5Ca%3Fb%3D1%26c"},
      {"C:\\\xC3\xA9:", 1, false, "file:///C/%5C\xC3\xA9/"},
      {"C:\xE2\x82", 1, false, "file:///C/\xE2\x82"},  // a sequence cut by the end
  };
  for (const Case& c : cases) {
    PlumoString out;
    canonicalizeUrl(c.text, out, c.utf8, c.keepQuerySeparators);
    EXPECT_EQ(textOf(out), c.url) << c.text;
  }
  UrlResolution record;
  record.resolvePath("/var/x.swf", 0, false);
  EXPECT_EQ(textOf(record.m_url), "file:///var/x.swf");
  EXPECT_EQ(textOf(record.m_path), "var:x.swf");
}

TEST(UrlResolutionTest, ServerRootAndDefaultPorts) {
  struct Root {
    const char* url;
    const char* root;  // null: false
  } roots[] = {
      {"http://a.b:8080/p?q", "http://a.b:8080/"},
      {"https://h", "https://h/"},
      {"http://h#f/x", "http://h/"},
      {"ftp://a/b", nullptr},
      {"file:///x", nullptr},
  };
  for (const Root& c : roots) {
    UrlResolution record, out;
    record.resolve(c.url, nullptr, false);
    out.resolve("untouched", nullptr, false);
    EXPECT_EQ(record.serverRoot(out), c.root != nullptr) << c.url;
    EXPECT_EQ(textOf(out.m_url), c.root ? c.root : "untouched") << c.url;
  }
  struct Port {
    const char* url;
    const char* stripped;
  } ports[] = {
      {"http://h:80/x", "http://h/x"},    {"http://h:8080/x", "http://h:8080/x"},
      {"https://h:443/", "https://h/"},   {"https://h:80/", "https://h:80/"},
      {"http://h/x:80", "http://h/x:80"}, {"ftp://h:80/", "ftp://h:80/"},
  };
  for (const Port& c : ports) {
    PlumoString out;
    stripDefaultPort(c.url, out);
    EXPECT_EQ(textOf(out), c.stripped) << c.url;
  }
}

TEST(UrlResolutionTest, NormalizesDotSegments) {
  struct Case {
    std::string url;
    const char* out;  // null: false
  } cases[] = {
      {"http://h/a/%2E./b", "http://h/b"},
      {"http://h/a/.%2e/b/", "http://h/b/"},
      {"http://h/..", nullptr},
      {"http://h/a/./b/../c?x/../y", "http://h/a/./c?x/../y"},
      {"http://h/a/x../b", "http://h/a/x../b"},
      {"http://h/a/.../b", "http://h/a/.../b"},
      {"no scheme/../x", nullptr},
  };
  for (const Case& c : cases) {
    PlumoString out;
    EXPECT_EQ(normalizeDotSegments(c.url.c_str(), out), c.out != nullptr) << c.url;
    if (c.out) {
      EXPECT_EQ(textOf(out), c.out) << c.url;
    }
  }
  std::string url = "http://h";  // 1 segment
  for (int i = 1; i < 99; ++i) url += "/s";
  PlumoString out;
  EXPECT_TRUE(normalizeDotSegments(url.c_str(), out));  // 99 segments
  EXPECT_EQ(textOf(out), url);
  url += "/s";
  EXPECT_FALSE(normalizeDotSegments(url.c_str(), out));  // 100
  EXPECT_FALSE(normalizeDotSegments(nullptr, out));
}

TEST(UrlResolutionTest, PathClimbsAboveRoot) {
  struct Case {
    const char* path;
    bool stopAtQuery;
    bool climbs;
  } cases[] = {
      {"a/../../b", false, true},
      {"a/b/../c", false, false},
      {"a/..%2f..%2fb", false, true},
      {"a/..%2F..%2Fb", false, true},
      {"a%5c..%5c..", false, true},
      {"a\\..\\..", false, true},
      {"a/%c0%ae%c0%ae/x", false, true},
      {"a/b/%C0%AE%C0%AE/x", false, false},
      {"a/%u002e%u002e", false, true},
      {"%2E%2e/x", false, true},
      {"a/../b", true, true},
      {"a/b?/../../..", true, false},
      {"a/b?/../../..", false, true},
      {"a/.../..", false, false},
      {"a/./b/.", false, false},
      {"", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pathClimbsAboveRoot(c.path, c.stopAtQuery), c.climbs) << c.path << " stop " << c.stopAtQuery;
}

TEST(UrlResolutionTest, LocalUrlsAndEscapes) {
  struct Case {
    const char* url;
    const char* normalized;
  } cases[] = {
      {"FILE:///a//b?q#f", "file:///a/b"},    {"File:////srv//s", "file:////srv/s"},
      {"C:\\\\a\\\\b", "C:\\a\\b"},           {"\\\\srv\\\\s", "\\\\srv\\s"},
      {"HTTP://h//x\\y#f?q", "http://h/x/y"}, {"a//b", "a/b"},
  };
  for (const Case& c : cases) {
    PlumoString out;
    EXPECT_TRUE(normalizeLocalUrl(c.url, out));
    EXPECT_EQ(textOf(out), c.normalized) << c.url;
  }
  PlumoString out;
  EXPECT_FALSE(normalizeLocalUrl(nullptr, out));
  unescapeDotsAndSlashes("%2E%2f%2F%2e%41%2", out);
  EXPECT_EQ(textOf(out), ".//.%41%2");

  const char* padded = " \t a b \r\n";
  const char* blank = "   ";
  const char* none = nullptr;
  EXPECT_EQ(takeText(trimAndEscapeSpaces(&padded)), "a%20b");
  EXPECT_EQ(takeText(trimAndEscapeSpaces(&blank)), "");
  EXPECT_EQ(takeText(trimAndEscapeSpaces(&none)), kNone);
  EXPECT_EQ(takeText(trimAndEscapeSpaces(nullptr)), kNone);
}

// Cut escapes and separators at the very end of the text: every rule stops
// at the NUL (the sanitizer builds check that nothing reads past it).
TEST(UrlResolutionTest, CutTextsAtTheEnd) {
  const char* const texts[] = {"%",         "%2",         "%c0%a",      "%u00",       "http://h/%2",
                               "file:///%", "file:///C|", "app:/%c0%",  "http://h//", "http://u@",
                               "\\\\",      "http://h:",  "http://h:-", "jar:",       "a/..%2"};
  for (const char* text : texts) {
    UrlResolution record;
    record.resolve(text, nullptr, false);
    UrlResolution joined;
    joined.resolve(text, &record, true);
    PlumoString out;
    canonicalizeUrl(text, out, 1, true);
    normalizeLocalUrl(text, out);
    normalizeDotSegments(text, out);
    unescapeDotsAndSlashes(text, out);
    stripDefaultPort(text, out);
    pathClimbsAboveRoot(text, false);
    pathClimbsAboveRoot(text, true);
    record.serverRoot(joined);
  }
  UrlResolution record;
  record.resolve("http://h:", nullptr, false);
  EXPECT_EQ(record.m_port, 0);  // a ':' without digits
  EXPECT_EQ(textOf(record.m_path), "");
  EXPECT_FALSE(pathClimbsAboveRoot("a/..%2", false));  // a cut escape is a name byte
}

TEST(UrlResolutionTest, PrivateAddresses) {
  struct Case {
    const char* text;
    bool privateV4;
  } cases[] = {
      {"8.8.8.8", false},    {"10.0.0.1", true},         {"172.16.0.1", true},   {"172.31.255.255", true},
      {"172.32.0.1", false}, {"192.168.1.1", true},      {"192.169.1.1", false}, {"::1", false},
      {"010.0.0.1", true},   {"::ffff:10.0.0.1", false}, {"1.2.3", false},       {"host.example", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPrivateIPv4(c.text), c.privateV4) << c.text;
  EXPECT_FALSE(isPrivateIPv4(static_cast<const char*>(nullptr)));
}

class UrlDomainTest : public gc::test::GCTest {
 protected:
  UrlDomainTest() { mode = gc::kGCModeIncremental; }
};

// The domain text, and whether it compares exactly: the requester's
// exact-settings switch, which the question locks; a privileged requester
// is not asked.
TEST_F(UrlDomainTest, DomainNames) {
  player::test::TestSecurityContexts contexts(gc);
  UrlResolution web, local;
  web.resolve("http://u@www.h.example:81/x", nullptr, false);
  local.resolve("file:///x", nullptr, false);
  player::SecurityContext* requester = contexts.remote();
  PlumoString out;
  EXPECT_TRUE(web.domainName(out, requester, false));
  EXPECT_EQ(textOf(out), "www.h.example");
  EXPECT_TRUE(requester->isExactSettingsLocked());
  // The security layer's reduction: a trailing dot and the port go, the
  // labels stay.
  UrlResolution dotted;
  dotted.resolve("http://a.b.example.:8080/x", nullptr, false);
  dotted.domainName(out, requester, false);
  EXPECT_EQ(textOf(out), "a.b.example");
  requester->setExactSettings(false);
  EXPECT_TRUE(web.domainName(out, requester, false)) << "a locked switch keeps its value";

  player::SecurityContext* loose = contexts.make("http://other.example/old.swf", 7);
  loose->setExactSettings(false);
  EXPECT_FALSE(local.domainName(out, loose, false));
  EXPECT_EQ(textOf(out), "local");
  EXPECT_TRUE(local.domainName(out, loose, true));
  EXPECT_TRUE(loose->isExactSettingsLocked());

  player::SecurityContext* ui = contexts.privileged();
  ui->setExactSettings(true);
  EXPECT_FALSE(web.domainName(out, ui, false));
  EXPECT_FALSE(ui->isExactSettingsLocked()) << "a privileged requester is not asked";
}

TEST(UrlResolutionTest, ConvertsTextsToUtf8) {
  UrlResolution record;
  record.resolve("http://h/\x8E.swf", nullptr, false);  // Mac Roman e acute
  record.convertToUtf8(false);
  EXPECT_EQ(textOf(record.m_url), "http://h/\xC3\xA9.swf");
  EXPECT_EQ(textOf(record.m_path), "/\xC3\xA9.swf");
  EXPECT_EQ(textOf(record.m_host), "h");
  EXPECT_FALSE(record.m_formatConversionDone);
  record.convertCodePageToUtf8(true);
  EXPECT_TRUE(record.m_formatConversionDone);
  EXPECT_EQ(textOf(record.m_host), "h");
}

}  // namespace
}  // namespace net::test
