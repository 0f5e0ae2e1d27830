// File's compiled members as scripts call them, on a player core over a
// temporary container: normalizePath against GNU realpath -sm (and the
// backslash platform's forms as fixtures), pathHasPrefix by whole
// components, the clamps of protected locations (".." in paths and in
// "app:"/"app-storage:" URLs, escaped separators and NULs), a link out of
// the storage folder refused by the natives' real-path check, the URL
// table against python3's urllib.parse.quote, getRelativePath, the
// standard locations under the pinned container, temporary files, the
// constructor's forms, the errors of openWithDefaultApplication and the
// Files of listings and root directories.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/tests/BodyRef.h"
#include "binding/core/tests/BlockMemberCalls.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/filesystem/FileClasses.h"
#include "binding/net/PlatformFileReference.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "library/player/playerAbc/desktop/File.h"
#include "library/player/playerAbc/desktop/FileStreams.h"
#include "player/runtime/ZVGlobals.h"
#include "services/files/tests/TestContainer.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora {
namespace {

namespace p = abc::player;
namespace fs = std::filesystem;

// Every capability granted; the application's id and folder are the test's.
struct Operations : test::ArgumentTexts {
  // Returning without raising is what grants a capability here. The empty body therefore lets the
  // bodies under test run past their security checks, so that the errors these tests see come from
  // path and file handling.
  void checkPermission(PlayerAvmCore&, PlayerToplevel*, const char*) override {}
  // Answers the runtime's questions about the application. An empty optional means there is no
  // such record, which the descriptor gets as a fixed answer and the publisher gets until a test
  // sets one.
  std::optional<std::string> runtimeRecord(PlayerAvmCore&, RuntimeRecord which) override {
    switch (which) {
      case RuntimeRecord::kApplicationId:
        return std::string("org.plumo.tidewell");
      case RuntimeRecord::kPublisherId:
        return publisher;
      case RuntimeRecord::kApplicationDirectory:
        return applicationDirectory;
      case RuntimeRecord::kApplicationDescriptor:
        return std::nullopt;
    }
    // Reached only for a value outside the enumerators above. The switch has no default, so a
    // compiler can still warn when a new enumerator is added.
    return std::nullopt;
  }
  // Empty unless a test sets it. When set, it becomes part of the storage folder's name:
  // "org.plumo.tidewell" with "PUB1" gives "org.plumo.tidewell.PUB1".
  std::optional<std::string> publisher;
  std::string applicationDirectory;
};

// Lends the container's own file manager to the core and a separate factory to background work.
// The container has to be declared before the factory, because members are initialised in order of
// declaration and the factory's initialiser reads container.root.
struct Host final : FileReferenceHost {
  CoreFileManager* fileManager() override { return &container.files; }
  platform::FileManagerFactory& workerFileManagers() override { return workerFiles; }
  // Events are dropped, since no test on this fixture starts a browse or waits for one.
  void dispatchFileEvent(EventDispatcherObject&, const FileReferenceEvent&) override {}
  services::test::TestContainer container;
  services::ZVFileManagerFactory workerFiles{services::FileContainer::at(container.root, container.root)};
};

// Each line of the command's output.
std::vector<std::string> linesOf(const std::string& command) {
  // Collects the whole output first and splits it afterwards, so a line that straddles two reads
  // stays in one piece. If the command can't be started the result is empty, and the callers' size
  // assertion then stops the test before it indexes the list.
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  std::string out;
  char buffer[256];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  pclose(pipe);
  // A line counts only once its newline is found: "a\n\nb\n" gives "a", "" and "b", while text
  // after the last newline is dropped. Blank lines are kept, which matters because the callers
  // match lines to arguments by position.
  for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(out.substr(start, end - start));
  return lines;
}

// The leading space separates the argument from what stands before it in the command. The argument
// is not escaped, so one that holds a single quote must arrive with that quote already written for
// the shell, as the URL test does.
std::string quoted(const std::string& argument) { return " '" + argument + "'"; }

class FileBodiesTest : public test::EventTestWith<Operations> {
 protected:
  // The file manager factory and the application directory are in place before the base class sets
  // up, and the player is touched only after it. The directory is created on disk because a test
  // later writes a file into it.
  void SetUp() override {
    platform.files = &host.workerFiles;
    operations.applicationDirectory = host.container.root + "/app";
    fs::create_directories(operations.applicationDirectory);
    test::EventTestWith<Operations>::SetUp();
    // Installs the factory through which the player gets its file reference service. The manager
    // works on this fixture's host, so the File natives reach the temporary container through it.
    player->fileReferenceManagers = [this](CorePlayer& owner) -> player::FileReferenceService* {
      return new PlatformFileReferenceManager(owner.parts(), host);
    };
    // The application's security context is looked up inside the core and kept, because as() needs
    // it for each body it runs.
    inCore([&] { application = security().application(); });
  }

  // The body as the application's code; "" or the error it raised.
  std::string as(base::test::BodyRef body) {
    // The text is declared outside the lambda so that it outlives the core scope. A body that
    // raises skips the rest of its expectations, so callers compare the result with "" even when
    // the body does its own checking; without that comparison the skipped checks would go
    // unnoticed.
    std::string thrown;
    inCore([&] {
      // This scope object marks the application as the running code, so it has to live until
      // error(body) has returned.
      test::RunningCode code(core, firstSite.movie(), application, domainEnv);
      thrown = error(body);
    });
    return thrown;
  }
  Atom fileClass() { return top->getClassById(p::cls::File)->asAtom(); }
  Atom s(const std::string& text) { return core->newStringFromUtf8WithLength(text)->asAtom(); }
  // Calls a member by its multiname constant from p::mn, which reaches members that get(), with
  // its public names, is not used for. The receiver is the class's atom for statics and a File's
  // atom for instance members.
  Atom call(Atom receiver, uint32_t name, std::vector<Atom> args = {}) {
    return test::callBlockMember(core, top, receiver, name, std::move(args));
  }
  Atom get(Atom object, const char* name) { return top->getPublicProperty(object, name); }
  // A null value is shown as the word "null", so an expectation of "null" below stands for a null
  // result, while "" stands for a real but empty string. getRelativePath depends on that
  // difference.
  std::string show(Atom value) { return atomIsNull(value) ? "null" : test::text(atomToString(core, value)); }
  // new File(path) (no argument for nullopt), pinned.
  Atom file(std::optional<std::string> path) {
    // No argument and an empty one are different cases: without an argument the File is made and
    // has no path, and later use raises 2037, whereas an empty string is refused by the
    // constructor with 2004.
    auto* made = path ? top->constructWithSignature<"s">(top->getClassById(p::cls::File), path->c_str())
                      : top->constructWithSignature(top->getClassById(p::cls::File));
    return pin(made)->asAtom();
  }
  std::string pathOf(Atom f) { return show(get(f, "nativePath")); }
  // Reads the property anew on each call, and each read yields a new File object. The first read
  // also creates the folder on disk, which some tests rely on and one checks.
  Atom storage() { return pin(atomObject(get(fileClass(), "applicationStorageDirectory")))->asAtom(); }
  // normalizePath(path, components, keepBase).
  std::string normalize(const std::string& path, std::vector<std::string> components = {},
                        bool keepBase = false, bool withComponents = false) {
    // The result leaves the body through this variable, and a raised error fails the inner
    // expectation, so a caller gets "" together with a reported failure.
    std::string out;
    EXPECT_EQ(as([&] {
                // Null stands for "no component list". An array is built when there are components
                // to append to the path.
                Atom list = kNullObjectAtom;
                if (withComponents || !components.empty()) {
                  ArrayObject* array = top->arrayClass()->newArray();
                  for (const std::string& c : components) {
                    const Atom value = s(c);
                    array->push(&value, 1);
                  }
                  list = array->asAtom();
                }
                out = show(call(fileClass(), p::mn::File_static_normalizePath,
                                {s(path), list, keepBase ? kTrueAtom : kFalseAtom}));
              }),
              "");
    return out;
  }
  void setSeparator(const char* separator) {
    inCore([&] {
      // Writes the class's static slot directly, so the path code sees another platform's
      // separator without a build for that platform. The value stays in the class until it is set
      // again, so a test that changes it puts "/" back before it checks this platform's behaviour.
      abc::builtin::storeSlot(atomObject(fileClass()), p::slot::File_static__separator, s(separator));
    });
  }
  std::string storagePath() {
    // The expected storage folder for an application without a publisher id. The middle folder has
    // to match the application id that runtimeRecord answers; the publisher test writes its own
    // longer path instead.
    return host.container.root + "/Library/Application Support/org.plumo.tidewell/Local Store";
  }

  Host host;
  // Null until SetUp has fetched it from the core.
  player::SecurityContext* application = nullptr;
};

TEST_F(FileBodiesTest, NormalizePathAgreesWithRealpathAndKeepsItsBase) {
  // The inputs cover repeated and trailing separators, "." and "..", more ".." than there are
  // folders, relative and empty paths, and names outside ASCII.
  const std::vector<std::string> paths = {"/a/./b/../c", "//a///b/",
                                          "/../..",      "",
                                          "a/b",         "/",
                                          "/a/b/",       "/a/../../b/./c/..",
                                          "./x/../y",    "/caf\xc3\xa9 d/\xe6\x97\xa5"};
  // With -s realpath leaves symbolic links alone and with -m it accepts paths that don't exist.
  // Its answer is then purely lexical, which makes it a fair model for a function that works on
  // the text of a path.
  std::string command = "realpath -sm --";
  // A relative path gets a leading "/" for realpath, which would otherwise start from the working
  // directory. This also states what is expected of normalizePath: "a/b" becomes "/a/b" and ""
  // becomes "/".
  for (const std::string& path : paths) command += quoted(path.empty() || path[0] != '/' ? "/" + path : path);
  const std::vector<std::string> expected = linesOf(command);
  // Stops here if realpath is missing or prints something else, since the loop below indexes one
  // list by the other's positions.
  ASSERT_EQ(expected.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ(normalize(paths[i]), expected[i]) << "'" << paths[i] << "'";

  // With the base kept, ".." can't remove the folders of the first argument: both steps up from
  // "/a/b" are held, and "c" lands below it.
  EXPECT_EQ(normalize("/a/b", {"..", "..", "c"}, true), "/a/b/c");
  // The same components without the base kept remove "b" and then "a", which leaves "/c".
  EXPECT_EQ(normalize("/a/b", {"..", "..", "c"}, false), "/c");
  // Three steps up from a single folder stop at the root, and the surplus ones have no effect.
  EXPECT_EQ(normalize("/a", {"..", "..", ".."}), "/");
  // Empty and "." components vanish, and "b/c" is appended as it stands.
  EXPECT_EQ(normalize("/a", {"", ".", "b/c"}), "/a/b/c") << "a component is not split again";
}

TEST_F(FileBodiesTest, ABackslashSeparatorGivesDrivesAndServerPaths) {
  // From here until the separator is put back, the path functions follow the backslash platform's
  // rules. The expected values are fixtures, since no tool on this platform can supply them.
  setSeparator("\\");
  // A drive keeps its trailing separator and can't be climbed out of, so "C:\..\.." stays "C:\".
  // Forward slashes are accepted and rewritten. The double separator of a server path survives
  // normalisation, while a ".." behind it still removes one part: "\\host\share\..\x" loses
  // "share".
  const struct {
    const char* path;
    const char* normal;
  } cases[] = {
      {"C:", "C:\\"},          {"C:\\..\\..", "C:\\"},
      {"C:/x/y", "C:\\x\\y"},  {"\\\\host\\share\\..\\x", "\\\\host\\x"},
      {"\\a\\.\\b", "\\a\\b"}, {"", "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize(c.path), c.normal) << c.path;
  // A drive letter without a separator, a leading backslash and a leading forward slash all count
  // as absolute under this separator.
  for (const char* absolute : {"C:x", "\\x", "/x"})
    EXPECT_EQ(as([&] {
                EXPECT_EQ(call(fileClass(), p::mn::File_static_pathIsRelative, {s(absolute)}), kFalseAtom)
                    << absolute;
              }),
              "");
  // Puts this platform's separator back before the line ending is read.
  setSeparator("/");
  EXPECT_EQ(as([&] { EXPECT_EQ(show(get(fileClass(), "lineEnding")), "\n"); }), "");
}

TEST_F(FileBodiesTest, PrefixesCompareWholeComponents) {
  // "/a/bc" against "/a/b" is the case that a plain comparison of characters would get wrong. A
  // trailing separator on the prefix makes no difference, and a path is a prefix of itself.
  const struct {
    const char *path, *prefix;
    bool has;
  } cases[] = {
      {"/a/bc", "/a/b", false}, {"/a/b/c", "/a/b", true}, {"/a/b/c", "/a/b/", true},
      {"/a/b", "/a/b", true},   {"/a", "/a/b", false},    {"/a/b", "/a/c", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(as([&] {
                EXPECT_EQ(call(fileClass(), p::mn::File_static_pathHasPrefix, {s(c.path), s(c.prefix)}),
                          c.has ? kTrueAtom : kFalseAtom)
                    << c.path << " " << c.prefix;
              }),
              "");
}

TEST_F(FileBodiesTest, ProtectedLocationsClampEveryWayUp) {
  // A plain copy of the directory, used below as the base for the "app:" URLs.
  const std::string app = operations.applicationDirectory;
  ASSERT_EQ(as([&] {
              // Inside this body "top" is the storage directory's File and hides the fixture's
              // toplevel of the same name. The helpers call() and get() still use the fixture's
              // one.
              const Atom top = storage();
              EXPECT_EQ(pathOf(top), storagePath());
              // A relative path that would leave the folder yields the folder itself: "../x" does
              // not become "x" below it. The URL cases further down differ in this, since there
              // the surplus ".." are dropped and the rest of the path is kept.
              for (const char* up : {"b/../../..", "../x", "..", ""})
                EXPECT_EQ(pathOf(call(top, p::mn::File_resolvePath, {s(up)})), storagePath()) << up;
              // The folder does have a parent on disk, but a protected location ends at its own
              // top, so script sees null.
              EXPECT_TRUE(atomIsNull(get(top, "parent")));
              // A ".." that stays inside is resolved as usual: "a/b/../c" loses only "b".
              EXPECT_EQ(pathOf(call(top, p::mn::File_resolvePath, {s("a/b/../c")})), storagePath() + "/a/c");
              // URLs: ".." at any depth, escaped separators, dots and NULs stay inside.
              const struct {
                // Escapes are decoded before ".." is resolved: "a%2F..%2F..%2F..%2Fetc" turns into
                // "a/../../../etc" and is clamped to "/etc". The two NUL cases show the order of
                // the next steps. "/a%00/../../../z" gives "/z", so ".." is resolved first, and
                // "/a%00b/c" gives "/a", so what follows a remaining NUL is cut off.
                const char *url, *path;
              } urls[] = {
                  {"app:/../../x", "/x"},
                  {"app-storage:/../../x", "/x"},
                  {"app-storage:/a%2F..%2F..%2F..%2Fetc", "/etc"},
                  {"app-storage:/%2E%2E/%2e%2e/y", "/y"},
                  {"app-storage:/a%00/../../../z", "/z"},
                  {"app-storage:/a%00b/c", "/a"},
              };
              for (const auto& u : urls) {
                const Atom made = file(u.url);
                // rfind with position 0 matches at the start alone, so this asks whether the URL
                // begins with "app:". An "app-storage:" URL doesn't, because its fourth character
                // is "-".
                const std::string base = std::string(u.url).rfind("app:", 0) == 0 ? app : storagePath();
                EXPECT_EQ(pathOf(made), base + u.path) << u.url;
                EXPECT_EQ(pathOf(made).find('\0'), std::string::npos);
              }
              // An ordinary File goes up to the root and no further.
              EXPECT_EQ(pathOf(call(file("/a"), p::mn::File_resolvePath, {s("b/../../..")})), "/");
              EXPECT_TRUE(atomIsNull(get(file("/"), "parent")));
              // The user directory is not a protected location, so ".." does leave it and arrives
              // at the folder above the container.
              const Atom home = get(fileClass(), "userDirectory");
              EXPECT_EQ(pathOf(call(home, p::mn::File_resolvePath, {s("..")})),
                        fs::path(host.container.root).parent_path().string());
            }),
            "");

  // A link inside the storage folder that points out: the clamp is
  // lexical, the natives' real-path check refuses it.
  const std::string outside = host.container.root + "/outside";
  // This folder is inside the container but beside the storage folder, so a link to it from the
  // storage folder leads out.
  fs::create_directories(outside);
  services::test::TestContainer::writeAt(outside + "/secret.txt", "s");
  // Creating the link needs the storage folder to exist on disk. The body above has created it by
  // reading applicationStorageDirectory, so this part can't be moved in front of it.
  ASSERT_EQ(symlink(outside.c_str(), (storagePath() + "/out").c_str()), 0);
  // Both ways of naming the file are tried. Building the File succeeds and gives the lexical path,
  // and the refusal comes when "exists" makes a native look at the disk.
  for (const char* way : {"resolve", "url"}) {
    const std::string thrown = as([&] {
      const Atom escaped = std::string(way) == "url"
                               ? file("app-storage:/out/secret.txt")
                               : call(storage(), p::mn::File_resolvePath, {s("out/secret.txt")});
      EXPECT_EQ(pathOf(escaped), storagePath() + "/out/secret.txt");
      get(escaped, "exists");
    });
    // The first twelve characters hold the error's class and number, which keeps the message text
    // out of the comparison. The other substr lengths in these tests are chosen in the same way.
    EXPECT_EQ(thrown.substr(0, 12), "IOError 3001") << way;
  }
}

// canonicalize sets the file manager's canonical form of the path (on this
// platform the path itself) and keeps a storage file inside its location;
// without a path it is the access check's 2037.
TEST_F(FileBodiesTest, CanonicalizeKeepsTheLocationItStaysIn) {
  ASSERT_EQ(as([&] {
              // The path doesn't exist on disk, and canonicalize is still expected to succeed on
              // it. The "app-storage:" URL afterwards shows that the File has kept its location,
              // where the plain File gets a "file:" URL.
              const Atom inside = call(storage(), p::mn::File_resolvePath, {s("a/b")});
              call(inside, p::mn::File_canonicalize);
              EXPECT_EQ(pathOf(inside), storagePath() + "/a/b");
              EXPECT_EQ(show(get(inside, "url")), "app-storage:/a/b");
              const Atom plain = file("/x/y");
              call(plain, p::mn::File_canonicalize);
              EXPECT_EQ(show(get(plain, "url")), "file:///x/y");
            }),
            "");
  EXPECT_EQ(as([&] { call(file(std::nullopt), p::mn::File_canonicalize); }).substr(0, 26),
            "IllegalOperationError 2037");
}

// setFileInfo: a location flag (storage, application or temporary) with
// no redline protects the whole path; no flag protects nothing; the
// programmatic bit is always added. A temporary location is not clamped:
// resolving out of it drops the protection.
TEST_F(FileBodiesTest, SetFileInfoProtectsTheWholePathOfALocation) {
  ASSERT_EQ(
      as([&] {
        const struct {
          // The path "/t/x" has four characters, so a location flag with redline 0 gives redline
          // 4. A redline of 2 that was passed in is kept, and without a location flag it stays 0.
          // The flags read back are the ones given joined with 15, so 32 becomes 47 and 16 becomes
          // 31.
          uint32_t flags, redline, wantRedline, wantFlags;
        } cases[] = {{32, 0, 4, 32 | 15}, {16, 0, 4, 16 | 15}, {0, 0, 0, 15}, {32, 2, 2, 32 | 15}};
        for (const auto& c : cases) {
          const Atom f = file(std::nullopt);
          call(f, p::mn::File_setFileInfo,
               {s("/t/x"), core->uintToAtom(c.flags), core->uintToAtom(c.redline)});
          EXPECT_EQ(atomToUint32(call(fileClass(), p::mn::File_static__getRedlineFor, {f})), c.wantRedline)
              << c.flags;
          EXPECT_EQ(atomToUint32(call(fileClass(), p::mn::File_static__getFlagsFor, {f})), c.wantFlags)
              << c.flags;
        }
        const Atom temporary = file(std::nullopt);
        call(temporary, p::mn::File_setFileInfo, {s("/t/x"), core->uintToAtom(32), core->uintToAtom(0)});
        // The redline covers all of "/t/x", so "../y" leaves the protected part. The result is the
        // ordinary path "/t/y" with redline 0, where a storage File would have been held at its
        // top.
        const Atom out = call(temporary, p::mn::File_resolvePath, {s("../y")});
        EXPECT_EQ(pathOf(out), "/t/y");
        EXPECT_EQ(atomToUint32(call(fileClass(), p::mn::File_static__getRedlineFor, {out})), 0u);
      }),
      "");
}

TEST_F(FileBodiesTest, UrlsAgreeWithPythonsQuote) {
  const std::vector<std::string> names = {"my dir/f.txt", "100%.txt", "caf\xc3\xa9 \xe6\x97\xa5/a+b=c&d",
                                          "(x)!'*~-_.txt"};
  // Python quotes the parts between slashes one by one and joins them again, so the slashes
  // themselves stay. The set of safe characters writes the single quote as \x27, because a literal
  // one would end the shell's quoting around the program.
  std::string command =
      "python3 -c 'import sys, urllib.parse as u; print(\"\\n\".join(\"/\".join(u.quote(c, "
      "safe=\"!*()\\x27~\")"
      " for c in a.split(\"/\")) for a in sys.argv[1:]))'";
  // The last name contains a single quote. The shell can't escape one inside single quotes, so the
  // text closes the quotes, adds an escaped quote and opens them again.
  for (const std::string& name : names)
    command += quoted(name == "(x)!'*~-_.txt" ? "(x)!"
                                                "'\\''"
                                                "*~-_.txt"
                                              : name);
  const std::vector<std::string> encoded = linesOf(command);
  ASSERT_EQ(encoded.size(), names.size());
  ASSERT_EQ(as([&] {
              const Atom top = storage();
              // The top of a location has an empty path within it, and its URL still ends in a
              // slash.
              EXPECT_EQ(show(get(top, "url")), "app-storage:/");
              EXPECT_EQ(show(get(get(fileClass(), "applicationDirectory"), "url")), "app:/");
              for (size_t i = 0; i < names.size(); ++i) {
                const Atom f = call(top, p::mn::File_resolvePath, {s(names[i])});
                // Each name makes a round trip. "100%.txt" has to become "100%25.txt" and, read
                // back through the constructor, "100%.txt" again; a missing escape on the way out
                // or a double decoding on the way in would break one of the two expectations.
                const std::string url = show(get(f, "url"));
                EXPECT_EQ(url, "app-storage:/" + encoded[i]) << names[i];
                EXPECT_EQ(pathOf(file(url)), storagePath() + "/" + names[i]) << url;
                // clone keeps the location
                EXPECT_EQ(show(get(call(f, p::mn::File_clone), "url")), url);
              }
              // File URLs: localhost dropped, the round trip through the platform.
              EXPECT_EQ(pathOf(file("file://localhost/a/x")), "/a/x");
              EXPECT_EQ(pathOf(file("FILE:///a/b%20c")), "/a/b c");
              const Atom plain = file("/tmp/a b");
              EXPECT_EQ(show(get(plain, "url")).rfind("file:///", 0), 0u);
              EXPECT_EQ(pathOf(file(show(get(plain, "url")))), "/tmp/a b");
              EXPECT_EQ(show(get(file("/"), "url")), "file:///");
            }),
            "");
  // Refused are a host other than lower-case "localhost", an unknown scheme, a known scheme
  // without a slash after the colon, and text that is neither a URL nor an absolute path.
  for (const char* refused : {"file://LOCALHOST/tmp/x", "file://host/x", "app:x", "ftp:/x",
                              "app-storage:", "x", "", "file:relative"})
    EXPECT_EQ(as([&] { file(refused); }).substr(0, 18), "ArgumentError 2004") << refused;
  // The two escaped bytes begin a three-byte UTF-8 sequence whose last byte is absent. Such a URL
  // fails in decoding, so the error is a URIError and not the 2004 of a malformed address.
  EXPECT_EQ(as([&] { file("app-storage:/%E0%A4"); }).substr(0, 8), "URIError");
}

TEST_F(FileBodiesTest, RelativePathsByComponents) {
  ASSERT_EQ(as([&] {
              const Atom ab = file("/a/b");
              // The flag tells getRelativePath whether it may answer with "..". Without it, a
              // target that isn't below the File gives null.
              auto relative = [&](Atom to, bool steps) {
                return show(call(ab, p::mn::File_getRelativePath, {to, steps ? kTrueAtom : kFalseAtom}));
              };
              EXPECT_EQ(relative(file("/a/b/c/d"), false), "c/d");
              EXPECT_EQ(relative(file("/a/x"), false), "null");
              EXPECT_EQ(relative(file("/a/x"), true), "../x");
              EXPECT_EQ(relative(file("/a/bc"), false), "null");
              EXPECT_EQ(relative(ab, false), "");
              // Split at its separator, "/a/b" is "", "a", "b" and "/" is "", "". They share the
              // first empty part, so two steps up and one empty name remain, and joining "..",
              // ".." and "" gives "../../".
              EXPECT_EQ(relative(file("/"), true), "../../") << "the root splits into two empty parts";
              // Null comes back here although steps up are allowed. The same happens for two
              // neighbours under "/mnt", whereas neighbours under "/usr" get "../b".
              EXPECT_EQ(relative(call(storage(), p::mn::File_resolvePath, {s("a/b")}), true), "null");
              EXPECT_EQ(show(call(file("/mnt/a"), p::mn::File_getRelativePath, {file("/mnt/b"), kTrueAtom})),
                        "null");
              EXPECT_EQ(show(call(file("/usr/a"), p::mn::File_getRelativePath, {file("/usr/b"), kTrueAtom})),
                        "../b");
            }),
            "");
  EXPECT_EQ(as([&] {
              call(file("/a"), p::mn::File_getRelativePath, {kNullObjectAtom, kFalseAtom});
            }).substr(0, 18),
            "ArgumentError 2007");
}

TEST_F(FileBodiesTest, LocationsLieUnderTheContainerAndStorageIsMadeOnce) {
  // The container must start without the storage folder, or the check that reading the property
  // creates it would prove nothing.
  ASSERT_FALSE(fs::exists(storagePath()));
  ASSERT_EQ(as([&] {
              const Atom first = storage();
              EXPECT_TRUE(fs::is_directory(storagePath()));
              // fs::remove deletes a folder only if it is empty, which it is here because nothing
              // has been written into it.
              fs::remove(storagePath());
              const Atom second = storage();
              // A second read returns another File object for the same path, so the objects are
              // not shared.
              EXPECT_NE(first, second);
              EXPECT_EQ(pathOf(second), storagePath());
              EXPECT_FALSE(fs::exists(storagePath())) << "only the first read creates the folder";
              EXPECT_EQ(pathOf(get(fileClass(), "userDirectory")), host.container.root);
              EXPECT_EQ(pathOf(get(fileClass(), "documentsDirectory")), host.container.root + "/Documents");
              EXPECT_EQ(pathOf(get(fileClass(), "applicationDirectory")), operations.applicationDirectory);
              EXPECT_EQ(show(get(get(fileClass(), "documentsDirectory"), "url")).rfind("file:///", 0), 0u);
              EXPECT_EQ(show(get(fileClass(), "separator")), "/");
              EXPECT_NE(show(get(fileClass(), "systemCharset")), "null");
              // Temporary files: new, existing and distinct.
              const Atom a = pin(atomObject(call(fileClass(), p::mn::File_static_createTempFile)))->asAtom();
              const Atom b = pin(atomObject(call(fileClass(), p::mn::File_static_createTempFile)))->asAtom();
              EXPECT_NE(pathOf(a), pathOf(b));
              EXPECT_EQ(get(a, "exists"), kTrueAtom);
              EXPECT_EQ(show(get(a, "url")).rfind("file:///", 0), 0u);
              const Atom folder = call(fileClass(), p::mn::File_static_createTempDirectory);
              EXPECT_EQ(get(folder, "isDirectory"), kTrueAtom);
            }),
            "");
}

TEST_F(FileBodiesTest, ThePublisherIdNamesTheDataFolder) {
  // Set before the storage directory is first read, because the folder's name is built from the
  // application id and the publisher id joined by a dot.
  operations.publisher = "PUB1";
  ASSERT_EQ(as([&] {
              EXPECT_EQ(
                  pathOf(storage()),
                  host.container.root + "/Library/Application Support/org.plumo.tidewell.PUB1/Local Store");
            }),
            "");
}

TEST_F(FileBodiesTest, ConstructionAndTheErrorsOfOperations) {
  // writeAt returns the path it wrote, which is used below both as input and as the expected
  // value.
  const std::string existing = services::test::TestContainer::writeAt(host.container.root + "/e.txt", "e");
  EXPECT_EQ(as([&] {
              EXPECT_EQ(pathOf(file(existing)), existing);
              EXPECT_EQ(pathOf(file("/a//b/../c/")), "/a/c");
              EXPECT_EQ(show(get(file("/x"), "parent")), "[object File]");
              // Cloning a File without a path is allowed. The clone has no path either, so the
              // error comes when its URL is read.
              EXPECT_EQ(show(call(file(std::nullopt), p::mn::File_clone)), "[object File]");
            }),
            "");
  // The constructor accepts a missing path, and reading the path is what raises.
  EXPECT_EQ(as([&] { get(file(std::nullopt), "nativePath"); }).substr(0, 26), "IllegalOperationError 2037");
  EXPECT_EQ(as([&] { get(call(file(std::nullopt), p::mn::File_clone), "url"); }).substr(0, 26),
            "IllegalOperationError 2037");
  for (const char* relative : {"x", ""})
    EXPECT_EQ(as([&] { file(relative); }).substr(0, 18), "ArgumentError 2004") << relative;
  // Assigning null to nativePath gives 2007, the number for a null argument, and not the 2004 of
  // an unusable path.
  EXPECT_EQ(as([&] { top->setPublicProperty(file("/a"), "nativePath", kNullStringAtom); }).substr(0, 18),
            "ArgumentError 2007");

  // openWithDefaultApplication: the application directory first, then a
  // missing file, then the platform, which opens nothing.
  const std::string appFile =
      services::test::TestContainer::writeAt(operations.applicationDirectory + "/a", "a");
  // The file exists, so the 3000 comes from where it is: a file in the application directory is
  // turned away before the platform is asked.
  EXPECT_EQ(as([&] { call(file(appFile), p::mn::File_openWithDefaultApplication); }).substr(0, 26),
            "IllegalOperationError 3000");
  EXPECT_EQ(as([&] { call(file("/no/such"), p::mn::File_openWithDefaultApplication); }).substr(0, 12),
            "IOError 3003");
  EXPECT_EQ(as([&] { call(file(std::nullopt), p::mn::File_openWithDefaultApplication); }).substr(0, 26),
            "IllegalOperationError 2037");

  // downloaded: the access check first, then a status that reads false
  // whatever is set.
  EXPECT_EQ(as([&] {
              // The assignment raises nothing and has no effect, so a script can't tell from this
              // that the value was ignored.
              const Atom f = file(existing);
              top->setPublicProperty(f, "downloaded", kTrueAtom);
              EXPECT_EQ(get(f, "downloaded"), kFalseAtom);
            }),
            "");
  EXPECT_EQ(as([&] { get(file(std::nullopt), "downloaded"); }).substr(0, 26), "IllegalOperationError 2037");
  EXPECT_EQ(as([&] { top->setPublicProperty(file(std::nullopt), "downloaded", kTrueAtom); }).substr(0, 26),
            "IllegalOperationError 2037");
  // The file exists and is outside the application directory, so it passes both earlier checks and
  // the platform's own refusal shows.
  EXPECT_EQ(as([&] { call(file(existing), p::mn::File_openWithDefaultApplication); }).substr(0, 12),
            "IOError 3016");

  // A listing's children are Files whose path the compiled half reads.
  EXPECT_EQ(as([&] {
              const Atom listing = call(file(host.container.root), p::mn::File_getDirectoryListing);
              auto* children = static_cast<ArrayObject*>(atomPtr(listing));
              // The order of a listing isn't assumed, so the child is searched for. Since |=
              // always evaluates its right side, the path of each child is read even after a
              // match, and one File without a path would make the body raise.
              bool found = false;
              for (uint32_t i = 0; i < children->getLength(); ++i)
                found |= pathOf(children->getUintProperty(i)) == existing;
              EXPECT_TRUE(found);
              auto* roots = static_cast<ArrayObject*>(
                  atomPtr(call(fileClass(), p::mn::File_static_getRootDirectories)));
              EXPECT_EQ(pathOf(roots->getUintProperty(0)), "/");
            }),
            "");
}

TEST_F(FileBodiesTest, StorageVolumesAreRecordsAndThisPlatformListsNone) {
  ASSERT_EQ(as([&] {
              // The arguments are the root directory, name, writable, removable, file system type
              // and drive. The two flags get different values so that a mix-up of their order
              // would show.
              const AtomArgument none{kNullObjectAtom};
              ScriptObject* volume = top->constructWithSignature(
                  top->getClassById(p::cls::StorageVolume), none, AtomArgument{s("disk")},
                  AtomArgument{kTrueAtom}, AtomArgument{kFalseAtom}, none, AtomArgument{s("C:")});
              EXPECT_EQ(get(volume->asAtom(), "isWritable"), kTrueAtom);
              EXPECT_EQ(get(volume->asAtom(), "isRemovable"), kFalseAtom);
              EXPECT_EQ(get(volume->asAtom(), "rootDirectory"), kNullObjectAtom);
              EXPECT_EQ(show(get(volume->asAtom(), "name")), "disk");
              EXPECT_EQ(show(get(volume->asAtom(), "drive")), "C:");
              EXPECT_EQ(show(get(volume->asAtom(), "fileSystemType")), "null");
              const Atom info = top->getClassById(p::cls::StorageVolumeInfo)->asAtom();
              // On a platform without volume support the shared instance is null. An instance made
              // directly can still be called, and it answers null where a caller might expect an
              // empty array.
              EXPECT_EQ(get(info, "isSupported"), kFalseAtom);
              EXPECT_EQ(get(info, "storageVolumeInfo"), kNullObjectAtom);
              ScriptObject* made = top->constructWithSignature(top->getClassById(p::cls::StorageVolumeInfo));
              EXPECT_EQ(top->callMethodWithSignature(made->asAtom(), "getStorageVolumes"), kNullObjectAtom);
            }),
            "");
  // One argument is too few for the constructor, which raises the argument-count error 1063 before
  // the null itself matters.
  EXPECT_EQ(as([&] {
              top->constructWithSignature(top->getClassById(p::cls::StorageVolume),
                                          AtomArgument{kNullObjectAtom});
            }).substr(0, 18),
            "ArgumentError 1063");
}

}  // namespace
}  // namespace velmora
