// The URL rules: scripting URLs, the screening codes, the outbound matrix
// and the domain reduction, with host parsing and decoding cross-checked
// against python3's urllib.parse.
#include "player/security/SecurityUrl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "player/security/tests/SecurityFixture.h"

namespace player::test {
namespace {

using SecurityUrlTest = SecurityTest;

// Tables of URLs and expected verdicts drive most of the tests, with the failing URL printed
// beside each mismatch. The tests on SecurityUrl call the text functions directly, while those on
// SecurityUrlTest set up the fixture's player, host and security table before each call. That
// state lasts until the test changes it, so the order of the blocks within a test matters. Random
// inputs come from a fixed seed and are compared line by line with the answers of a python3
// process.
TEST(SecurityUrl, ScriptingUrls) {
  const struct Case {
    const char* url;
    bool scripting;
  } cases[] = {
      {"JaVaScRiPt:alert(1)", true},
      {"java-script:x", true},
      {"vbscript:x", true},
      {"script:x", true},
      {"data:text/html,x", true},
      {"FSCommand:quit", true},
      {"fscommand:x", true},
      {"%6A%61vascript:x", true},
      {"java%0Ascript:x", true},
      {"java\tscript:x", true},
      {"%25%36%41avascript:x", true},  // decoded until stable
      {"jav ascript:x", true},
      {"http://a.example/script:x", false},
      {"noscript", false},
      {"scrip:x", false},
      {"mailto:a@b.example", false},
      {"descript:x", true},  // the last six letters decide
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isScriptingUrl(c.url), c.scripting) << c.url;
  // The telling word comes after 4000 other letters, so a check that looked at a fixed-length
  // prefix alone would miss it.
  const std::string longText = std::string(4000, 'a') + "script:x";
  EXPECT_TRUE(isScriptingUrl(longText.c_str()));
}

TEST(SecurityUrl, DomainReduction) {
  const struct Case {
    const char* url;
    bool exact;
    const char* domain;
  } cases[] = {
      {"http://www.a.example.com/x.swf", false, "a.example.com"},
      {"http://www.a.example.com/x.swf", true, "www.a.example.com"},
      {"http://www.example.com/x.swf", false, "example.com"},
      {"http://www.example.com/x.swf", true, "www.example.com"},
      {"http://example.com", false, "example.com"},
      {"https://192.168.1.20:8080/x", false, "192.168.1.20"},
      {"http://www.example.com:65536/p/q", false, "example.com"},
      {"ftp://files.example.com./x", false, "example.com"},
      {"rtmp://m.example.com/app/", true, "m.example.com"},
      {"xmlsocket://chat.example.com:1024", false, "example.com"},
      {"HTTP://WWW.EXAMPLE.COM/", false, "EXAMPLE.COM"},
      {"http://a%2eb.example.com/", false, "a%2eb.example.com"},
      {"http://good.example.com@evil.example.net/", false, "example.net"},
      {"http://www.example.com?x=a.b/c", false, "example.com"},
      {"relative/path.swf", false, "relative/path.swf"},
      {"file:///C|/m/a.swf", false, "file:///C|/m/a.swf"},
  };
  for (const Case& c : cases) {
    // The reduction writes into the buffer it is given, so each row works on its own copy; the
    // length kept here shows that the result never needs more room than the input had.
    std::string text = c.url;
    const size_t length = text.size();
    reduceUrlToDomain(text.data(), c.exact);
    EXPECT_STREQ(text.c_str(), c.domain) << c.url << (c.exact ? " exact" : "");
    EXPECT_LE(strlen(text.c_str()), length);
  }
  // A backslash ends the authority as the request sees it; long texts
  // reduce in place without growing.
  EXPECT_EQ(reducedDomain("http://evil.example.net\\@good.example.com/", true), "evil.example.net");
  // The 4000-letter label is the first of four, so the reduced form drops it and leaves
  // b.example.com, while the exact form keeps it and has 4000 + 14 characters. The port and the
  // long path are gone from both.
  const std::string longHost =
      "http://" + std::string(4000, 'a') + ".b.example.com:99999/" + std::string(4000, 'p');
  EXPECT_EQ(reducedDomain(longHost.c_str(), false), "b.example.com");
  EXPECT_EQ(reducedDomain(longHost.c_str(), true).size(), 4000u + strlen(".b.example.com"));
  // Both hosts reduce to example.com once case is ignored, and neither the scheme nor the port
  // takes part. In the exact form below, the labels a and b keep the hosts apart.
  EXPECT_TRUE(sameDomain("http://a.Example.com/x", "https://b.example.COM:443/y", false));
  EXPECT_FALSE(sameDomain("http://a.example.com/x", "http://b.example.com/y", true));
  EXPECT_FALSE(hostMatches("file:///a.example.com", "http://a.example.com/", false));
  EXPECT_FALSE(hostMatches("rtmpt://a.example.com/", "http://a.example.com/", false));
  EXPECT_TRUE(hostMatches("ftp://a.example.com/", "http://a.example.com/", true));
}

TEST(SecurityUrl, SmallTextRules) {
  // Plus signs are accepted within a scheme, but a digit in it or a missing colon gives the
  // fallback http:.
  EXPECT_EQ(urlSchemeOf("svn+ssh://h/x"), "svn+ssh:");
  EXPECT_EQ(urlSchemeOf("h2o://h/x"), "http:");
  EXPECT_EQ(urlSchemeOf("nocolon"), "http:");
  // The two count as equal because port 80 is the default for http, %41 is the letter A, the
  // scheme ignores case and the final slash is dropped.
  EXPECT_FALSE(urlsDiffer("http://a.example.com:80/x%41/", "HTTP://a.example.com/xA"));
  EXPECT_TRUE(urlsDiffer("http://a.example.com/x", "http://a.example.com/y"));
  // The private 172 block ends at 172.31, so 172.32 is outside it. An octet of 256 makes the text
  // no address at all, and leading zeros stay decimal: 010 is 10, where an octal reading would
  // give 8.
  EXPECT_TRUE(isPrivateIPv4Address("172.16.0.1"));
  EXPECT_FALSE(isPrivateIPv4Address("172.32.0.1"));
  EXPECT_FALSE(isPrivateIPv4Address("10.0.0.256"));
  EXPECT_TRUE(isPrivateIPv4Address("010.000.000.001"));
}

// Lines of python3 output for a program reading one text per line.
std::vector<std::string> pythonLines(const std::vector<std::string>& inputs, const char* program) {
  char path[] = "/tmp/security_urls_XXXXXX";
  // mkstemp writes the unique name into path, which therefore has to be a writable array. The
  // descriptor is closed at once because the file is filled by name below.
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  {
    // The inner block closes the stream, so the lines are flushed to disk before python3 opens the
    // file.
    std::ofstream out(path);
    for (const std::string& input : inputs) out << input << "\n";
  }
  // The shell receives the program between double quotes, so the program must do without double
  // quotes, dollar signs and backquotes of its own; the scripts below use single quotes.
  const std::string command = std::string("python3 -c \"") + program + "\" " + path;
  std::vector<std::string> lines;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[8192];
    // A line longer than the buffer would arrive as two entries and shift those after it; the
    // generated inputs stay far shorter.
    while (fgets(buffer, sizeof buffer, pipe)) {
      std::string line = buffer;
      // Only the line end is removed. An empty answer stays in the list as an empty string, so
      // answer i still belongs to input i.
      if (!line.empty() && line.back() == '\n') line.pop_back();
      lines.push_back(line);
    }
    pclose(pipe);
  }
  // The file can go only now: pclose has waited for python3 to finish reading it.
  unlink(path);
  return lines;
}

TEST(SecurityUrl, HostsAndDecodingAgreeWithPython) {
  // The standard fixes the sequence of this generator for a given seed, so a failing URL turns up
  // again on the next run.
  std::mt19937 random(161);
  auto pick = [&](std::initializer_list<const char*> options) {
    return std::string(options.begin()[random() % options.size()]);
  };
  std::vector<std::string> urls;
  for (int i = 0; i < 300; ++i) {
    std::string host;
    const int labels = 1 + int(random() % 4);
    for (int l = 0; l < labels; ++l)
      host += (l ? "." : "") + pick({"a", "Www", "example", "b-c", "x9", "MEDIA", "cdn"});
    // An address replaces the labels drawn above, but the draws have been made either way.
    if (random() % 5 == 0) host = pick({"10.1.2.3", "192.168.0.7", "8.8.8.8"});
    if (random() % 6 == 0) host += ".";
    std::string url = pick({"http://", "https://", "ftp://", "HTTP://"});
    if (random() % 5 == 0) url += pick({"user@", "u:p@"});
    url += host;
    // Ports run up to 69999, so some are out of range. Python checks the port only when it is
    // asked for, and the script asks for the host name alone.
    if (random() % 3 == 0) url += ":" + std::to_string(random() % 70000);
    url += pick({"", "/", "/p/q.swf", "?a=b.c", "#f", "/x?y=1#z"});
    urls.push_back(url);
  }
  // The script strips one trailing dot because urlsplit keeps it in the host name while
  // reducedDomain drops it.
  const std::vector<std::string> hosts =
      pythonLines(urls,
                  "import sys, urllib.parse\n"
                  "for line in open(sys.argv[1]):\n"
                  "    h = urllib.parse.urlsplit(line.rstrip(chr(10))).hostname or ''\n"
                  "    print(h[:-1] if h.endswith('.') else h)");
  // This has to stop the test: with python3 absent the list is empty, and the loop below would
  // index past its end.
  ASSERT_EQ(hosts.size(), urls.size()) << "python3 answered";
  for (size_t i = 0; i < urls.size(); ++i) {
    // Python returns the host name in lower case while reducedDomain keeps the spelling of the
    // URL, so the case is folded before comparing. The uint8_t cast keeps the argument within the
    // range tolower accepts.
    std::string exact = reducedDomain(urls[i].c_str(), true);
    for (char& c : exact) c = char(tolower(uint8_t(c)));
    EXPECT_EQ(exact, hosts[i]) << urls[i];
  }

  // Pieces may join into new escapes across their borders. Drawn in a row, %25, 1 and a form
  // %251a, which decodes to %1a and then to byte 26, which is dropped as a control character.
  std::vector<std::string> texts;
  for (int i = 0; i < 200; ++i) {
    std::string text;
    const int length = 1 + int(random() % 12);
    for (int k = 0; k < length; ++k)
      text += pick({"j", "a", "%", "%25", "%6A", "%0A", "%20", "%3A", ":", "v", "%2", "%4", "1", "x", "%7f"});
    texts.push_back(text);
  }
  // The script decodes until nothing changes and then drops bytes up to 32 and byte 127. A decoded
  // line feed goes with them, which keeps one output line per text. It writes raw bytes because a
  // decoded text such as %a1 need not be valid UTF-8.
  const std::vector<std::string> decoded =
      pythonLines(texts,
                  "import sys, urllib.parse\n"
                  "for line in open(sys.argv[1]):\n"
                  "    t = line.rstrip(chr(10)).encode()\n"
                  "    while True:\n"
                  "        u = urllib.parse.unquote_to_bytes(t)\n"
                  "        if u == t: break\n"
                  "        t = u\n"
                  "    sys.stdout.buffer.write(bytes(b for b in t if b > 32 and b != 127) + b'\\n')");
  ASSERT_EQ(decoded.size(), texts.size()) << "python3 answered";
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(decodedSchemeText(texts[i].c_str()), decoded[i]) << texts[i];
}

TEST_F(SecurityUrlTest, Classification) {
  enforce(true);
  SecurityContext* remote = make("http://a.example.com/m.swf");
  SecurityContext* withFile = make("file:///m/a.swf", 10, kLocalWithoutNetwork);
  SecurityContext* withNetwork = make("file:///m/b.swf", 10, kLocalWithNetwork);
  SecurityContext* application = security().application();
  // The rows below name requesters by sandbox, so a context of another type would make their
  // expected codes meaningless; the test stops here instead.
  ASSERT_EQ(withFile->sandboxType(), kSandboxLocalWithFile);
  ASSERT_EQ(withNetwork->sandboxType(), kSandboxLocalWithNetwork);
  // The kind matters as much as the URL: a remote requester may navigate to a javascript URL but
  // not load it as data or as a movie, and withNetwork may load a local movie but not local data.
  // In news:javascript the word follows the colon, so the refusal is the local one, not the
  // scripting one. Kind 4 is answered like a null URL.
  const struct Case {
    SecurityContext* requester;
    const char* url;
    int32_t kind;
    int32_t code;
  } cases[] = {
      {remote, nullptr, kRequestData, kUrlNotUsable},
      {remote, "http://b.example.com/d.xml", kRequestData, kUrlAllowed},
      {remote, "JaVaScRiPt:alert(1)", kRequestData, kUrlScriptingRefused},
      {remote, "javascript:alert(1)", kRequestNavigation, kUrlAllowed},
      {remote, "%6A%61vascript:x", kRequestMovie, kUrlScriptingRefused},
      {remote, "fscommand:quit", kRequestData, kUrlScriptingRefused},
      {remote, "ht_tp://a.example.com/", kRequestData, kUrlBadScheme},
      {remote, "http://a.example.com:23/x", kRequestData, kUrlPortBlocked},
      {remote, "file:///etc/x", kRequestData, kUrlLocalResourceRefused},
      {withFile, "news:comp.lang", kRequestNavigation, kUrlLocalWithFileRefused},
      {withFile, "news:javascript", kRequestData, kUrlLocalWithFileRefused},
      {withFile, "http://a.example.com/x", kRequestData, kUrlLocalWithFileRefused},
      {withFile, "file:///m/data.xml", kRequestData, kUrlAllowed},
      {withNetwork, "http://a.example.com/x", kRequestData, kUrlAllowed},
      {withNetwork, "file:///m/data.xml", kRequestData, kUrlLocalResourceRefused},
      {withNetwork, "file:///m/c.swf", kRequestMovie, kUrlAllowed},
      {withNetwork, "file:///m/x", 4, kUrlNotUsable},
      {application, "http://a.example.com:23/x", kRequestData, kUrlAllowed},
      {application, "file:///m/x", kRequestData, kUrlAllowed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classifyUrlProtocol(table(), c.url, c.requester, player, c.kind, false), c.code)
        << (c.url ? c.url : "(none)") << " from " << c.requester->sandboxTypeName() << " kind " << c.kind;
  }
  // At least one refusal in the table must have reached the host. The list is then emptied, so
  // that the single call below can be held to exactly one report and its reason.
  EXPECT_FALSE(host.loads.empty());

  host.loads.clear();
  classifyUrlProtocol(table(), "javascript:x", remote, player, kRequestData, false);
  ASSERT_EQ(host.loads.size(), 1u);
  EXPECT_EQ(host.loads[0].number, kLoadReasonScripting);

  // A user action: needed and missing gives 11, never for application content.
  EXPECT_EQ(classifyUrlProtocol(table(), "http://b.example.com/", remote, player, kRequestData, true),
            kUrlNeedsUserAction);
  EXPECT_EQ(classifyUrlProtocol(table(), "http://b.example.com/", application, player, kRequestData, true),
            kUrlAllowed);
  // The call is the same as the first one that asked for a user action; the host's answer alone
  // turns the refusal into permission.
  host.userAction = true;
  EXPECT_EQ(classifyUrlProtocol(table(), "http://b.example.com/", remote, player, kRequestData, true),
            kUrlAllowed);

  // This setting stays for the rest of the test, so it comes last. It stops the remote requester,
  // while the privileged context gets through with the same URL.
  player->embedding().setAllowNetworking(2);
  EXPECT_EQ(classifyUrlProtocol(table(), "http://b.example.com/", remote, player, kRequestData, false),
            kUrlNetworkingOff);
  EXPECT_EQ(classifyUrlProtocol(table(), "http://b.example.com/", security().privileged(), player,
                                kRequestData, false),
            kUrlAllowed);
}

TEST_F(SecurityUrlTest, OutboundMatrix) {
  enforce(true);
  globals.localSecurityAuthor = true;  // notices for content of version 8 and above
  const char* pages[] = {"file:///page/p.html", "file:///trusted/p.html", "http://page.example.com/p.html"};
  // Movie rows localWithFile, localWithNetwork, remote; page rows likewise
  // with localTrusted in the middle; "sameDomain" then "always".
  const char* expected[3][3] = {{"DD", "NY", "DD"}, {"NN", "NY", "NY"}, {"Nd", "NY", "--"}};
  // Y means allowed, N refused in silence, D refused with one notice, and d the same with the
  // notice naming the movie's domain. The cell Nd, for instance, is a remote movie in a local
  // page: refused silently in mode 0, and refused in mode 1 with a notice that holds
  // movie.example.com.
  for (int r = 0; r < 3; ++r) {
    for (int p = 0; p < 3; ++p) {
      for (int m = 0; m < 2; ++m) {
        const char letter = expected[r][p][m];
        // The skipped cells are those of a remote movie in a remote page, where the answer depends
        // on the two domains; the next test covers them.
        if (letter == '-') continue;
        // The notice shows once per player: each cell starts afresh.
        table().setLocalFileFailState(0);
        host.notices.clear();
        player->embedding().setAllowScriptAccess(m == 0 ? 3 : 1);
        // The value 3 marks the trusted page row and must affect the page's context alone, so it
        // is set back to 0 before the movie's context is made.
        host.file = p == 1 ? 3 : 0;
        host.pageStatus = 0;
        host.pageUrl = pages[p];
        // The returned context is not needed here: checkSandboxAccess gets the player and the
        // movie, and the page comes in through the host's pageUrl.
        make(pages[p], 10, kLocalWithoutNetwork);
        host.file = 0;
        SecurityContext* movie = r == 0   ? make("file:///m/a.swf", 10, kLocalWithoutNetwork)
                                 : r == 1 ? make("file:///m/b.swf", 10, kLocalWithNetwork)
                                          : make("http://movie.example.com/m.swf");
        SCOPED_TRACE(std::string("movie row ") + char('0' + r) + " page row " + char('0' + p) + " mode " +
                     char('0' + m));
        EXPECT_EQ(checkSandboxAccess(player, movie, false), letter == 'Y');
        // Notices are counted before the relaxed check runs, so one raised by that second call
        // could not upset the number.
        EXPECT_EQ(host.notices.size(), letter == 'D' || letter == 'd' ? 1u : 0u);
        if (letter == 'd' && !host.notices.empty()) {
          EXPECT_EQ(host.notices[0].second, "movie.example.com");
        }
        // The relaxed form: "always" or the same sandbox.
        EXPECT_EQ(checkSandboxAccess(player, movie, true), m == 1 || (r == 0 && p == 0));
      }
    }
  }
}

TEST_F(SecurityUrlTest, RemoteMovieInRemotePageComparesDomains) {
  player->embedding().setAllowScriptAccess(3);
  host.pageStatus = 0;
  SecurityContext* movie = make("http://movie.example.com/m.swf", 9);
  // The last page has the movie's host but uses https, and is refused as well: the scheme has to
  // match along with the host.
  for (const char* page : {"http://movie.example.com/p.html", "http://other.example.com/p.html",
                           "https://movie.example.com/p.html"}) {
    host.pageUrl = page;
    make(page);
    EXPECT_EQ(checkSandboxAccess(player, movie, false),
              page == std::string("http://movie.example.com/p.html"))
        << page;
  }
  // The https page from the end of the loop is still set, so this passes for a pair that was
  // refused a moment ago under setting 3.
  player->embedding().setAllowScriptAccess(1);
  EXPECT_TRUE(checkSandboxAccess(player, movie, false));
  // Setting 2 refuses even in the relaxed form, which is the more lenient of the two.
  player->embedding().setAllowScriptAccess(2);
  EXPECT_FALSE(checkSandboxAccess(player, movie, true));
  player->embedding().setAllowScriptAccess(1);
  host.pageStatus = 1;
  EXPECT_TRUE(checkSandboxAccess(player, movie, false)) << "no page";
  // Script access is still at 1, the setting that passed just above, so the refusal comes from the
  // networking setting alone.
  player->embedding().setAllowNetworking(1);
  EXPECT_FALSE(checkSandboxAccess(player, movie, true));
}

TEST_F(SecurityUrlTest, ResolvingForRequestersAndFindingMovies) {
  root.url = "http://root.example.com/movies/root.swf";
  // The movie lives on this test's stack while the fixture's root points to it, so the link is cut
  // on the last line, before the movie is destroyed.
  FakeMovie level1;
  level1.url = "http://root.example.com/movies/Level1.swf";
  root.nextLevel = &level1;
  SecurityContext* requester = make("http://other.example.com/a/b.swf");
  net::UrlResolution out;
  player->resolveUrl(out, "c.xml", requester, true);
  EXPECT_STREQ(out.m_url.c_str(), "http://other.example.com/a/c.xml");
  // With no requester the root movie's URL is the base, so c.xml lands in /movies/ instead of /a/.
  player->resolveUrl(out, "c.xml", nullptr, true);
  EXPECT_STREQ(out.m_url.c_str(), "http://root.example.com/movies/c.xml");
  // The flag makes the root the base even though a requester is given.
  globals.resolveUrlAgainstRoot = true;
  player->resolveUrl(out, "c.xml", requester, true);
  EXPECT_STREQ(out.m_url.c_str(), "http://root.example.com/movies/c.xml");
  // The script core's hook answers first, when it answers.
  globals.resolveUrlAgainstRoot = false;
  host.firstResolution = "app:/movies/c.xml";
  player->resolveUrl(out, "c.xml", requester, true);
  EXPECT_STREQ(out.m_url.c_str(), "app:/movies/c.xml");
  EXPECT_EQ(host.firstBase, "http://other.example.com/a/b.swf");
  // The hook has to be silenced and the root made the base again, so that level1.SWF resolves into
  // /movies/ on the root's host. It then matches Level1.swf with case ignored; from the
  // requester's folder it would name another host.
  host.firstResolution.reset();
  globals.resolveUrlAgainstRoot = true;
  EXPECT_EQ(player->findLoadedMovie("level1.SWF", requester), asMovie(&level1));
  EXPECT_EQ(player->findLoadedMovie("other.swf", requester), nullptr);
  root.nextLevel = nullptr;
}

}  // namespace
}  // namespace player::test
