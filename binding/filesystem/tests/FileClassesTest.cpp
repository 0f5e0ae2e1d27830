// The File natives on a player core over one fixture tree in a temporary
// container (two files, a folder with a file, a hidden file, an empty
// folder and a link that points outside the tree): the path and URL table
// against python3's urllib.parse, queries without a path, the platform's
// fixed answers, the synchronous and asynchronous forms of each change
// giving the same ids and leaving the tree as it was on failure, the
// listings, the link a recursive delete removes, a storage File through the
// outward link, pending work (a second call, cancel, two Files in queue
// order), a fake security callout refusing each capability in turn, and the
// browses. The asynchronous work runs on the globals' shared worker with a
// file manager of its own, so the thread-sanitizer pass runs these too.
#include "base/tests/BodyRef.h"
#include "binding/filesystem/FileClasses.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library/player/playerAbc/desktop/File.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/filesystem/FileBackgroundWork.h"
#include "binding/net/BrowseInfo.h"
#include "binding/net/FileReference.h"
#include "binding/net/PlatformFileReference.h"
#include "binding/net/tests/QueuedChooser.h"
#include "player/runtime/ZVGlobals.h"
#include "services/files/tests/TestContainer.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora {
namespace {

namespace p = abc::player;
namespace fs = std::filesystem;
using test::RunningCode;

// Grants every capability but those a test refuses, and records each one
// asked; the runtime's records are the test's.
struct FileOperations : test::ArgumentTexts {
  // The capability is noted before it is refused, so the last entry of "asked" is the one that
  // stopped a call. Refusing is left to the base implementation, which raises the SecurityError;
  // returning normally grants.
  void checkPermission(PlayerAvmCore& core, PlayerToplevel* toplevel, const char* capability) override {
    asked.push_back(capability);
    if (refused.count(capability)) PlayerCoreOperations::checkPermission(core, toplevel, capability);
  }
  // The publisher id is fixed as absent, which is why publisherId() is expected to be null. The
  // directory is handed out as it stands at the time of the call.
  std::optional<std::string> runtimeRecord(PlayerAvmCore&, RuntimeRecord which) override {
    switch (which) {
      case RuntimeRecord::kApplicationId:
        return std::string("org.plumo.tidewell");
      case RuntimeRecord::kPublisherId:
        return std::nullopt;
      case RuntimeRecord::kApplicationDirectory:
        return applicationDirectory;
      case RuntimeRecord::kApplicationDescriptor:
        return std::nullopt;
    }
    return std::nullopt;
  }
  // Grows over the whole life of a test, so a test that reads it clears it first.
  std::vector<std::string> asked;
  // Empty by default, so everything is granted until a test puts a capability in.
  std::set<std::string> refused;
  std::string applicationDirectory;
};

// The container's manager with every call of the File natives counted.
class CountedFiles final : public CoreFileManager {
 public:
  // Keeps a reference, so the wrapped manager has to outlive this object. FileHost ensures that by
  // declaring its container first.
  explicit CountedFiles(CoreFileManager& files) : m_files(files) {}
  using Path = player::PlumoFileString;
// Writes one override that adds to the count and passes the call on. Parameters and arguments come
// as parenthesised lists, so that their commas don't split them into further macro arguments.
#define PLUMO_COUNTED(call, params, args) \
  bool call params override {             \
    ++calls;                              \
    return m_files.call args;             \
  }
  PLUMO_COUNTED(fileExists, (Path & a), (a))
  PLUMO_COUNTED(isFolder, (Path & a), (a))
  PLUMO_COUNTED(isHidden, (Path & a), (a))
  PLUMO_COUNTED(isSymbolicLink, (Path & a), (a))
  PLUMO_COUNTED(isPackage, (Path & a), (a))
  PLUMO_COUNTED(volumeFreeSpace, (Path & a, double& b), (a, b))
  PLUMO_COUNTED(canonicalize, (Path & a), (a))
  PLUMO_COUNTED(createFolders, (Path & a), (a))
  PLUMO_COUNTED(deleteFile, (Path & a), (a))
  PLUMO_COUNTED(removeFolder, (Path & a), (a))
  PLUMO_COUNTED(deleteDirectoryTree, (Path & a), (a))
  PLUMO_COUNTED(deleteTree, (Path & a), (a))
  PLUMO_COUNTED(copyFile, (Path & a, Path& b, bool c), (a, b, c))
  PLUMO_COUNTED(moveFile, (Path & a, Path& b, bool c), (a, b, c))
  PLUMO_COUNTED(containedPath, (Path & a, std::string_view b, Path& c), (a, b, c))
  PLUMO_COUNTED(fileUrlOfPath, (Path & a, std::string& b), (a, b))
  PLUMO_COUNTED(pathOfFileUrl, (const char* a, Path& b), (a, b))
  PLUMO_COUNTED(userHomeFolder, (Path & a), (a))
  PLUMO_COUNTED(documentsFolder, (Path & a), (a))
  PLUMO_COUNTED(desktopFolder, (Path & a), (a))
  PLUMO_COUNTED(applicationSupportFolder, (Path & a), (a))
  PLUMO_COUNTED(createTempFile, (Path & a), (a))
  PLUMO_COUNTED(createTempDirectory, (Path & a), (a))
  PLUMO_COUNTED(openWithDefaultApplication, (Path & a), (a))
  PLUMO_COUNTED(isBlackListed, (Path & a), (a))
#undef PLUMO_COUNTED
  player::IFileIterator* openListing(Path& path, player::FileEntry& first) override {
    // Opening a listing counts as one call, like the forwarders above, whatever its outcome.
    ++calls;
    return m_files.openListing(path, first);
  }
  // Stepping through a listing isn't counted. It needs a listing from openListing or
  // volumeListing, and those calls have been counted already; the same goes for closing one.
  bool nextEntry(player::IFileIterator* listing, player::FileEntry& entry) override {
    return m_files.nextEntry(listing, entry);
  }
  void closeListing(player::IFileIterator* listing) override { m_files.closeListing(listing); }
  player::IFileIterator* volumeListing(player::FileEntry& first) override {
    ++calls;
    return m_files.volumeListing(first);
  }
  // Not counted either, since it reads the outcome of an earlier call and doesn't touch a file.
  int32_t lastErrorCode() override { return m_files.lastErrorCode(); }
  // A plain integer is enough, because background work gets its file managers from the host's
  // other factory and never goes through this wrapper. Tests reset it before the call they
  // measure.
  int calls = 0;

 private:
  CoreFileManager& m_files;
};

// Gives the core the counting manager and the worker a factory for managers of its own over the
// same folder. The event callback turns each event into plain strings at once, so a test needn't
// keep script objects alive to look at them later.
struct FileHost final : FileReferenceHost {
  CoreFileManager* fileManager() override { return &counted; }
  platform::FileManagerFactory& workerFileManagers() override { return workerFiles; }
  void dispatchFileEvent(EventDispatcherObject&, const FileReferenceEvent& event) override {
    seen.push_back(event.type);
    auto* list = static_cast<ArrayObject*>(event.files);
    // Not all events carry files, hence the null check in the loop condition. The casts rely on
    // the list holding Files that have a path, as a multiple selection does.
    for (uint32_t i = 0; list && i < list->getLength(); ++i)
      selected.push_back(*static_cast<FileObject*>(atomPtr(list->getUintProperty(i)))->record()->path());
  }
  // Has to stay first: the initialisers of the two members below read the container.
  services::test::TestContainer container;
  CountedFiles counted{container.files};
  services::ZVFileManagerFactory workerFiles{services::FileContainer::at(container.root, container.root)};
  std::vector<std::string> seen;
  std::vector<std::string> selected;  // the paths of the Files a FileListEvent carried
};

// One event a File received: its type, its error id, its files' paths.
struct Heard {
  std::string type;
  // Stays 0 for events other than "ioError", which lets a test compare it directly with the 0 of a
  // successful case.
  int32_t errorId = 0;
  std::vector<std::string> files;
};

// What python3's urllib.parse gives for the expression of each argument a,
// one line each (one process for the whole list).
std::vector<std::string> python(const std::string& expression, const std::vector<std::string>& arguments) {
  // The expression is placed inside a single-quoted shell word, so it may use double quotes only.
  // The arguments are not escaped, so they must not contain a single quote.
  std::string command = "python3 -c 'import sys, urllib.parse as u; print(\"\\n\".join(" + expression +
                        " for a in sys.argv[1:]))'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty result can't match the expected list, so a failure to start the process ends in a
  // failed comparison.
  if (!pipe) return {};
  char buffer[256];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  pclose(pipe);
  std::vector<std::string> lines;
  size_t start = 0;
  // Cuts at each newline and drops text after the last one; print ends its output with a newline,
  // so the last argument's line is kept.
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(out.substr(start, end - start));
  return lines;
}

// Every entry below the folder with its kind and bytes (links by target).
std::string snapshot(const std::string& folder) {
  // A directory is walked in no fixed order. Keeping the lines sorted makes two snapshots of the
  // same tree equal as strings.
  std::set<std::string> lines;
  // By default this iterator doesn't follow links to folders, so the content of the outside folder
  // never enters the snapshot.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Cutting off the folder leaves names such as "/a.txt", so the text doesn't depend on where
    // the container is.
    const std::string name = entry.path().string().substr(folder.size());
    // The link test has to come first, because is_directory follows links and would report "/out"
    // as an ordinary folder. The small tree yields lines like "/a.txt = alpha" and "/sub/".
    if (entry.is_symlink()) lines.insert(name + " -> " + fs::read_symlink(entry.path()).string());
    else if (entry.is_directory()) lines.insert(name + "/");
    else lines.insert(name + " = " + services::test::TestContainer::read(entry.path().string()));
  }
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

class FileClassesTest : public test::EventTestWith<FileOperations> {
 protected:
  void SetUp() override {
    // The globals' managers (the shared worker's among them) are the
    // container's.
    platform.files = &host.workerFiles;
    test::EventTestWith<FileOperations>::SetUp();
    player->fileReferenceManagers = [this](CorePlayer& owner) -> player::FileReferenceService* {
      // The pointer is kept so that tests can drive the manager by hand. It stays null until the
      // player asks for its service, so a test that may not have reached that point checks for
      // null.
      manager = new PlatformFileReferenceManager(owner.parts(), host);
      return manager;
    };
    // The chooser is a member of this fixture and the player holds only a pointer to it, so
    // TearDown takes it out again before the base class tears down.
    player->fileDialogs().setFileChooser(&chooser);
    inCore([&] { application = security().application(); });
    // The two folders are neighbours in the container. The link in the tree thus leads to a place
    // that is outside the tree and still deleted with the container.
    tree = host.container.root + "/tree";
    outside = host.container.root + "/outside";
    makeTree();
  }
  void TearDown() override {
    player->fileDialogs().setFileChooser(nullptr);
    test::EventTestWith<FileOperations>::TearDown();
  }

  void makeTree() {
    // Both folders are removed first, so the function can be called again in the middle of a test
    // to undo what a change did. Removing the tree deletes the link itself and not what it points
    // to.
    fs::remove_all(tree);
    fs::remove_all(outside);
    fs::create_directories(tree + "/sub");
    fs::create_directories(tree + "/empty");
    fs::create_directories(outside);
    services::test::TestContainer::writeAt(tree + "/a.txt", "alpha");
    services::test::TestContainer::writeAt(tree + "/b.txt", "beta");
    services::test::TestContainer::writeAt(tree + "/sub/inner.txt", "inner");
    services::test::TestContainer::writeAt(tree + "/.hidden", "h");
    services::test::TestContainer::writeAt(outside + "/target.txt", "target");
    // ASSERT in a helper leaves the helper alone and not the test that called it; the failure is
    // still recorded.
    ASSERT_EQ(symlink(outside.c_str(), (tree + "/out").c_str()), 0);
  }

  // The body as code of the application; "" or the error it raised.
  std::string as(base::test::BodyRef body) {
    // As long as the scope object in the lambda lives, the application is the running code.
    // Expectations inside a body that raises are skipped from that point on, so callers compare
    // the result with "".
    std::string thrown;
    inCore([&] {
      RunningCode code(core, firstSite.movie(), application, domainEnv);
      thrown = error(body);
    });
    return thrown;
  }
  FileClass* fileClass() { return static_cast<FileClass*>(top->getClassById(p::cls::File)); }
  // A File the program named (flags 8), or one of a protected area.
  FileObject* file(const std::string& path, uint32_t flags = 8, uint32_t redline = 0) {
    // Builds a File without a path first and then gives it one with the flags and redline wanted,
    // which script code couldn't choose. An empty path leaves the File bare. It is pinned because
    // tests use it across several separate entries into the core.
    FileObject* made = nullptr;
    EXPECT_EQ(as([&] {
                made = pin(static_cast<FileObject*>(top->constructWithSignature(fileClass())));
                if (!path.empty()) made->initFromPath(path, flags, redline);
              }),
              "");
    return made;
  }
  // Records the File's "complete", "ioError" and "directoryListing" events.
  void listen(FileObject* target, std::vector<Heard>& heard) {
    // The listener keeps a reference to the caller's vector, which therefore has to stay in place
    // for as long as events can arrive. A vector of vectors must have its full size before the
    // first call, since growing would move its elements.
    ScriptObject* body = listener([&heard, this](EventObject* event) {
      Heard entry;
      entry.type = test::text(atomToString(core, top->getPublicProperty(event->asAtom(), "type")));
      if (entry.type == "ioError") {
        const Atom id = top->getPublicProperty(event->asAtom(), "errorID");
        // The number is taken only if the property is an integer. Otherwise errorId stays 0, which
        // no error case expects.
        if (atomIsInteger(id)) entry.errorId = atomIntValue(id);
      }
      // The "files" property is read for listings alone, and a null list leaves the recorded files
      // empty.
      const Atom files = entry.type == "directoryListing" ? top->getPublicProperty(event->asAtom(), "files")
                                                          : kNullObjectAtom;
      if (atomIsObject(files) && !atomIsNull(files)) {
        auto* list = static_cast<ArrayObject*>(atomPtr(files));
        for (uint32_t i = 0; i < list->getLength(); ++i) {
          auto* child = static_cast<FileObject*>(atomPtr(list->getUintProperty(i)));
          entry.files.push_back(*child->record()->path());
        }
      }
      heard.push_back(entry);
    });
    // One listener serves all three event types, so the vector shows their order and any surplus
    // event.
    EXPECT_EQ(as([&] {
                for (const char* type : {"complete", "ioError", "directoryListing"})
                  target->scriptAddEventListener(str(type), body, false, 0, false);
              }),
              "");
  }
  // Delivers the globals' messages until done() holds (ten seconds at most).
  bool serviceUntil(const std::function<bool()>& done) {
    // Uses the steady clock, so a change of the system time can't shorten or extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is checked before the time limit, so one that already holds returns at once
    // without delivering messages. On a timeout the result is false, and the caller's ASSERT ends
    // the test.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Messages are delivered as application code, since they run the script listeners. A handler
      // that raises fails this expectation and isn't lost in the loop.
      EXPECT_EQ(as([&] { globals.messageQueue()->processMessages(1000); }), "");
      // A short pause gives the worker thread time to run.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  // The id of an "IOError 3003: ..." text, 0 for "".
  static int32_t ioErrorId(const std::string& thrown) {
    // Another kind of error gives -1, which equals neither the 0 of success nor an error id. For
    // "IOError 3003: ..." the eight characters of "IOError " are skipped and stoi stops at the
    // colon, giving 3003.
    if (thrown.empty()) return 0;
    if (thrown.rfind("IOError ", 0) != 0) return -1;
    return std::stoi(thrown.substr(8));
  }

  FileHost host;
  test::QueuedChooser chooser;
  FileReferenceManager* manager = nullptr;
  player::SecurityContext* application = nullptr;
  std::string tree;
  std::string outside;
};

TEST_F(FileClassesTest, PathsAndFileUrlsAgreeWithPythonsQuoteAndUnquote) {
  // The last name contains a literal "%20". It has to survive the round trip as those three
  // characters, so its "%" must be escaped and decoding must happen exactly once.
  const std::vector<std::string> paths = {tree + "/with space.txt", tree + "/100%.txt",
                                          tree + "/caf\xc3\xa9 \xe6\x97\xa5.txt", tree + "/a%20b"};
  const std::vector<std::string> quoted = python("\"file://\" + u.quote(a)", paths);
  ASSERT_EQ(quoted.size(), paths.size());
  std::vector<std::string> made;
  for (size_t i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(as([&] {
                String* url = fileClass()->urlFromPath(core->newStringFromUtf8Z(paths[i].c_str()));
                made.push_back(test::text(url));
                // The two encoders may escape different characters, so the URLs aren't compared as
                // text. Instead the class must read its own URL and Python's, and after the loop
                // Python must read the class's URLs.
                EXPECT_EQ(test::text(fileClass()->pathFromUrl(url)), paths[i]);
                String* fromPython = core->newStringFromUtf8Z(quoted[i].c_str());
                EXPECT_EQ(test::text(fileClass()->pathFromUrl(fromPython)), paths[i]) << quoted[i];
              }),
              "")
        << paths[i];
    ASSERT_EQ(made[i].rfind("file://", 0), 0u) << made[i];
  }
  EXPECT_EQ(python("u.unquote(u.urlsplit(a).path)", made), paths);

  // Spaces without escapes, and both application schemes.
  const std::vector<std::string> urls = {"file:///tmp/a b/c d.txt", "app:/images/a%20b.png",
                                         "app-storage:/prefs/100%25.xml", "APP-STORAGE:/caf%C3%A9"};
  const std::vector<std::string> expected = {"/tmp/a b/c d.txt", "/images/a b.png", "/prefs/100%.xml",
                                             "/caf\xc3\xa9"};
  // Holds the written table against Python before the class is measured by it, so a slip in the
  // table shows up as such.
  EXPECT_EQ(python("u.unquote(u.urlsplit(a).path)", urls), expected);
  for (size_t i = 0; i < urls.size(); ++i) {
    ASSERT_EQ(as([&] {
                String* path = fileClass()->pathFromUrl(core->newStringFromUtf8Z(urls[i].c_str()));
                EXPECT_EQ(test::text(path), expected[i]) << urls[i];
              }),
              "");
  }
}

TEST_F(FileClassesTest, QueriesAndChangesWithoutAPathRaise2037BeforeTheManagerIsAsked) {
  // This File has no path, which is the condition under test; the other one has a path and serves
  // as the valid partner of the two-File calls.
  FileObject* bare = file("");
  FileObject* named = file(tree + "/b.txt");
  // A missing path counts on either side: copying to a bare destination is refused just like
  // copying from a bare source.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"exists", [&] { bare->exists(); }},
      {"isDirectory", [&] { bare->isDirectory(); }},
      {"isHidden", [&] { bare->isHidden(); }},
      {"isSymbolicLink", [&] { bare->isSymbolicLink(); }},
      {"isPackage", [&] { bare->isPackage(); }},
      {"icon", [&] { bare->icon(); }},
      {"spaceAvailable", [&] { bare->spaceAvailable(); }},
      {"canonicalPath", [&] { bare->canonicalPath(); }},
      {"getDirectoryListing", [&] { bare->getDirectoryListing(); }},
      {"createDirectory", [&] { bare->createDirectory(); }},
      {"deleteFile", [&] { bare->deleteFile(); }},
      {"deleteDirectory", [&] { bare->deleteDirectory(true); }},
      {"moveToTrash", [&] { bare->moveToTrash(); }},
      {"copyTo", [&] { bare->copyTo(named, false); }},
      {"copyTo a bare destination", [&] { named->copyTo(bare, false); }},
      {"moveTo", [&] { bare->moveTo(named, false); }},
      {"deleteFileAsync", [&] { bare->deleteFileAsync(); }},
      {"copyToAsync", [&] { named->copyToAsync(bare, false); }},
      {"getDirectoryListingAsync", [&] { bare->getDirectoryListingAsync(); }},
      {"checkAccessFor", [&] { fileClass()->checkAccessFor(bare); }},
      {"checkUpdateFor", [&] { fileClass()->checkUpdateFor(bare); }},
      {"checkPathAccessFor", [&] { fileClass()->checkPathAccessFor(bare); }},
  };
  for (const auto& [name, call] : calls) {
    // Reset here because setting up the Files or an earlier case may have counted calls.
    host.counted.calls = 0;
    EXPECT_EQ(as(call).substr(0, 26), "IllegalOperationError 2037") << name;
    // Zero calls shows that the path is checked before anything is asked of the disk.
    EXPECT_EQ(host.counted.calls, 0) << name;
  }
  // The exception among these calls: asked for a bare File's path, it answers null and raises
  // nothing. A null in place of the File is an error, as the next expectation shows.
  EXPECT_EQ(as([&] { EXPECT_EQ(fileClass()->nativePathFor(bare), nullptr); }), "");
  EXPECT_EQ(as([&] { fileClass()->redlineFor(nullptr); }).substr(0, 14), "TypeError 2007");
}

TEST_F(FileClassesTest, ThisPlatformsFixedAnswers) {
  FileObject* a = file(tree + "/a.txt");
  FileObject* hidden = file(tree + "/.hidden");
  ASSERT_EQ(as([&] {
              EXPECT_TRUE(a->exists());
              EXPECT_FALSE(a->isDirectory());
              EXPECT_FALSE(a->isHidden());
              EXPECT_TRUE(hidden->isHidden());
              EXPECT_FALSE(a->isPackage());
              EXPECT_FALSE(a->isBlackListed());
              EXPECT_FALSE(a->downloadedStatus());
              // Setting the status changes nothing on this platform, so the second reading is the
              // same as the first.
              a->setDownloadedStatus(true);
              EXPECT_FALSE(a->downloadedStatus());
              EXPECT_EQ(a->icon(), nullptr);
              // The free space depends on the machine, so only its sign can be checked.
              EXPECT_GT(a->spaceAvailable(), 0);
              EXPECT_EQ(test::text(fileClass()->initSeparator()), "/");
              EXPECT_NE(fileClass()->initSystemCharset(), nullptr);
              EXPECT_EQ(test::text(fileClass()->initUserDir()), host.container.root);
              EXPECT_EQ(test::text(fileClass()->initDocumentsDir()), host.container.root + "/Documents");
              EXPECT_EQ(test::text(fileClass()->initAppDataDirRoot()),
                        host.container.root + "/Library/Application Support");
              EXPECT_EQ(test::text(fileClass()->applicationId()), "org.plumo.tidewell");
              EXPECT_EQ(fileClass()->publisherId(), nullptr);
              // file() passes flags 8, and the class reads them back joined with 0x0F. Since 8 is
              // already contained in that, the value is 15.
              EXPECT_EQ(fileClass()->flagsFor(a), 8u | 0x0Fu);
            }),
            "");
  // The file exists, so this is the platform's own refusal and not the 3003 of a missing file.
  EXPECT_EQ(ioErrorId(as([&] { a->openWithDefaultApplication(); })), 3016);

  // Pinned because the array is examined after the body that made it has ended.
  ArrayObject* roots = nullptr;
  ASSERT_EQ(as([&] { roots = pin(fileClass()->getRootDirectories()); }), "");
  ASSERT_EQ(roots->getLength(), 1u);
  auto* root = static_cast<FileObject*>(atomPtr(roots->getUintProperty(0)));
  ASSERT_TRUE(root->record() && root->record()->path());
  EXPECT_EQ(*root->record()->path(), "/");
  String* rootPath = nullptr;
  ASSERT_EQ(as([&] { rootPath = pin(fileClass()->nativePathFor(root)); }), "");
  EXPECT_EQ(test::text(rootPath), "/");

  String* made = nullptr;
  ASSERT_EQ(as([&] { made = pin(fileClass()->createTempFile()); }), "");
  // Unlike the compiled members, this native returns the path as a string. The path lies in the
  // container's own "tmp" folder, so a test run leaves nothing in the system's one.
  EXPECT_EQ(test::text(made).rfind(host.container.root + "/tmp/", 0), 0u) << test::text(made);
  EXPECT_TRUE(fs::is_regular_file(test::text(made)));
  ASSERT_EQ(as([&] { made = pin(fileClass()->createTempDirectory()); }), "");
  EXPECT_TRUE(fs::is_directory(test::text(made)));
}

// One change in both forms: the synchronous call's IOError id and the
// asynchronous call's "ioError" id (0: it succeeded, "complete").
struct ChangeCase {
  // Joined to the failure messages, because one loop runs all the cases.
  const char* name;
  // Starts the operation in the form that the last argument selects. The second File is the
  // destination, and the delete and trash calls ignore it.
  std::function<void(FileClassesTest&, FileObject*, FileObject*, bool async)> call;
  // Both are relative to the tree and start with a slash. An empty destination means the tree
  // itself, which is either the intended target or not looked at.
  std::string source, destination;
  int32_t id;
};

TEST_F(FileClassesTest, SynchronousAndAsynchronousChangesGiveTheSameIdsAndChangeNothingOnFailure) {
  // The false is the overwrite argument. That makes an existing destination an error, and the two
  // "onto an existing file" cases depend on it.
  const auto copy = [](FileClassesTest&, FileObject* from, FileObject* to, bool async) {
    async ? from->copyToAsync(to, false) : from->copyTo(to, false);
  };
  const auto move = [](FileClassesTest&, FileObject* from, FileObject* to, bool async) {
    async ? from->moveToAsync(to, false) : from->moveTo(to, false);
  };
  const auto deleteFile = [](FileClassesTest&, FileObject* from, FileObject*, bool async) {
    async ? from->deleteFileAsync() : from->deleteFile();
  };
  // The false asks for a delete that isn't recursive, so a folder with content must give 3010 and
  // stay.
  const auto deleteFolder = [](FileClassesTest&, FileObject* from, FileObject*, bool async) {
    async ? from->deleteDirectoryAsync(false) : from->deleteDirectory(false);
  };
  const auto trash = [](FileClassesTest&, FileObject* from, FileObject*, bool async) {
    async ? from->moveToTrashAsync() : from->moveToTrash();
  };
  // The failures come first and the successes, with id 0, last. Several rows differ in one detail
  // only: "/b.txt" as destination is 3012, while "/b.txt/c.txt", which treats a file as a folder,
  // is 3007. Source and destination being the same, or the destination being the folder the source
  // is in, gives 3014.
  const std::vector<ChangeCase> cases = {
      {"copy of a missing file", copy, "/missing.txt", "/c.txt", 3003},
      // The file manager records 3012 for a destination it may not replace.
      {"copy onto an existing file", copy, "/a.txt", "/b.txt", 3012},
      {"move onto an existing file", move, "/a.txt", "/b.txt", 3012},
      {"copy below a file", copy, "/a.txt", "/b.txt/c.txt", 3007},
      {"move below a file", move, "/a.txt", "/b.txt/c.txt", 3007},
      {"copy of a folder onto itself", copy, "/sub", "/sub", 3014},
      {"copy of a file onto its folder", copy, "/sub/inner.txt", "/sub", 3014},
      {"copy onto a folder that contains it", copy, "/sub/inner.txt", "", 3014},
      {"move of a file onto itself", move, "/a.txt", "/a.txt", 3014},
      {"move of a file onto its folder", move, "/sub/inner.txt", "/sub", 3014},
      {"move of a missing file", move, "/missing.txt", "/c.txt", 3003},
      {"delete of a missing file", deleteFile, "/missing.txt", "", 3003},
      {"delete of a folder that is not empty", deleteFolder, "/sub", "", 3010},
      {"move to the trash of a missing file", trash, "/missing.txt", "", 3003},
      {"copy", copy, "/a.txt", "/c.txt", 0},
      {"move", move, "/a.txt", "/sub/a.txt", 0},
      {"delete", deleteFile, "/b.txt", "", 0},
      {"move to the trash", trash, "/sub", "", 0},
  };
  for (const ChangeCase& c : cases) {
    // Indexed by the async flag: 0 holds the tree after the synchronous form and 1 the tree after
    // the asynchronous one.
    std::string after[2];
    for (const bool async : {false, true}) {
      // Each form starts from a fresh tree, or the second would find the first one's changes.
      makeTree();
      const std::string before = snapshot(tree);
      FileObject* from = file(tree + c.source);
      FileObject* to = file(c.destination.empty() && c.id == 3014 ? tree : tree + c.destination);
      std::vector<Heard> heard;
      listen(from, heard);
      const std::string thrown = as([&] { c.call(*this, from, to, async); });
      if (!async) {
        EXPECT_EQ(ioErrorId(thrown), c.id) << c.name << ": " << thrown;
      } else {
        // The asynchronous form must not raise, even for a case that fails. The failure is
        // reported by its event.
        ASSERT_EQ(thrown, "") << c.name;
        ASSERT_TRUE(serviceUntil([&] { return !heard.empty(); })) << c.name;
        // Exactly one event is expected, so "complete" and "ioError" can't both arrive for one
        // operation.
        ASSERT_EQ(heard.size(), 1u) << c.name;
        EXPECT_EQ(heard[0].type, c.id ? "ioError" : "complete") << c.name;
        EXPECT_EQ(heard[0].errorId, c.id) << c.name;
        // By the time the event has been heard the File is free again, so a script may start its
        // next operation.
        EXPECT_EQ(from->pendingWork(), nullptr) << c.name;
      }
      after[async] = snapshot(tree);
      // A failed change has to leave the names, the contents and the link as they were. For a
      // successful one the comparison below is what counts: both forms must produce the same tree.
      if (c.id != 0) {
        EXPECT_EQ(after[async], before) << c.name << (async ? " (async)" : "");
      }
    }
    EXPECT_EQ(after[0], after[1]) << c.name;
  }
}

TEST_F(FileClassesTest, ARecursiveDeleteRemovesTheLinkNotItsTarget) {
  // The whole tree is deleted, and it contains the link "/out" to the outside folder. A delete
  // that followed the link would take target.txt with it.
  for (const bool async : {false, true}) {
    makeTree();
    FileObject* folder = file(tree);
    std::vector<Heard> heard;
    listen(folder, heard);
    ASSERT_EQ(as([&] { async ? folder->deleteDirectoryAsync(true) : folder->deleteDirectory(true); }), "");
    if (async) {
      ASSERT_TRUE(serviceUntil([&] { return !heard.empty(); }));
    }
    if (async) {
      EXPECT_EQ(heard[0].type, "complete");
    }
    // symlink_status looks at the entry itself and doesn't follow it, so a leftover link would be
    // noticed too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree))) << async;
    EXPECT_EQ(services::test::TestContainer::read(outside + "/target.txt"), "target") << async;
  }
}

TEST_F(FileClassesTest, ListingsInBothFormsGiveTheSameChildrenWithoutEnteringFolders) {
  // The redline of 3 is an arbitrary mark: the loop below checks that the children carry the same
  // value and the same flags as the listed folder.
  FileObject* listed = file(tree, 8, 3);
  ArrayObject* children = nullptr;
  ASSERT_EQ(as([&] { children = pin(listed->getDirectoryListing()); }), "");
  // A multiset ignores the order of the entries and would still show one that was listed twice.
  std::multiset<std::string> synchronous;
  for (uint32_t i = 0; i < children->getLength(); ++i) {
    auto* child = static_cast<FileObject*>(atomPtr(children->getUintProperty(i)));
    synchronous.insert(*child->record()->path());
    EXPECT_EQ(child->accessFlags(), listed->accessFlags());
    EXPECT_EQ(child->fileInfo(), 3u);
  }
  // "/sub" and "/out" appear as entries, but neither "/sub/inner.txt" nor the outside file does,
  // so a listing stays on one level. The hidden file is included.
  const std::multiset<std::string> expected = {tree + "/a.txt",   tree + "/b.txt", tree + "/sub",
                                               tree + "/.hidden", tree + "/empty", tree + "/out"};
  EXPECT_EQ(synchronous, expected);

  std::vector<Heard> heard;
  listen(listed, heard);
  ASSERT_EQ(as([&] { listed->getDirectoryListingAsync(); }), "");
  ASSERT_TRUE(serviceUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(heard[0].type, "directoryListing");
  EXPECT_EQ(std::multiset<std::string>(heard[0].files.begin(), heard[0].files.end()), expected);

  // A missing folder, an empty one, and a regular file (an error at once
  // in the synchronous form, an empty listing in the other).
  FileObject* missing = file(tree + "/none");
  FileObject* empty = file(tree + "/empty");
  FileObject* regular = file(tree + "/a.txt");
  // The synchronous form tells the two cases apart: 3003 for a folder that isn't there and 3007
  // for a path that is a regular file.
  EXPECT_EQ(ioErrorId(as([&] { missing->getDirectoryListing(); })), 3003);
  EXPECT_EQ(ioErrorId(as([&] { regular->getDirectoryListing(); })), 3007);
  std::vector<Heard> missingHeard, emptyHeard, regularHeard;
  listen(missing, missingHeard);
  listen(empty, emptyHeard);
  listen(regular, regularHeard);
  // Three Files may each have work pending at the same time, since the limit of one operation
  // applies to a single File.
  ASSERT_EQ(as([&] {
              missing->getDirectoryListingAsync();
              empty->getDirectoryListingAsync();
              regular->getDirectoryListingAsync();
            }),
            "");
  ASSERT_TRUE(
      serviceUntil([&] { return !missingHeard.empty() && !emptyHeard.empty() && !regularHeard.empty(); }));
  EXPECT_EQ(missingHeard[0].type, "ioError");
  EXPECT_EQ(missingHeard[0].errorId, 3003);
  EXPECT_EQ(emptyHeard[0].type, "directoryListing");
  EXPECT_TRUE(emptyHeard[0].files.empty());
  EXPECT_EQ(regularHeard[0].type, "directoryListing");
  EXPECT_TRUE(regularHeard[0].files.empty());
}

TEST_F(FileClassesTest, AProtectedFileThroughAnOutwardLinkIsRefusedWith3001) {
  // The redline is the number of leading characters that form the protected folder, here the whole
  // path of the tree. What follows is the part that must not lead out of it.
  const uint32_t redline = uint32_t(tree.size());
  const std::pair<uint32_t, const char*> areas[] = {
      {FileReferenceObject::kInAppStorage, "storage"},
      {FileReferenceObject::kInTemporary, "temporary"},
      {FileReferenceObject::kInAppDirectory, "application directory"},
  };
  for (const auto& [flag, area] : areas) {
    // The text of this path stays inside the tree, and only following the link leads out. The
    // "climbing" path below does the same with "..", so the two cover both ways.
    FileObject* through = file(tree + "/out/target.txt", 8 | flag, redline);
    FileObject* inside = file(tree + "/sub/inner.txt", 8 | flag, redline);
    FileObject* climbing = file(tree + "/sub/../../outside/target.txt", 8 | flag, redline);
    EXPECT_EQ(ioErrorId(as([&] { through->exists(); })), 3001) << area;
    EXPECT_EQ(ioErrorId(as([&] { climbing->exists(); })), 3001) << area;
    EXPECT_EQ(ioErrorId(as([&] { through->deleteFile(); })), 3001) << area;
    // The refusal is raised by the call itself even in the asynchronous form. No work is queued,
    // which the check for pending work confirms.
    EXPECT_EQ(ioErrorId(as([&] { through->deleteFileAsync(); })), 3001) << area;
    // The destination is checked as well as the source; with overwriting allowed, the outside file
    // would otherwise be replaced.
    EXPECT_EQ(ioErrorId(as([&] { inside->copyTo(through, true); })), 3001) << area;
    EXPECT_EQ(through->pendingWork(), nullptr);
    // A counterpart with the same flags and redline: a file that really is inside stays reachable,
    // so the errors above come from the way out and not from the flags.
    EXPECT_EQ(as([&] { EXPECT_TRUE(inside->exists()); }), "") << area;
  }
  EXPECT_EQ(services::test::TestContainer::read(outside + "/target.txt"), "target");
}

TEST_F(FileClassesTest, PendingWorkRefusesASecondCallUntilItsEventAndCancelSilencesIt) {
  FileObject* a = file(tree + "/a.txt");
  FileObject* b = file(tree + "/b.txt");
  FileObject* c = file(tree + "/c.txt");
  std::vector<Heard> heard;
  listen(a, heard);
  ASSERT_EQ(as([&] { a->copyToAsync(c, false); }), "");
  // The copy's event hasn't been delivered yet, as that happens in serviceUntil. The File
  // therefore counts as busy here, whether or not the worker has finished copying.
  EXPECT_EQ(as([&] { a->deleteFileAsync(); }).substr(0, 26), "IllegalOperationError 2037");
  ASSERT_TRUE(serviceUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(heard[0].type, "complete");
  // Once the event has been heard, the call that was refused a moment ago is accepted.
  EXPECT_EQ(as([&] { a->deleteFileAsync(); }), "");
  ASSERT_TRUE(serviceUntil([&] { return heard.size() == 2; }));
  EXPECT_FALSE(fs::exists(tree + "/a.txt"));

  // Cancelled once queued: the work may still run, but no event comes.
  std::vector<Heard> silent;
  listen(b, silent);
  // Starting and cancelling happen in one body, so no event can be delivered between the two.
  ASSERT_EQ(as([&] {
              b->deleteFileAsync();
              b->cancelOperation();
            }),
            "");
  EXPECT_EQ(b->pendingWork(), nullptr);
  // A later operation on another File shows that the worker passed it.
  ASSERT_EQ(as([&] { c->deleteFileAsync(); }), "");
  // Listening after the delete has been queued is in time, because its event is delivered only
  // when serviceUntil runs. The file to delete exists thanks to the copy at the start of the test.
  std::vector<Heard> later;
  listen(c, later);
  ASSERT_TRUE(serviceUntil([&] { return !later.empty(); }));
  // Silence can't be awaited directly. Work is handled in the order it was queued, so when the
  // event for "c" has arrived, one for "b" would have arrived before it.
  EXPECT_TRUE(silent.empty());
}

TEST_F(FileClassesTest, TwoFilesEventsArriveInTheOrderTheirWorkWasQueued) {
  std::vector<std::string> order;
  std::vector<FileObject*> files;
  for (const char* name : {"/a.txt", "/missing", "/b.txt", "/sub"}) files.push_back(file(tree + name));
  // Given its full size at once, because the listeners keep references to its elements.
  std::vector<std::vector<Heard>> heard(files.size());
  for (size_t i = 0; i < files.size(); ++i) listen(files[i], heard[i]);
  // Listings, a failing delete and a move to the trash are mixed, so the order is tested across
  // kinds of work and across success and failure.
  ASSERT_EQ(as([&] {
              files[0]->getDirectoryListingAsync();
              files[1]->deleteFileAsync();
              files[2]->moveToTrashAsync();
              files[3]->getDirectoryListingAsync();
            }),
            "");
  std::vector<size_t> arrived;
  // The condition also does the recording: it notes a File's index the first time something has
  // been heard for it, and it holds when all four are noted.
  ASSERT_TRUE(serviceUntil([&] {
    for (size_t i = 0; i < files.size(); ++i)
      if (!heard[i].empty() && std::find(arrived.begin(), arrived.end(), i) == arrived.end())
        arrived.push_back(i);
    return arrived.size() == files.size();
  }));
  EXPECT_EQ(arrived, (std::vector<size_t>{0, 1, 2, 3}));
  // The missing file fails in its turn and doesn't hold up the work queued behind it.
  EXPECT_EQ(heard[1][0].errorId, 3003);
}

TEST_F(FileClassesTest, AFakeCalloutRefusingEachCapabilityInTurn) {
  FileObject* a = file(tree + "/a.txt");
  // These Files are made before anything is refused, because constructing a File asks for the
  // "file" capability itself. Apart from the plain one, each belongs to one protected area, which
  // brings in a capability of that area.
  FileObject* stored =
      file(tree + "/sub/inner.txt", 8 | FileReferenceObject::kInAppStorage, uint32_t(tree.size()));
  FileObject* temporary = file(tree + "/b.txt", 8 | FileReferenceObject::kInTemporary, uint32_t(tree.size()));
  FileObject* resource =
      file(tree + "/b.txt", 8 | FileReferenceObject::kInAppDirectory, uint32_t(tree.size()));
  struct Refusal {
    const char* capability;
    std::function<void()> call;
  };
  // Some rows use arguments that would fail later on, a null File or a move onto itself. A
  // SecurityError for them shows that the capability is asked before the arguments are judged. The
  // same File may need two: "stored" is stopped by "fileWrite" in one row and by "fileAppstore" in
  // another.
  const std::vector<Refusal> refusals = {
      {"file", [&] { top->constructWithSignature(fileClass()); }},
      {"file", [&] { fileClass()->initAppResourceDir(); }},
      {"fileRead", [&] { fileClass()->getRootDirectories(); }},
      {"fileRead", [&] { fileClass()->checkAccessFor(nullptr); }},
      {"fileRead", [&] { a->browseForOpen(str("Open"), nullptr); }},
      {"fileRead", [&] { a->browseForDirectory(str("Folder")); }},
      {"fileWrite", [&] { a->browseForSave(str("Save")); }},
      {"fileWrite", [&] { fileClass()->createTempFile(); }},
      {"fileWrite", [&] { fileClass()->createTempDirectory(); }},
      {"fileWrite", [&] { a->deleteFile(); }},
      {"fileWrite", [&] { a->createDirectory(); }},
      {"fileWrite", [&] { a->moveToAsync(a, false); }},
      {"fileWrite", [&] { stored->copyTo(a, false); }},
      {"fileAppstore", [&] { stored->deleteFile(); }},
      {"fileTemp", [&] { temporary->deleteFileAsync(); }},
      {"fileWriteResource", [&] { resource->moveToTrash(); }},
      {"filePathAccess", [&] { fileClass()->checkPathAccessFor(a); }},
  };
  // Taken once for all rows: no refused call may change anything, so the tree after the loop must
  // equal this.
  const std::string before = snapshot(tree);
  for (const Refusal& r : refusals) {
    // Replaces the whole set, so one capability is refused at a time and the others are granted.
    operations.refused = {r.capability};
    operations.asked.clear();
    const std::string thrown = as(r.call);
    EXPECT_EQ(thrown.rfind("SecurityError", 0), 0u) << r.capability << ": " << thrown;
    // The refusal ends the call, so the last capability asked has to be the refused one; an error
    // raised for another reason would leave a different entry here.
    EXPECT_EQ(operations.asked.back(), r.capability);
    EXPECT_EQ(a->pendingWork(), nullptr);
    EXPECT_EQ(temporary->pendingWork(), nullptr);
  }
  operations.refused.clear();
  EXPECT_EQ(snapshot(tree), before);
  // The refused browses may never have led the player to create its manager. Having no manager
  // then counts as having no browse open.
  EXPECT_EQ(manager ? manager->currentBrowse() : nullptr, nullptr);
}

TEST_F(FileClassesTest, BrowsesRunThroughThePlayersManager) {
  FileObject* a = file(tree + "/a.txt");
  FileObject* b = file(tree + "/b.txt");
  // A null title is rejected before a browse is opened, so the browse below can start normally.
  EXPECT_EQ(as([&] { a->browseForOpen(nullptr, nullptr); }).substr(0, 14), "TypeError 2007");
  // The answer is queued before the dialog opens, and the chooser gives it when the manager is
  // serviced.
  chooser.answers.push_back({player::FileChoice::Kind::kPaths, {tree + "/sub/inner.txt"}});
  ASSERT_EQ(as([&] { a->browseForOpen(str("Open"), nullptr); }), "");
  ASSERT_NE(manager, nullptr);
  EXPECT_NE(manager->currentBrowse(), nullptr);
  // The manager handles one browse at a time for the whole player, so another File is refused as
  // well.
  EXPECT_EQ(as([&] { b->browseForOpen(str("Open"), nullptr); }).substr(0, 26), "IllegalOperationError 2041");
  // Servicing advances the browse step by step. The limit of 20 rounds turns a browse that never
  // ends into a failed expectation and not a hanging test.
  for (int i = 0; i < 20 && manager->currentBrowse(); ++i) inCore([&] { manager->service(); });
  EXPECT_EQ(host.seen, (std::vector<std::string>{"select"}));
  // A single selection moves the browsing File itself to the chosen path: it was "/a.txt" and is
  // now "/sub/inner.txt".
  EXPECT_EQ(*a->record()->path(), tree + "/sub/inner.txt");
}

TEST_F(FileClassesTest, ASelectionOfSeveralFilesIsOneSelectMultipleWithAFileForEachPath) {
  FileObject* a = file(tree + "/a.txt");
  const std::vector<std::string> chosen = {tree + "/b.txt", tree + "/sub/inner.txt"};
  chooser.answers.push_back({player::FileChoice::Kind::kPaths, chosen});
  ASSERT_EQ(as([&] { a->browseForOpenMultiple(str("Open"), nullptr); }), "");
  ASSERT_NE(manager, nullptr);
  for (int i = 0; i < 20 && manager->currentBrowse(); ++i) inCore([&] { manager->service(); });
  // Two chosen files still make one event, which carries both.
  EXPECT_EQ(host.seen, (std::vector<std::string>{"selectMultiple"}));
  // Compared as a list, so the Files must also come in the order in which the paths were chosen.
  EXPECT_EQ(host.selected, chosen);
  EXPECT_EQ(*a->record()->path(), tree + "/a.txt") << "the browsing File keeps its path";
  // A dialog without an answer ends as a plain cancel, and a new browse may start.
  host.seen.clear();
  // The one queued answer has been used up, so this dialog gets none. The call also shows that the
  // finished browse no longer blocks the manager.
  ASSERT_EQ(as([&] { a->browseForOpenMultiple(str("Open"), nullptr); }), "");
  for (int i = 0; i < 20 && manager->currentBrowse(); ++i) inCore([&] { manager->service(); });
  EXPECT_EQ(host.seen, (std::vector<std::string>{"cancel"}));
}

}  // namespace
}  // namespace velmora
