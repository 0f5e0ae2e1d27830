// The shared-object store and the core shared object on a temporary
// folder: the path table (refused names, cleaning, splitting, hashed
// folders, domain folders), the per-installation folder, flush and reload,
// the storage limit, disk usage and site deletion with the guarded folder,
// and the change tracking through owner links.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "classic/sharedobjects/tests/SharedObjectFixture.h"

namespace classic::test {
namespace {

// One row of the path table: the movie's address and the request on one side, the resulting path
// or a refusal on the other.
struct PathCase {
  const char* what;
  const char* url;
  MovieSandbox sandbox;
  // A std::string because one row has a NUL inside the name, where a C string would end.
  std::string name;
  const char* localPath;  // null: none
  const char* server;     // null: a local object
  bool secure;
  const char* relative;  // null: refused
};

std::string repeated(char c, size_t n) { return std::string(n, c); }

class SharedObjectPathTest : public SharedObjectTest {};

TEST_F(SharedObjectPathTest, RelativePathsFollowTheFolderLayout) {
  const std::string a58 = repeated('a', 57) + "b";  // with ".sol", 62 characters
  const std::string a27 = repeated('a', 27);        // with ".sol", 31 characters
  // The rows show these rules: a folder part of the name gets "#" in front; the extension is .sol
  // or .ssl for local objects and .sor or .ssr for remote ones, the second of each when secure; a
  // byte outside ASCII becomes its two hex digits with "#" between them, so C3 A9 gives C#3A#9. A
  // local path matches without regard to case and is kept as the request spells it, so "/GAMES"
  // matches "/games", while "/gam" ends inside a component and is refused.
  const PathCase cases[] = {
      {"plain", "http://example.com/games/m.swf?x=1", MovieSandbox::kRemote, "score", nullptr, nullptr, false,
       "example.com/games/m.swf/score.sol"},
      {"secure", "https://example.com/m.swf", MovieSandbox::kRemote, "score", nullptr, nullptr, true,
       "example.com/m.swf/score.ssl"},
      {"a slash inside gets #", "http://example.com/m.swf", MovieSandbox::kRemote, "a/b", nullptr, nullptr,
       false, "example.com/m.swf/#a/b.sol"},
      {"leading slashes and ./ go", "http://example.com/m.swf", MovieSandbox::kRemote, "/./x", nullptr,
       nullptr, false, "example.com/m.swf/x.sol"},
      {"space", "http://example.com/m.swf", MovieSandbox::kRemote, "a b", nullptr, nullptr, false, nullptr},
      {"question mark", "http://example.com/m.swf", MovieSandbox::kRemote, "a?b", nullptr, nullptr, false,
       nullptr},
      {"number sign", "http://example.com/m.swf", MovieSandbox::kRemote, "a#b", nullptr, nullptr, false,
       nullptr},
      {"two slashes", "http://example.com/m.swf", MovieSandbox::kRemote, "a//b", nullptr, nullptr, false,
       nullptr},
      {"climbing", "http://example.com/m.swf", MovieSandbox::kRemote, "a/../../b", nullptr, nullptr, false,
       nullptr},
      {"leading climb", "http://example.com/m.swf", MovieSandbox::kRemote, "../b", nullptr, nullptr, false,
       nullptr},
      {"a last .. component", "http://example.com/m.swf", MovieSandbox::kRemote, "a/..", nullptr, nullptr,
       false, "example.com/m.swf/#a/...sol"},
      {"backslash", "http://example.com/m.swf", MovieSandbox::kRemote, "a\\b", nullptr, nullptr, false,
       nullptr},
      {"NUL", "http://example.com/m.swf", MovieSandbox::kRemote, std::string("a\0b", 3), nullptr, nullptr,
       false, nullptr},
      {"overlong UTF-8 slash", "http://example.com/m.swf", MovieSandbox::kRemote, "a\xC0\xAF", nullptr,
       nullptr, false, nullptr},
      {"UTF-8 escaped", "http://example.com/m.swf", MovieSandbox::kRemote, "\xC3\xA9", nullptr, nullptr,
       false, "example.com/m.swf/C#3A#9.sol"},
      {"62 characters in three", "http://example.com/m.swf", MovieSandbox::kRemote, a58, nullptr, nullptr,
       false, nullptr},
      {"31 characters stay whole", "http://example.com/m.swf", MovieSandbox::kRemote, a27, nullptr, nullptr,
       false, nullptr},
      {"localhost", "http://localhost/m.swf", MovieSandbox::kRemote, "s", nullptr, nullptr, false,
       "#localhost/m.swf/s.sol"},
      {"local file", "file:///home/ann/m.swf", MovieSandbox::kLocal, "s", nullptr, nullptr, false,
       "localhost/ann/m.swf/s.sol"},
      {"local file with network", "file:///home/ann/m.swf", MovieSandbox::kLocalWithNetwork, "s", nullptr,
       nullptr, false, "#localWithNet/ann/m.swf/s.sol"},
      {"file:// read as file:///", "file://home/ann/m.swf", MovieSandbox::kLocal, "s", nullptr, nullptr,
       false, "localhost/ann/m.swf/s.sol"},
      {"local path prefix", "http://example.com/games/m.swf", MovieSandbox::kRemote, "s", "/GAMES", nullptr,
       false, "example.com/GAMES/s.sol"},
      {"local path root", "http://example.com/games/m.swf", MovieSandbox::kRemote, "s", "/", nullptr, false,
       "example.com/s.sol"},
      {"local path not a prefix", "http://example.com/games/m.swf", MovieSandbox::kRemote, "s", "/gam",
       nullptr, false, nullptr},
      {"remote stored here", "http://example.com/m.swf", MovieSandbox::kRemote, "s", nullptr,
       "rtmp://media.example.com/app/room?token=1", false, "example.com/m.swf/app/room/s.sor"},
      {"remote secure", "http://example.com/m.swf", MovieSandbox::kRemote, "s", nullptr,
       "rtmps://media.example.com/app", true, "example.com/m.swf/app/s.ssr"},
      {"server of another scheme", "http://example.com/m.swf", MovieSandbox::kRemote, "s", nullptr,
       "http://media.example.com/app", false, nullptr},
      {"settings pages", "http://settings.plumo.local/plumoplayer/x.swf", MovieSandbox::kRemote, "s", nullptr,
       nullptr, false, nullptr},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    SharedObjectRequest request;
    request.name = c.name;
    // Set only where the row has a value, so a null row leaves the optional field unset and not
    // empty.
    if (c.localPath) request.localPath = c.localPath;
    if (c.server) request.serverUri = c.server;
    request.secure = c.secure;
    const auto path = buildSharedObjectPath(*files, store->folders(), origin(c.url, c.sandbox), request);
    // The expected text of this row and the next special one is computed, so their table entry is
    // null. They are handled before the check that reads null as a refusal.
    if (std::string_view(c.what) == "62 characters in three") {
      ASSERT_TRUE(path);
      // The split runs from the end: 26 letters a, the b and ".sol" fill 31 characters; the 30
      // before them fill 31 with their "#"; the one letter left becomes "a#". Together 31 + 30 + 1
      // = 62.
      EXPECT_EQ(path->relativePath,
                "example.com/m.swf/a#/" + repeated('a', 30) + "#/" + repeated('a', 26) + "b.sol");
      continue;
    }
    if (std::string_view(c.what) == "31 characters stay whole") {
      ASSERT_TRUE(path);
      // 27 letters and ".sol" make exactly 31, which still fits one component, so no "#" appears.
      EXPECT_EQ(path->relativePath, "example.com/m.swf/" + a27 + ".sol");
      continue;
    }
    if (!c.relative) {
      // The streamed text is evaluated only when the expectation fails, that is, when there is a
      // path to read.
      EXPECT_FALSE(path) << path->relativePath;
      continue;
    }
    ASSERT_TRUE(path);
    EXPECT_EQ(path->relativePath, c.relative);
    // The same relative path serves two places: below the installation folder for the current
    // file, and directly below the root for the older location.
    EXPECT_EQ(path->filePath, store->folders().installation + "/" + c.relative);
    EXPECT_EQ(path->oldLocationPath, files->root + "/" + c.relative);
  }
}

// Text of a movie below version 6 is in the system code page: every byte
// is a character, whose escaped bytes name the file; the name rules hold
// as they do for UTF-8 text.
TEST_F(SharedObjectPathTest, CodePageNamesEscapeTheirOwnBytes) {
  // As code-page text the byte 8E becomes 8#E, and C0 AF, refused as UTF-8, is two ordinary
  // characters: C#0A#F. A server path is escaped in the same way as a name.
  const struct {
    const char* what;
    std::string name;
    const char* server;
    const char* relative;  // null: refused
  } cases[] = {
      {"Mac Roman e acute", "\x8E", nullptr, "example.com/m.swf/8#E.sol"},
      {"bytes no UTF-8 reads", "a\xC0\xAF", nullptr, "example.com/m.swf/aC#0A#F.sol"},
      {"a slash inside gets #", "\x8E/\x9A", nullptr, "example.com/m.swf/#8#E/9#A.sol"},
      {"a space still refused", "\x8E b", nullptr, nullptr},
      {"climbing still refused", "\x8E/../../b", nullptr, nullptr},
      {"backslash still refused", "\x8E\\b", nullptr, nullptr},
      {"a server path of code-page text", "s", "rtmp://media.example.com/\x8E",
       "example.com/m.swf/8#E/s.sor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SharedObjectRequest request;
    request.name = c.name;
    request.codePageText = true;
    if (c.server) request.serverUri = c.server;
    const auto path =
        buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
    if (!c.relative) {
      EXPECT_FALSE(path) << path->relativePath;
      continue;
    }
    ASSERT_TRUE(path);
    EXPECT_EQ(path->relativePath, c.relative);
    // The same request with the flag off is refused, because its bytes do not form valid UTF-8.
    // The flag alone makes the difference.
    request.codePageText = false;
    EXPECT_FALSE(buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request))
        << "not UTF-8";
  }
}

// Three requests from one movie with one name, differing only in local path or server. The
// identity begins with the domain and the name; what follows tells them apart: the movie's path,
// nothing for the root, or the server's application.
TEST_F(SharedObjectPathTest, IdentityPathsTellObjectsApart) {
  SharedObjectRequest request;
  request.name = "s";
  const auto a = buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
  request.localPath = "/";
  const auto b = buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
  // Cleared so that the third request differs from the first in its server alone.
  request.localPath.reset();
  request.serverUri = "rtmp://media.example.com/app";
  const auto c = buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->identityPath, "/example.com/s/m.swf");
  EXPECT_EQ(b->identityPath, "/example.com/s");
  EXPECT_EQ(c->identityPath, "/example.com/s/app");
  // The domain folder stops at the host name; the movie's path is not part of it.
  EXPECT_EQ(a->domainFolder, store->folders().installation + "/example.com");
}

TEST_F(SharedObjectPathTest, PathsPast255BytesLiveInAHashedFolderOfNumberedFiles) {
  // "example.com/m.swf/" is 18 bytes; names of 30-byte components joined by
  // "/" make the rest.
  const auto nameOfLength = [](size_t total) {
    std::string name;
    // Takes off the folder prefix and the extension; the slashes added in the loop are counted
    // too. For 254 this leaves 232 bytes: a component of 30, six times a slash and 30, then a
    // slash and 15.
    size_t left = total - 18 - 4;  // ".sol"
    while (left > 0) {
      if (!name.empty()) {
        name += '/';
        --left;
      }
      const size_t n = std::min<size_t>(left, 30);
      name += std::string(n, 'n');
      left -= n;
    }
    return name;
  };
  // One length on each side of the limit: 255 bytes still give a plain path, 256 go to the hashed
  // folder.
  for (size_t total : {255u, 256u}) {
    SCOPED_TRACE(total);
    SharedObjectRequest request;
    request.name = nameOfLength(total - 1);  // the cleaning adds "#"
    const auto path =
        buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->relativePath.size(), total);
    const std::string hashedFolder = path->domainFolder + "/" + hashedFolderName(path->relativePath);
    if (total == 255) {
      // An empty longName marks a path that is used as it stands.
      EXPECT_TRUE(path->longName.empty());
      EXPECT_EQ(path->filePath, store->folders().installation + "/" + path->relativePath);
      continue;
    }
    EXPECT_EQ(path->longName, path->relativePath);
    // Nothing is stored there yet, so the first number is offered.
    EXPECT_EQ(path->filePath, hashedFolder + "/00000001.sol");
    // A stored file is found by its long name; a new one takes the next number.
    SharedObject* so = make("x", *path, kStoredOnDevice | kLocalOnly);
    so->setName(request.name);
    set(data(so), "v", number(1));
    // Writes the numbered file, which the lookup further down must then find.
    ASSERT_TRUE(so->flush(0, false));
    // Another first letter gives a different long path of the same length; the letter is put back
    // before the final lookup.
    request.name[0] = 'm';
    const auto other =
        buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
    ASSERT_TRUE(other);
    // Two "#" and two hashes of eight hex digits each: 2 + 8 + 8 = 18, whatever the length of the
    // path.
    EXPECT_EQ(hashedFolderName(other->relativePath).size(), 18u);
    request.name[0] = 'n';
    const auto again =
        buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
    ASSERT_TRUE(again);
    // The file name is just a number and says nothing about the object, so the match has to come
    // from the long path kept for it.
    EXPECT_EQ(again->existingFile, hashedFolder + "/00000001.sol");
  }
}

TEST_F(SharedObjectPathTest, TheHashesRotateByFiveAndSixOverLowerCaseBytes) {
  // h1 = 'a' + rotl(0, 5) = 0x61, then 'b' + rotl(0x61, 5) = 0xC82; h2 the same with 6 (0x18A2).
  EXPECT_EQ(hashedFolderName("aB"), "##00000C82000018A2");
}

TEST_F(SharedObjectPathTest, EachInstallationGetsItsFolderAndASecondStartReusesIt) {
  const SharedObjectFolders first = store->folders();
  EXPECT_EQ(first.root, files->root);
  EXPECT_EQ(first.installation, files->root + "/#SharedObjects/ABCDEFGH");
  EXPECT_TRUE(fs::is_directory(first.installation));

  // Another start with other random bytes finds the folder made before.
  soHost.random[0] = 31;
  // Opens on the same root. Had it made a new folder, the changed first byte 31 would start the
  // name with 9 and not with A.
  SharedObjectStore second(soHost, nullptr);
  EXPECT_EQ(second.folders().installation, first.installation);

  // Another installation (another root) gets a folder of its own letters.
  TempFolderFiles otherFiles;
  // Each byte picks one character on its own: 31, 30 and 29 give 9, 8 and 7, and 8 to 12 give J to
  // N.
  const uint8_t random[8] = {31, 30, 29, 8, 9, 10, 11, 12};
  EXPECT_EQ(findSharedObjectFolders(otherFiles, random).installation,
            otherFiles.root + "/#SharedObjects/987JKLMN");
}

class SharedObjectDiskTest : public SharedObjectTest {};

TEST_F(SharedObjectDiskTest, FlushWritesAndAReloadRestoresTheData) {
  SharedObject* so = local("game");
  ASSERT_NE(so, nullptr);
  set(data(so), "score", number(7));
  // The first argument is extra room to ask for, none here; the second, when true, writes in spite
  // of the storage limit.
  EXPECT_TRUE(so->flush(0, false));
  const std::string file = store->folders().installation + "/example.com/games/m.swf/game.sol";
  EXPECT_EQ(files->tree(),
            std::vector<std::string>{"#SharedObjects/ABCDEFGH/example.com/games/m.swf/game.sol"});
  EXPECT_EQ(so->currentFile(), file);
  // Deleted before the name is opened again, so that the score below has to come from the file.
  delete so;

  SharedObject* again = local("game");
  EXPECT_EQ(get(data(again), "score").numberValue(), 7);
  // Clean: a flush touches no file.
  const int writes = files->writes;
  EXPECT_TRUE(again->flush(0, false));
  // An unchanged count proves that nothing was written, which the result true alone would not
  // show.
  EXPECT_EQ(files->writes, writes);
  // A change found by the image comparison is written.
  set(data(again), "score", number(8));
  EXPECT_TRUE(again->flush(0, false));
  EXPECT_EQ(files->writes, writes + 1);
  // No data, no file.
  again->clearData();
  // With the data cleared there is nothing to store: the flush removes the file and still reports
  // success.
  EXPECT_TRUE(again->flush(0, false));
  EXPECT_TRUE(files->tree().empty());
}

TEST_F(SharedObjectDiskTest, AFileOfTheOlderLocationMovesToTheCurrentOne) {
  SharedObject* so = local("game");
  set(data(so), "v", number(3));
  ASSERT_TRUE(so->flush(0, false));
  delete so;
  const std::string relative = "example.com/games/m.swf/game.sol";
  ASSERT_EQ(files->tree(), std::vector<std::string>{"#SharedObjects/ABCDEFGH/" + relative});
  // Rebuilds the older layout by hand, with the file directly below the root and outside the
  // installation folder. The rename needs its target folder to exist.
  fs::create_directories(fs::path(files->root + "/" + relative).parent_path());
  fs::rename(store->folders().installation + "/" + relative, files->root + "/" + relative);
  SharedObject* moved = local("game");
  EXPECT_EQ(get(data(moved), "v").numberValue(), 3);
  // A single file in the tree shows that opening the object moved it and did not copy it.
  EXPECT_EQ(files->tree(), std::vector<std::string>{"#SharedObjects/ABCDEFGH/" + relative});
}

// A stored file the object cannot read is outside input: the object starts
// empty, and closing it untouched leaves the file as it was.
TEST_F(SharedObjectDiskTest, AFileThatDoesNotLoadIsLeftAsItWas) {
  SharedObject* so = local("game");
  set(data(so), "score", number(7));
  ASSERT_TRUE(so->flush(0, false));
  delete so;
  const std::string file = store->folders().installation + "/example.com/games/m.swf/game.sol";
  const auto readBytes = [&] {
    // Binary mode, so no line-end translation can disturb the comparison of bytes.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string valid = readBytes();
  // Guards the write to index 11 and the cut at 20 below from a file shorter than expected.
  ASSERT_GT(valid.size(), 12u);
  std::string newerVersion = valid;
  // Differs from the valid file in this one byte, so only that byte can cause the refusal.
  newerVersion[11] = 5;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a version not known", newerVersion},
      {"a record longer than the file", valid.substr(0, 20)},
      {"not a shared-object file", "garbage that is no record at all"},
  };
  for (const auto& c : cases) {
    // Truncates, so nothing of the previous case stays behind. The temporary stream closes at the
    // end of the statement, and the bytes are on disk before the object opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    SharedObject* refused = local("game");
    ASSERT_NE(refused, nullptr) << c.what;
    EXPECT_EQ(get(data(refused), "score").kind(), kAtomUndefined) << c.what;
    // Nothing was changed, so the flush succeeds without writing. The delete that follows must not
    // write either, or the empty data would replace the file.
    EXPECT_TRUE(refused->flush(0, false)) << c.what;
    delete refused;
    EXPECT_EQ(readBytes(), c.bytes) << c.what;
  }
}

TEST_F(SharedObjectDiskTest, TheStorageLimitCountsTheDomainFolder) {
  // Room for two small files at 1024 each; the third object then has 3000 - 2048 = 952 bytes left
  // and needs about 1000.
  soHost.limit = 3000;
  SharedObject* a = local("a");
  set(data(a), "v", string(repeated('x', 500).c_str()));
  EXPECT_TRUE(a->flush(0, false));  // 1024 counted
  SharedObject* b = local("b");
  set(data(b), "v", number(1));
  EXPECT_TRUE(b->flush(0, false));  // 2048
  SharedObject* c = local("c");
  set(data(c), "v", string(repeated('y', 1000).c_str()));
  EXPECT_FALSE(c->flush(0, false));  // 2048 + its own ~1000 bytes
  // A refused flush leaves the object marked, so a later one can still write it.
  EXPECT_TRUE(c->needsSave());
  EXPECT_TRUE(c->flush(0, true));  // forced: unlimited
  // A clean object asked for room: true while the limit is above it.
  EXPECT_TRUE(a->flush(2999, false));
  // The room asked for must stay below the limit: 2999 passes against 3000, and 3000 itself does
  // not.
  EXPECT_FALSE(a->flush(3000, false));
  soHost.limit = SharedObjectHost::kNothingStored;
  set(data(b), "w", number(2));
  // With this limit even a small change to an object that already has a file is refused.
  EXPECT_FALSE(b->flush(0, false));
}

TEST_F(SharedObjectDiskTest, DiskUsageCountsSmallFilesAsOneKilobyteAndDeleteAllKeepsTheGuardedFolder) {
  const std::string installation = store->folders().installation;
  files->writeBytes(installation + "/example.com/m.swf/a.sol", 100);
  files->writeBytes(installation + "/example.com/other/b.sol", 2000);
  files->writeBytes(installation + "/elsewhere.org/c.sol", 10);
  // The 100-byte file counts as 1024 and the larger one with its own size; the file under the
  // other domain is left out.
  EXPECT_EQ(store->getDiskUsage(origin("http://example.com/x.swf")), 1024 + 2000);

  files->writeBytes(installation + "/#localhost/m.swf/l.sol", 1);
  files->writeBytes(installation + "/localhost/m.swf/l.sol", 1);
  files->writeBytes(installation + "/#localWithNet/m.swf/l.sol", 1);
  // Each of the three one-byte files would count 1024, so 2048 means that a local movie's usage
  // takes in two of the three folders and not all of them.
  EXPECT_EQ(store->getDiskUsage(origin("file:///home/m.swf", MovieSandbox::kLocal)), 2048);

  const std::string guarded = installation + "/settings.plumo.local/plumoplayer/settings/s.sol";
  files->writeBytes(guarded, 5000);
  files->writeBytes(installation + "/settings.plumo.local/other.sol", 5);
  // Only other.sol is counted; the 5000 bytes in the guarded folder do not appear.
  EXPECT_EQ(store->getDiskUsage(origin("http://settings.plumo.local/x.swf")), 1024);

  SharedObject* live = local("live");
  EXPECT_FALSE(live->needsSave());
  store->deleteAll(origin("http://example.com/x.swf"));
  store->deleteAll(origin("http://settings.plumo.local/x.swf"));
  // Deleting the site's files marks its live object as unsaved, although the object had nothing to
  // save before.
  EXPECT_TRUE(live->needsSave());
  // Both files of example.com and the unguarded settings file are gone. Other domains, the local
  // folders and the guarded file are untouched.
  EXPECT_EQ(files->tree(), (std::vector<std::string>{
                               "#SharedObjects/ABCDEFGH/#localWithNet/m.swf/l.sol",
                               "#SharedObjects/ABCDEFGH/#localhost/m.swf/l.sol",
                               "#SharedObjects/ABCDEFGH/elsewhere.org/c.sol",
                               "#SharedObjects/ABCDEFGH/localhost/m.swf/l.sol",
                               "#SharedObjects/ABCDEFGH/settings.plumo.local/plumoplayer/settings/s.sol",
                           }));
}

TEST_F(SharedObjectDiskTest, TheStoreFindsLiveObjectsByIdentity) {
  SharedObject* a = local("game");
  // The domain is matched without regard to case.
  EXPECT_EQ(store->find("/EXAMPLE.com/game/games/m.swf", nullptr, false, false), a);
  // The last flag has to agree as well, even when the path is the same.
  EXPECT_EQ(store->find("/example.com/game/games/m.swf", nullptr, false, true), nullptr);
  const std::string uri = "rtmp://h/app";
  // Asking with a server address does not find a local object that has the same identity path.
  EXPECT_EQ(store->find("/example.com/game/games/m.swf", &uri, false, false), nullptr);
  EXPECT_EQ(store->find("", nullptr, false, false), nullptr);
  // A second live object with the same identity is allowed beside the first; the lookup then
  // returns this newer one.
  SharedObject* b = local("game");
  EXPECT_EQ(store->find("/example.com/game/games/m.swf", nullptr, false, false), b);  // newest first
  EXPECT_GT(b->serial(), a->serial());
  store->closeAll();
  // closeAll empties the whole list, both objects of the shared identity included.
  EXPECT_EQ(store->head(), nullptr);
}

// Adds a remote object without a connection and a count of owner links, the back references that
// carry a change from a nested object up to the data that holds it.
class SharedObjectTrackingTest : public SharedObjectTest {
 protected:
  // A remote object that is also stored here (flags 3).
  SharedObject* remote(const char* soName) {
    SharedObjectRequest request;
    request.name = soName;
    request.serverUri = "rtmp://media.example.com/app";
    const auto path =
        buildSharedObjectPath(*files, store->folders(), origin("http://example.com/m.swf"), request);
    return make(soName, *path, kStoredOnDevice | kPersistentOnServer);
  }
  // Counts one link for each place that holds the object. An object that was never linked has no
  // list and counts as 0.
  int32_t links(ScriptObject* o) {
    int32_t n = 0;
    if (o->hasSharedObjects())
      for (ScriptSharedObjectNode* link = *o->sharedObjectList(); link; link = link->next) ++n;
    return n;
  }
};

TEST_F(SharedObjectTrackingTest, AChangeDeepInsideMarksTheTopPropertyAndTheObject) {
  SharedObject* so = remote("r");
  ScriptObject* a = object();
  ScriptObject* b = object();
  set(a, "b", value(b));
  set(data(so), "a", value(a));
  // One call on "a" links the nested b too, because the walk goes down through what "a" already
  // holds; that is why b is stored in it first.
  SharedObject::attachOwners(*store, data(so), a);
  EXPECT_EQ(links(a), 1);
  EXPECT_EQ(links(b), 1);
  // Clears the unsaved state, so that the marks checked below can come only from the change in b.
  so->flush(0, false);
  EXPECT_FALSE(so->needsSave());
  // The mark climbs from b to "a" and on to the data, where the top property takes the changed
  // state; x itself need not exist in b.
  SharedObject::markDirty(b, name("x"));
  EXPECT_EQ(syncOf(data(so), "a"), kSyncChangedLocally);
  EXPECT_TRUE(so->needsSave());
  EXPECT_TRUE(so->unsentChanges());
}

TEST_F(SharedObjectTrackingTest, TwoHoldersGiveTwoLinksAndAReloadRebuildsThem) {
  SharedObject* so = local("two");
  ScriptObject* shared = object();
  set(data(so), "p", value(shared));
  SharedObject::attachOwners(*store, data(so), shared);
  set(data(so), "q", value(shared));
  // Attached once for each property that holds the object, which is why it ends with two links.
  SharedObject::attachOwners(*store, data(so), shared);
  EXPECT_EQ(links(shared), 2);
  EXPECT_TRUE(SharedObject::deleteTrackedProperty(*store, data(so), name("p")));
  // Deleting "p" takes away just the link made for it; "q" still holds the object.
  EXPECT_EQ(links(shared), 1);
  EXPECT_EQ(get(data(so), "p").kind(), kAtomUndefined);  // local only: gone at once
  EXPECT_EQ(data(so)->findVariable(name("p")), nullptr);
  set(data(so), "p", value(shared));
  SharedObject::attachOwners(*store, data(so), shared);
  set(shared, "n", number(1));
  ASSERT_TRUE(so->flush(0, false));
  delete so;

  SharedObject* loaded = local("two");
  ScriptObject* back = objectOfAtom(get(data(loaded), "p"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(objectOfAtom(get(data(loaded), "q")), back);  // one object, by reference
  // Loading attaches the owners again by itself, one link for each property that refers to the
  // object.
  EXPECT_EQ(links(back), 2);
  loaded->flush(0, false);
  // Marks through the object alone, for a change that is not tied to one of its properties.
  SharedObject::markOwnersDirty(back);
  EXPECT_TRUE(loaded->needsSave());
  EXPECT_FALSE(loaded->unsentChanges());  // local only
}

TEST_F(SharedObjectTrackingTest, ACycleIsWalkedOnce) {
  SharedObject* so = remote("cycle");
  ScriptObject* a = object();
  set(a, "self", value(a));
  set(data(so), "a", value(a));
  // The walk meets "a" again through its own property. It adds the link for that place and must
  // not go down a second time, or it would not end.
  SharedObject::attachOwners(*store, data(so), a);
  EXPECT_EQ(links(a), 2);  // data.a and a.self
  // On the way up "a" is among its own owners; the climb has to stop at the repeat and still reach
  // the data.
  SharedObject::markDirty(a, name("self"));
  EXPECT_EQ(syncOf(data(so), "a"), kSyncChangedLocally);
  SharedObject::detachOwners(*store, data(so), a);
  // Only the link to the data is taken off; the one from a.self stays because "a" still holds
  // itself.
  EXPECT_EQ(links(a), 1);
}

TEST_F(SharedObjectTrackingTest, ADeleteOfARemoteObjectStaysHiddenUntilAcknowledged) {
  SharedObject* so = remote("del");
  set(data(so), "gone", number(1));
  EXPECT_TRUE(SharedObject::deleteTrackedProperty(*store, data(so), name("gone")));
  // The record outlives the delete because it carries the changed state from which the removal is
  // later sent. With an undefined value and no enumeration, a script no longer sees the property.
  ScriptProperty* record = data(so)->findVariable(name("gone"));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->value.kind(), kAtomUndefined);
  EXPECT_TRUE(record->flags() & kDontEnumerate);
  EXPECT_EQ(record->statusBits(), kSyncChangedLocally);
  // Recorded already: a second delete is not handled.
  EXPECT_FALSE(SharedObject::deleteTrackedProperty(*store, data(so), name("gone")));
  // A name that was never there is not handled either, and leaves no record behind.
  EXPECT_FALSE(SharedObject::deleteTrackedProperty(*store, data(so), name("never")));
}

TEST_F(SharedObjectTrackingTest, ALostConnectionTurnsInFlightChangesBack) {
  SharedObject* so = remote("lost");
  set(data(so), "v", number(1));
  // Put into the sent state by hand, since this object has no connection to send it.
  data(so)->findVariable(name("v"))->setStatusBits(kSyncSentUnacknowledged, data(so)->m_records);
  so->onConnectionLost();
  EXPECT_EQ(syncOf(data(so), "v"), kSyncChangedLocally);
  EXPECT_TRUE(so->unsentChanges());
}

TEST_F(SharedObjectTrackingTest, ThePlayersSeamsReachTheStore) {
  // From here on the calls made through names reach this store.
  names->attachSharedData(store.get());
  SharedObject* so = remote("seams");
  ScriptObject* list = objects->newArrayObject();
  set(data(so), "list", value(list));
  SharedObject::attachOwners(*store, data(so), list);
  list->pushValue(number(1), 0);
  list->pushValue(number(2), 0);
  so->flush(0, false);
  // A shift deletes through the shared-object code, and an in-place change
  // marks the holder.
  list->shiftElements(-1);
  // The shift names no property of the data, so the mark goes through the list's owner links to
  // the property "list".
  store->markOwnersDirty(list);
  EXPECT_EQ(syncOf(data(so), "list"), kSyncChangedLocally);
  set(data(so), "gone", number(1));
  EXPECT_TRUE(SharedObject::deleteTrackedProperty(*store, data(so), name("gone")));
  EXPECT_NE(data(so)->findVariable(name("gone")), nullptr);  // a remote object keeps it hidden
  // Saves through names and not through the object: its unsaved state is gone afterwards, and one
  // file exists.
  names->flushSharedObjects();
  EXPECT_FALSE(so->needsSave());
  EXPECT_EQ(files->tree().size(), 1u);
  names->deleteSharedObjects();
  EXPECT_EQ(store->head(), nullptr);
  // Detached before the fixture destroys the store, so that names does not keep a pointer to it.
  names->attachSharedData(nullptr);
}

// A push that stores an object into an array of the data: the element
// gets its owner link, so a change inside it later reaches "list".
TEST_F(SharedObjectTrackingTest, AnElementStoredInPlaceIsLinkedAndMarksItsHolders) {
  SharedObject* so = remote("pushed");
  ScriptObject* list = objects->newArrayObject();
  set(data(so), "list", value(list));
  SharedObject::attachOwners(*store, data(so), list);
  ScriptObject* item = object();
  list->pushValue(value(item), 0);
  // The element's index serves as its property name. The call links the stored object and marks
  // whoever holds the list, so no separate attachOwners is needed.
  store->elementStored(list, name("0"));
  EXPECT_EQ(links(item), 1);
  EXPECT_EQ(syncOf(data(so), "list"), kSyncChangedLocally);
  EXPECT_TRUE(so->unsentChanges());
  // Settled by hand, so the next changed state must come from the item two levels down.
  data(so)->findVariable(name("list"))->setStatusBits(0, data(so)->m_records);
  SharedObject::markDirty(item, name("x"));
  EXPECT_EQ(syncOf(data(so), "list"), kSyncChangedLocally);
  // A number stored in place links nothing; the holder is still marked.
  data(so)->findVariable(name("list"))->setStatusBits(0, data(so)->m_records);
  list->pushValue(number(3), 0);
  store->elementStored(list, name("1"));
  EXPECT_EQ(syncOf(data(so), "list"), kSyncChangedLocally);
  store->elementStored(list, name("9"));  // no such element: nothing
}

TEST_F(SharedObjectTrackingTest, LinksToADeadOwnerAreDropped) {
  // The case counts on the reap below freeing the data: a stress reap's
  // stack scan earlier in the case may pin the data, and a pinned object
  // outlasts the next reap.
  gc->setStressInterval(0);
  SharedObject* so = remote("dies");
  // Kept in a local so that its last count can be given up below.
  ScriptObject* script = so->scriptObject();
  ScriptObject* kept = object();
  set(data(so), "kept", value(kept));
  SharedObject::attachOwners(*store, data(so), kept);
  EXPECT_EQ(links(kept), 1);
  // The script object goes (its data with it): the shared object leaves
  // the store, and the object it held keeps no link to the dead data.
  gc::rcDecrement(script);
  // Giving up the count does not delete by itself here; this pass frees the script object and with
  // it the data.
  gc->zct().reap(false);
  EXPECT_EQ(store->head(), nullptr);
  EXPECT_EQ(links(kept), 0);
  SharedObject::markOwnersDirty(kept);  // reaches nothing dead
}

// When a script peer goes first the object leaves the store but stays its
// script object's data, deleted when that object is: at the player's end
// that is after the store went, and the release must not reach it.
TEST_F(SharedObjectTrackingTest, AnObjectItsPeerLeftIsReleasedAfterTheStoreWent) {
  SharedObject* kept = local("kept");
  SharedObject* left = local("left");
  ScriptObject* script = left->scriptObject();
  // Takes the object out of the store's list without deleting it: "kept" is then the head and has
  // no successor.
  left->abandon();
  EXPECT_EQ(store->head(), kept);
  EXPECT_EQ(kept->next(), nullptr);
  // The service's pointer goes first, so nothing can reach the store through it once it is
  // destroyed.
  service.soStore = nullptr;
  store.reset();
  // The object is deleted only now, with no store left. The test has no expectation after this; it
  // passes if the release touches nothing that is gone.
  gc::rcDecrement(script);
  gc->zct().reap(false);
}

TEST_F(SharedObjectTrackingTest, StatusInfoHasOnlyTheFieldsGiven) {
  SharedObject* so = local("status");
  static ScriptObject* event = nullptr;
  static bool dispatching = false;
  set(so->scriptObject(), "onStatus", value(native([](ScriptObject*, void* record) {
        auto* info = static_cast<NativeCallInfo*>(record);
        event = handlerKept->keep(objectOfAtom(info->args[0]));
        // Keeps the info object alive past sendStatus so that its fields can be read; the count is
        // returned at the end of the test.
        gc::rcIncrement(event);
        dispatching = true;
      })));
  so->sendStatus("SharedObject.Flush.Success", "status");
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(dispatching);
  EXPECT_EQ(text(get(event, "code")), "SharedObject.Flush.Success");
  EXPECT_EQ(text(get(event, "level")), "status");
  // No description was passed, so the field is absent altogether and not present with an undefined
  // value.
  EXPECT_EQ(event->findVariable(name("description")), nullptr);
  // The dispatch state ends with the call and does not outlast the handler.
  EXPECT_FALSE(so->inDispatch());
  gc::rcDecrement(event);
  event = nullptr;
}

}  // namespace
}  // namespace classic::test
