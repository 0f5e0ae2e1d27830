// The runtime's callout rules: the permissions by sandbox, the identity
// checks and the hash service, the application URL pattern, relative URLs
// resolved against an application URL, and application URLs translated to
// file URLs below a pinned container's folders, never above them; and the
// storage folder by id and publisher id.
#include "host/runtime/SecurityManagerCallout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/runtime/ApplicationIdentity.h"
#include "player/testsupport/FixtureMovies.h"
#include "services/files/ZVFileManager.h"

namespace runtime {
namespace {

// Forty upper-case hex digits followed by ".1", a form the identity checks accept. The refused
// publisher ids below are each this value with one thing changed.
const std::string kPublisher = "0123456789ABCDEF0123456789ABCDEF01234567.1";

TEST(SecurityManagerCalloutTest, PermissionsBySandbox) {
  // Names match exactly: a change of case ("FileRead") or a trailing space refuses the permission.
  // "camera" is granted to "runtime" but not to "application", and the remote and local sandboxes
  // are refused even names that "application" holds.
  const struct {
    const char* sandbox;
    const char* permission;
    bool granted;
  } cases[] = {
      {"runtime", "camera", true},
      {"runtime", "fileRead", true},
      {"application", "fileRead", true},
      {"application", "file", true},
      {"application", "screen", true},
      {"application", "httpAll", true},
      {"application", "camera", false},
      {"application", "FileRead", false},
      {"application", "fileRead ", false},
      {"application", "", false},
      {"application", "WINDOW", false},
      {"remote", "file", false},
      {"localWithFile", "file", false},
      {"localTrusted", "fileRead", false},
      {"localWithNetwork", "httpAll", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sandboxGrants(c.sandbox, c.permission), c.granted) << c.sandbox << " " << c.permission;
}

TEST(SecurityManagerCalloutTest, IdentityChecksAndTheHashService) {
  // The two strings straddle the length limit: 212 characters pass and 213 fail. They are named
  // locals because the table keeps only their c_str() pointers, which must stay valid until the
  // loop ends.
  const std::string longest(212, 'a');
  const std::string tooLong(213, 'a');
  const struct {
    const char* id;
    bool valid;
  } applicationIds[] = {
      {"TestApp", true},
      {"dev.plumo-x.9", true},
      {longest.c_str(), true},
      {tooLong.c_str(), false},
      {"a_b", false},
      {"a b", false},
      {"", false},
      {nullptr, false},
      {"a/b", false},
      {"é", false},
  };
  for (const auto& c : applicationIds)
    EXPECT_EQ(isValidApplicationId(c.id), c.valid) << (c.id ? c.id : "(null)");

  // Lower-casing leaves the digits and the dot as they are, so letter case alone is what refuses
  // this id.
  std::string lower = kPublisher;
  for (char& ch : lower) ch = char(std::tolower(ch));
  // The id is optional so that a null pointer and an empty string are separate rows; both count as
  // valid, meaning an application without a publisher. The suffix must be exactly ".1": ".2" and
  // ".11" fail.
  const struct {
    std::optional<std::string> id;
    bool valid;
  } publisherIds[] = {
      {std::nullopt, true},
      {"", true},
      {kPublisher, true},
      {lower, false},
      {kPublisher.substr(0, 39) + ".1", false},
      {kPublisher.substr(0, 40) + ".2", false},
      {kPublisher + "1", false},
  };
  for (const auto& c : publisherIds)
    EXPECT_EQ(isValidPublisherId(c.id ? c.id->c_str() : nullptr), c.valid) << c.id.value_or("(null)");

  uint8_t buffer[8];
  // Each failure has its own code: -1 for the application id, -2 for the publisher id, -3 for the
  // absent service.
  EXPECT_EQ(applicationHashSize("a_b", ""), -1);
  EXPECT_EQ(applicationHashSize("TestApp", "bad"), -2);
  EXPECT_EQ(applicationHashSize("TestApp", ""), -3) << "this platform has no hash service";
  // The ids are good here, so the zero capacity alone gives -4. With 8 bytes the same call gives
  // -3, which shows that the capacity is tested before the service is.
  EXPECT_EQ(computeApplicationHashBytes("TestApp", kPublisher.c_str(), buffer, 0), -4);
  EXPECT_EQ(computeApplicationHashBytes("TestApp", kPublisher.c_str(), buffer, sizeof buffer), -3);
  // The string form folds the numeric codes into an empty optional, and a missing application id
  // ends the same way.
  EXPECT_EQ(applicationHashString(std::string("TestApp"), std::string()), std::nullopt);
  EXPECT_EQ(applicationHashString(std::nullopt, std::string()), std::nullopt);
}

TEST(SecurityManagerCalloutTest, TheAppUrlPatternIsAnchoredAndIgnoresCase) {
  for (const char* url : {"app:/a.swf", "APP:/a.swf", "App-Storage:/x", "app:/", "app-storage:/"})
    EXPECT_TRUE(matchesAppUrlPattern(url)) << url;
  // The leading space and "xapp" fail on the anchor, while "app:a.swf" and "app-storage:x" fail
  // because a slash must follow the colon.
  for (const char* url :
       {"http://h/a.swf", " app:/a.swf", "xapp:/a.swf", "app:a.swf", "app-storage:x", "", "app"})
    EXPECT_FALSE(matchesAppUrlPattern(url)) << url;
}

TEST(SecurityManagerCalloutTest, RelativeUrlsAgainstAnApplicationUrl) {
  const std::optional<std::string> base = "app:/dir/a.swf";
  // An empty resolved value means refusal. Escaped dots count as dots, so "%2e%2e/%2e%2e/x.swf"
  // climbs from /dir, stops at the root and gives "app:/x.swf". The query is carried over
  // untouched, slash included. A colon anywhere in the relative path refuses it, as do "%zz",
  // which is not hex, and "%C3", a UTF-8 lead byte with nothing after it.
  const struct {
    const char* relative;
    std::optional<std::string> base;
    std::optional<std::string> resolved;
  } cases[] = {
      {"b.swf", base, "app:/dir/b.swf"},
      {"/b.swf", base, "app:/b.swf"},
      {"sub/./c.swf", base, "app:/dir/sub/c.swf"},
      {"b.swf?x=1&y=/z", base, "app:/dir/b.swf?x=1&y=/z"},
      {"my file.swf", base, "app:/dir/my%20file.swf"},
      {"../../../../x.swf", base, "app:/x.swf"},
      {"/../x.swf", base, "app:/x.swf"},
      {"%2e%2e/%2e%2e/x.swf", base, "app:/x.swf"},
      {"b.swf", std::string("APP:/dir/a.swf"), "app:/dir/b.swf"},
      {"b.swf", std::string("app-storage:/s/a.swf"), "app-storage:/s/b.swf"},
      {"c:b.swf", base, std::nullopt},
      {"b.swf:1", base, std::nullopt},
      {"b.swf", std::nullopt, std::nullopt},
      {"b.swf", std::string("http://h/a.swf"), std::nullopt},
      {"b%zz.swf", base, std::nullopt},
      {"b%C3.swf", base, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolveAppUrl(c.relative, c.base), c.resolved)
        << c.relative << " against " << c.base.value_or("-");
}

class AppUrlTranslation : public testing::Test {
 protected:
  // The container comes first, since the file manager and both record paths are derived from it.
  void SetUp() override {
    const std::string folder = player::test::makeTestFolder("runtime-app-urls");
    container = services::FileContainer::at(folder + "/home", folder + "/app");
    files = std::make_unique<services::ZVFileManager>(container);
    records.applicationDirectory = container.applicationDirectory;
    records.storageDirectory = container.applicationSupport() + "/TestApp/Local Store";
  }
  // The path of the file URL, by the file manager that made it.
  std::string pathOf(const std::optional<std::string>& url) {
    // "(none)" stands for three outcomes: no URL was produced, the file manager did not accept it,
    // or the path has no UTF-8 form.
    player::PlumoFileString path;
    if (!url || !files->pathOfFileUrl(url->c_str(), path) || !path.utf8()) return "(none)";
    return path.utf8();
  }
  services::FileContainer container;
  std::unique_ptr<services::ZVFileManager> files;
  ApplicationRecords records;
};

TEST_F(AppUrlTranslation, ApplicationUrlsStayInsideTheirFolders) {
  SecurityManagerCallout callout(records, files.get());
  const std::string app = records.applicationDirectory;
  // A copy, because the record itself is reset later in this test; the dereference relies on SetUp
  // having filled it.
  const std::string storage = *records.storageDirectory;
  // Escapes are decoded before dot segments are removed, so "/a/..%2F..%2F..%2Fx" becomes
  // "/a/../../../x" and ends as "/x" under the application folder. Query and fragment are dropped.
  // An empty host or "localhost" is accepted, any other host here is not, and an escaped NUL
  // refuses the URL.
  const struct {
    const char* url;
    std::string path;
  } cases[] = {
      {"app:/a/b.swf", app + "/a/b.swf"},
      {"APP:/a.swf", app + "/a.swf"},
      {"app:/", app},
      {"app:/../../etc/passwd", app + "/etc/passwd"},
      {"app:/%2E%2E/%2e%2e/x", app + "/x"},
      {"app:/a/..%2F..%2F..%2Fx", app + "/x"},
      {"app://localhost/x.swf", app + "/x.swf"},
      {"app:/my%20file.swf?q=1#f", app + "/my file.swf"},
      {"app-storage:/notes/f.txt", storage + "/notes/f.txt"},
      {"app-storage:/../../../x", storage + "/x"},
      {"app://host/x.swf", "(none)"},
      {"app:/a%00b", "(none)"},
      {"app:/a%zz", "(none)"},
      {"http://h/a.swf", "(none)"},
      {"file:///etc/passwd", "(none)"},
  };
  // Comparing paths instead of URL text keeps the expectations independent of how the file URL
  // escapes its characters.
  for (const auto& c : cases) EXPECT_EQ(pathOf(callout.appUrlToFileUrl(c.url)), c.path) << c.url;

  // mapUrl joins both steps: "b.swf" first resolves to "app:/dir/b.swf", which is then translated
  // to a file URL. A URL that already has the app scheme needs no base, so an empty one will do.
  EXPECT_EQ(pathOf(callout.mapUrl("b.swf", "app:/dir/a.swf")), app + "/dir/b.swf");
  EXPECT_EQ(pathOf(callout.mapUrl("app:/c.swf", "")), app + "/c.swf");
  EXPECT_EQ(callout.mapUrl("b.swf", "http://h/a.swf"), std::nullopt);
  EXPECT_EQ(callout.mapUrl("x:b.swf", "app:/dir/a.swf"), std::nullopt);

  // The callout was built before this reset and still notices it, so it has to read the caller's
  // records at each call, not a copy taken at construction. The records must therefore outlive it.
  records.storageDirectory.reset();
  EXPECT_EQ(callout.appUrlToFileUrl("app-storage:/f.txt"), std::nullopt) << "no storage base";
  // Without a file manager there is nothing to make the file URL, so even a well-formed
  // application URL gives no result.
  SecurityManagerCallout withoutFiles(records, nullptr);
  EXPECT_EQ(withoutFiles.appUrlToFileUrl("app:/a.swf"), std::nullopt);
}

TEST(ApplicationIdentityTest, TheStorageFolderByIdAndPublisher) {
  const std::optional<std::string> base = "/c/Library/Application Support";
  // With an empty publisher the folder is the bare id, with no trailing dot; otherwise the two are
  // joined by a dot.
  EXPECT_EQ(storageDirectoryPath(base, "TestApp", ""), "/c/Library/Application Support/TestApp/Local Store");
  EXPECT_EQ(storageDirectoryPath(base, "TestApp", kPublisher),
            "/c/Library/Application Support/TestApp." + kPublisher + "/Local Store");
  // A base that already ends in a slash does not get a second one.
  EXPECT_EQ(storageDirectoryPath(std::string("/c/s/"), "TestApp", ""), "/c/s/TestApp/Local Store");
  EXPECT_EQ(storageDirectoryPath(std::nullopt, "TestApp", ""), std::nullopt) << "no storage base";
  // The id becomes a folder name. Dots are allowed within an id, as in "dev.plumo-x.9", but "."
  // and ".." would name the base folder or its parent, so they are refused too.
  for (const char* id : {"..", ".", "../x", "a/b", "a_b", ""})
    EXPECT_EQ(storageDirectoryPath(base, id, ""), std::nullopt) << id;
  // A malformed publisher id fails the whole call; it is not treated as if it were absent.
  EXPECT_EQ(storageDirectoryPath(base, "TestApp", "../x"), std::nullopt);
  EXPECT_EQ(applicationIdUrl("TestApp"), "#appid/TestApp");
}

}  // namespace
}  // namespace runtime
