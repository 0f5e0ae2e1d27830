// The URL launchers: the schemes that may leave, the URL reaching the
// opener as one argument that no shell reads, and the headless record.
#include "host/shell/UrlLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/tests/WaitFor.h"

namespace shell::test {
namespace {

// Exercises the path a URL takes out of the program: the scheme filter, the joining of a
// navigation's data onto its URL, then the two launchers. Filter and joining are tables of plain
// calls. The desktop launcher runs a real script, which writes down its argument count and first
// argument; it works in another process, so the test waits for that file before reading it.
TEST(UrlLauncherTest, OnlyWebUrlsLeave) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://example.com/", true},
      {"HTTPS://example.com/a?b", true},
      {"mailto:a@example.com", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"--help", false},
      {"httpx://example.com", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(isDesktopUrl(c.url), c.allowed) << (c.url ? c.url : "null");
}

// A navigation's data travels as the URL's query; the URL loses its
// leading blanks.
TEST(UrlLauncherTest, TheNavigationUrlCarriesTheDataAsItsQuery) {
  struct Case {
    const char* url;
    // A std::string, so that a row can hold zero bytes: all seven bytes of "a=1\0b=2" reach the
    // call, and the expected query ends at the zero, as ?a=1.
    std::string data;
    const char* opened;
  } cases[] = {
      {" \t\r\nhttp://example.com/", "", "http://example.com/"},
      {"http://example.com/p", "a=1&b=2", "http://example.com/p?a=1&b=2"},
      {"http://example.com/p?a=1", "a=1", "http://example.com/p?a=1"},
      {"http://example.com/p", std::string("a=1\0b=2", 7), "http://example.com/p?a=1"},
      {"http://example.com/p", std::string("\0a", 2), "http://example.com/p"},
  };
  for (const Case& c : cases) {
    const auto* data = reinterpret_cast<const uint8_t*>(c.data.data());
    // Empty data goes in as a null pointer with length 0, so the first row also covers a
    // navigation without data.
    EXPECT_EQ(navigationUrl(c.url, c.data.empty() ? nullptr : data, int32_t(c.data.size())), c.opened)
        << (c.url ? c.url : "null") << " + " << c.data;
  }
}

TEST(UrlLauncherTest, TheOpenerGetsTheUrlAsItsOneArgument) {
  char folder[] = "/tmp/plumo-launcher-XXXXXX";
  // mkdtemp fills in the X's in place, so the template has to be a writable array.
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  const std::string opener = dir + "/opener";
  {
    // The inner scope closes the stream before the launch: the script must be fully written, and a
    // file still open for writing may fail to execute.
    std::ofstream script(opener);
    // The script writes args.tmp and then renames it, so once args exists its text is complete.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << dir << "/args.tmp\"\nmv \"" << dir
           << "/args.tmp\" \"" << dir << "/args\"\n";
  }
  ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
  DesktopUrlLauncher launcher(opener);
  // The space, semicolon, $( ) and quotes would each mean something to a shell; if one read the
  // URL, pwned or pwned2 would appear in the folder.
  const std::string url = "http://example.com/a b;touch " + dir + "/pwned $(touch " + dir + "/pwned2)'\"";
  EXPECT_FALSE(launcher.openUrl("file:///etc/passwd"));
  ASSERT_TRUE(launcher.openUrl(url.c_str()));
  const std::string args = dir + "/args";
  EXPECT_TRUE(base::test::waitUntil([&] { return access(args.c_str(), F_OK) == 0; })) << "the opener ran";
  std::ifstream in(args);
  std::stringstream text;
  text << in.rdbuf();
  // The leading 1 is the script's argument count: the space did not split the URL.
  EXPECT_EQ(text.str(), "1\n" + url + "\n");
  EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
  EXPECT_NE(access((dir + "/pwned2").c_str(), F_OK), 0);
  // The scheme is allowed here, so the false answer comes from the opener that does not exist.
  EXPECT_FALSE(DesktopUrlLauncher(dir + "/missing").openUrl("https://example.com/"));
  std::filesystem::remove_all(dir);
}

TEST(UrlLauncherTest, HeadlessLauncherRecords) {
  HeadlessUrlLauncher launcher;
  EXPECT_TRUE(launcher.openUrl("mailto:a@example.com"));
  // Null is refused and leaves no record, so the list below holds the first URL alone.
  EXPECT_FALSE(launcher.openUrl(nullptr));
  EXPECT_EQ(launcher.opened(), std::vector<std::string>{"mailto:a@example.com"});
}

}  // namespace
}  // namespace shell::test
