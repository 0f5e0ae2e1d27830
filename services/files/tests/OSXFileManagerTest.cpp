// The platform file manager in a temporary container: a table of operations
// on a small tree with their results, last errors and the tree afterwards;
// the errno table; listings; NFC names against python3's unicodedata; URLs,
// colon paths, links and the container's folders.
#include "services/files/OSXFileManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/icu/Normalization.h"
#include "services/files/ZVFileManager.h"
#include "services/files/tests/TestContainer.h"

namespace services::test {
namespace {

using player::PlumoFileString;

// Compared by address, not by text: a file whose bytes happen to spell the same lives in another
// buffer and is not taken for a folder. The tables and stateOf() must therefore share this one
// constant.
constexpr const char* kFolder = "<folder>";

// The state of one path: missing (null), a folder, or a file's bytes.
const char* stateOf(const std::string& path, std::string& bytes) {
  // lstat() looks at the last name itself, so a dangling link is not missing and a link to a
  // folder is not a folder. For a file the result points into bytes, and holds as long as the
  // caller leaves that string unchanged.
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return nullptr;
  if (S_ISDIR(status.st_mode)) return kFolder;
  bytes = TestContainer::read(path);
  return bytes.c_str();
}

// A container holding, below its Documents folder: a.txt, b.txt,
// dir/inner.txt, dir/sub/deep.txt, .hidden and link -> a.txt.
struct Tree {
  // box is declared before docs, so its root is known when docs is built from it.
  Tree() : docs(box.root + "/Documents") {
    // mkdir() makes one level at a time, so the parent comes first, and Documents must already be
    // there.
    for (const char* folder : {"/dir", "/dir/sub"}) mkdir((docs + folder).c_str(), 0700);
    for (const auto& [name, bytes] : std::map<std::string, std::string>{{"a.txt", "A"},
                                                                        {"b.txt", "B"},
                                                                        {"dir/inner.txt", "I"},
                                                                        {"dir/sub/deep.txt", "D"},
                                                                        {".hidden", "H"}}) {
      box.write("Documents/" + name, bytes);
    }
    // The target is relative, so it is looked up beside the link, in Documents.
    EXPECT_EQ(symlink("a.txt", (docs + "/link").c_str()), 0);
  }
  PlumoFileString at(const std::string& name) const { return PlumoFileString((docs + "/" + name).c_str()); }
  ZVFileManager& files() { return box.files; }

  TestContainer box;
  std::string docs;
};

// Each test gets a tree of its own through the base class; the table test below builds another one
// for each row.
class OSXFileManagerTest : public ::testing::Test, protected Tree {};

TEST_F(OSXFileManagerTest, OperationsOnATree) {
  using Op = std::function<bool(Tree&)>;
  auto path = [](Tree& t, const char* name) { return t.at(name); };
  const struct {
    const char* name;
    Op op;
    bool result;
    int32_t error;  // the last error afterwards; 0 when none is recorded
    // The paths a case wants checked: null means gone, kFolder a folder, other text the exact
    // bytes of a file. Paths not listed are not looked at.
    std::map<std::string, const char*> after;
  } cases[] = {
      {"exists",
       [&](auto& t) {
         auto p = path(t, "a.txt");
         return t.files().fileExists(p);
       },
       true,
       0,
       {}},
      {"exists missing",
       [&](auto& t) {
         // Missing is an answer here, not a failure, so no error is recorded; deleting the same
         // name records 3003.
         auto p = path(t, "none");
         return t.files().fileExists(p);
       },
       false,
       0,
       {}},
      {"exists dangling link",
       [&](auto& t) {
         // Without a.txt the link leads nowhere, yet it exists: the question is about the name
         // itself, not its target.
         unlink((t.docs + "/a.txt").c_str());
         auto p = path(t, "link");
         return t.files().fileExists(p);
       },
       true,
       0,
       {}},
      {"delete",
       [&](auto& t) {
         auto p = path(t, "a.txt");
         return t.files().deleteFile(p);
       },
       true,
       0,
       {{"a.txt", nullptr}}},
      {"delete missing",
       [&](auto& t) {
         auto p = path(t, "none");
         return t.files().deleteFile(p);
       },
       false,
       3003,
       {}},
      {"delete a folder",
       [&](auto& t) {
         // EISDIR and EPERM both map to 3006, so the number holds whichever of the two a system's
         // unlink() gives for a folder.
         auto p = path(t, "dir");
         return t.files().deleteFile(p);
       },
       false,
       3006,
       {{"dir", kFolder}}},
      {"copy",
       [&](auto& t) {
         // There is no folder "new" yet: the copy makes the missing parent of its destination.
         auto s = path(t, "a.txt"), d = path(t, "new/c.txt");
         return t.files().copyFile(s, d, false);
       },
       true,
       0,
       {{"a.txt", "A"}, {"new/c.txt", "A"}}},
      {"copy onto existing",
       [&](auto& t) {
         // Copy and move answer 3012 for a taken destination, while rename and makeSymbolicLink
         // answer 3011, the number of EEXIST.
         auto s = path(t, "a.txt"), d = path(t, "b.txt");
         return t.files().copyFile(s, d, false);
       },
       false,
       3012,
       {{"a.txt", "A"}, {"b.txt", "B"}}},
      {"copy replacing",
       [&](auto& t) {
         auto s = path(t, "a.txt"), d = path(t, "b.txt");
         return t.files().copyFile(s, d, true);
       },
       true,
       0,
       {{"a.txt", "A"}, {"b.txt", "A"}}},
      {"copy replacing a tree",
       [&](auto& t) {
         // Replacing takes the whole folder away, with sub and deep.txt in it, and puts a file at
         // its name.
         auto s = path(t, "a.txt"), d = path(t, "dir");
         return t.files().copyFile(s, d, true);
       },
       true,
       0,
       {{"dir", "A"}}},
      {"copy a tree",
       [&](auto& t) {
         auto s = path(t, "dir"), d = path(t, "copy");
         return t.files().copyFile(s, d, false);
       },
       true,
       0,
       {{"copy/inner.txt", "I"}, {"copy/sub/deep.txt", "D"}, {"dir/inner.txt", "I"}}},
      {"copy a tree into itself",
       [&](auto& t) {
         // The destination lies inside the source, so a walk over the tree could meet its own
         // output. The copy is refused and leaves nothing at dir/sub/again.
         auto s = path(t, "dir"), d = path(t, "dir/sub/again");
         return t.files().copyFile(s, d, false);
       },
       false,
       3000,
       {{"dir/sub/again", nullptr}}},
      {"copy missing",
       [&](auto& t) {
         // A copy that fails for want of a source must not leave an empty c.txt behind.
         auto s = path(t, "none"), d = path(t, "c.txt");
         return t.files().copyFile(s, d, false);
       },
       false,
       3003,
       {{"c.txt", nullptr}}},
      {"move",
       [&](auto& t) {
         auto s = path(t, "a.txt"), d = path(t, "dir/m.txt");
         return t.files().moveFile(s, d, false);
       },
       true,
       0,
       {{"a.txt", nullptr}, {"dir/m.txt", "A"}}},
      {"move onto existing",
       [&](auto& t) {
         auto s = path(t, "a.txt"), d = path(t, "b.txt");
         return t.files().moveFile(s, d, false);
       },
       false,
       3012,
       {{"a.txt", "A"}, {"b.txt", "B"}}},
      {"move replacing",
       [&](auto& t) {
         auto s = path(t, "a.txt"), d = path(t, "b.txt");
         return t.files().moveFile(s, d, true);
       },
       true,
       0,
       {{"a.txt", nullptr}, {"b.txt", "A"}}},
      {"move to trash",
       [&](auto& t) {
         // A folder goes with its contents in one call. The case looks at the old place alone and
         // does not say where the tree ends up.
         auto p = path(t, "dir");
         return t.files().deleteTree(p);
       },
       true,
       0,
       {{"dir", nullptr}}},
      {"move to trash missing",
       [&](auto& t) {
         auto p = path(t, "none");
         return t.files().deleteTree(p);
       },
       false,
       3003,
       {}},
      {"move a link to trash",
       [&](auto& t) {
         // The link is taken away, not what it points to: a.txt keeps its bytes.
         auto p = path(t, "link");
         return t.files().deleteTree(p);
       },
       true,
       0,
       {{"link", nullptr}, {"a.txt", "A"}}},
      {"tree delete",
       [&](auto& t) {
         auto p = path(t, "dir");
         return t.files().deleteDirectoryTree(p);
       },
       true,
       0,
       {{"dir", nullptr}, {"a.txt", "A"}}},
      {"tree delete missing",
       [&](auto& t) {
         auto p = path(t, "none");
         return t.files().deleteDirectoryTree(p);
       },
       false,
       3003,
       {}},
      {"tree delete through a link keeps the target",
       [&](auto& t) {
         // The deletion must treat the link as a leaf. Following it would empty dir, and deep.txt
         // shows that this did not happen.
         symlink((t.docs + "/dir").c_str(), (t.docs + "/dirlink").c_str());
         auto p = path(t, "dirlink");
         return t.files().deleteDirectoryTree(p);
       },
       true,
       0,
       {{"dirlink", nullptr}, {"dir/sub/deep.txt", "D"}}},
      {"remove an empty folder",
       [&](auto& t) {
         mkdir((t.docs + "/empty").c_str(), 0700);
         auto p = path(t, "empty");
         return t.files().removeFolder(p);
       },
       true,
       0,
       {{"empty", nullptr}}},
      {"remove a full folder",
       [&](auto& t) {
         // removeFolder() does not go into the folder, unlike the two tree deletions; 3010 is the
         // number of ENOTEMPTY.
         auto p = path(t, "dir");
         return t.files().removeFolder(p);
       },
       false,
       3010,
       {{"dir", kFolder}}},
      {"remove a link as a folder",
       [&](auto& t) {
         // rmdir() refuses a link, so success here means that the link is removed as a name of its
         // own.
         auto p = path(t, "link");
         return t.files().removeFolder(p);
       },
       true,
       0,
       {{"link", nullptr}, {"a.txt", "A"}}},
      {"make a link",
       [&](auto& t) {
         auto l = path(t, "l2"), target = path(t, "b.txt");
         return t.files().makeSymbolicLink(l, target);
       },
       true,
       0,
       {}},
      {"make a link over a file",
       [&](auto& t) {
         auto l = path(t, "a.txt"), target = path(t, "b.txt");
         return t.files().makeSymbolicLink(l, target);
       },
       false,
       3011,
       {{"a.txt", "A"}}},
      {"is a link",
       [&](auto& t) {
         auto p = path(t, "link");
         return t.files().isSymbolicLink(p);
       },
       true,
       0,
       {}},
      {"a file is no link",
       [&](auto& t) {
         auto p = path(t, "a.txt");
         return t.files().isSymbolicLink(p);
       },
       false,
       0,
       {}},
      {"hidden",
       [&](auto& t) {
         auto p = path(t, ".hidden");
         return t.files().isHidden(p);
       },
       true,
       0,
       {}},
      {"not hidden",
       [&](auto& t) {
         auto p = path(t, "a.txt");
         return t.files().isHidden(p);
       },
       false,
       0,
       {}},
      {"hidden missing",
       [&](auto& t) {
         // The leading dot is not enough for a yes: the file has to be there. The 3003 sets this
         // no apart from that of a visible file, which records nothing.
         auto p = path(t, ".none");
         return t.files().isHidden(p);
       },
       false,
       3003,
       {}},
      {"rename to a bare name",
       [&](auto& t) {
         // A name without a folder lands beside the file, in dir. The new name is the first
         // argument, the file the second.
         PlumoFileString name("new.txt");
         auto p = path(t, "dir/inner.txt");
         return t.files().rename(name, p);
       },
       true,
       0,
       {{"dir/inner.txt", nullptr}, {"dir/new.txt", "I"}}},
      {"rename to a pathed name",
       [&](auto& t) {
         // A name with a folder is taken as a whole path, so the file leaves dir: a rename can
         // also move.
         auto name = path(t, "moved.txt");
         auto p = path(t, "dir/inner.txt");
         return t.files().rename(name, p);
       },
       true,
       0,
       {{"dir/inner.txt", nullptr}, {"moved.txt", "I"}}},
      {"rename onto an existing name",
       [&](auto& t) {
         // The system's rename() would silently replace b.txt, so the manager has to notice the
         // taken name and refuse.
         PlumoFileString name("b.txt");
         auto p = path(t, "a.txt");
         return t.files().rename(name, p);
       },
       false,
       3011,
       {{"a.txt", "A"}, {"b.txt", "B"}}},
      {"rename missing",
       [&](auto& t) {
         PlumoFileString name("x.txt");
         auto p = path(t, "none");
         return t.files().rename(name, p);
       },
       false,
       3003,
       {}},
      {"create folders",
       [&](auto& t) {
         // Three levels are missing and one call makes them. As the next case shows, a folder that
         // is already there counts as success.
         auto p = path(t, "n1/n2/n3");
         return t.files().createFolders(p);
       },
       true,
       0,
       {{"n1/n2/n3", kFolder}}},
      {"create an existing folder",
       [&](auto& t) {
         auto p = path(t, "dir");
         return t.files().createFolders(p);
       },
       true,
       0,
       {}},
      {"create a folder below a file",
       [&](auto& t) {
         // A file stands where a folder is needed, which gives 3007, the number of ENOTDIR.
         auto p = path(t, "a.txt/x");
         return t.files().createFolders(p);
       },
       false,
       3007,
       {{"a.txt", "A"}}},
      {"unique file",
       [&](auto& t) {
         // Numbers are tried from 0, and a file and a folder of that name both count as taken: 0
         // is a file and 1 a folder, so 2 is made.
         PlumoFileString folder(t.docs.c_str()), made;
         t.box.write("Documents/PlumoTmp0", "");
         mkdir((t.docs + "/PlumoTmp1").c_str(), 0700);
         return t.files().createUniqueFile(folder, made) && std::string(made.utf8()) == t.docs + "/PlumoTmp2";
       },
       true,
       0,
       {{"PlumoTmp2", ""}}},
      {"unique folder",
       [&](auto& t) {
         PlumoFileString folder(t.docs.c_str()), made;
         t.box.write("Documents/PlumoTmp0", "");
         return t.files().createUniqueDirectory(folder, made) &&
                std::string(made.utf8()) == t.docs + "/PlumoTmp1";
       },
       true,
       0,
       {{"PlumoTmp1", kFolder}}},
      {"open a folder",
       [&](auto& t) {
         auto p = path(t, "dir");
         return t.files().openNonFolder(p, kOpenRead) != nullptr;
       },
       false,
       3006,
       {}},
      {"open missing",
       [&](auto& t) {
         auto p = path(t, "none");
         return t.files().openNonFolder(p, kOpenRead) != nullptr;
       },
       false,
       3003,
       {{"none", nullptr}}},
      {"open create-only",
       [&](auto& t) {
         // kOpenCreate without reading or writing is refused: no file appears, and no error is
         // recorded either.
         auto p = path(t, "c.txt");
         return t.files().openNonFolder(p, kOpenCreate) != nullptr;
       },
       false,
       0,
       {{"c.txt", nullptr}}},
      {"open creating",
       [&](auto& t) {
         auto p = path(t, "c.txt");
         // The caller owns the open file; the unique_ptr deletes it before the tree is checked.
         std::unique_ptr<player::PlumoFileBase> file(t.files().openNonFolder(p, kOpenWrite | kOpenCreate));
         return file != nullptr;
       },
       true,
       0,
       {{"c.txt", ""}}},
      {"open creating in a missing folder",
       [&](auto& t) {
         // A missing name gives 3003 in a plain open but 2038 when the file was to be created, so
         // this number does not come from errorFromErrno(ENOENT).
         auto p = path(t, "none/c.txt");
         return t.files().openNonFolder(p, kOpenWrite | kOpenCreate) != nullptr;
       },
       false,
       2038,
       {}},
      {"open truncating",
       [&](auto& t) {
         auto p = path(t, "a.txt");
         std::unique_ptr<player::PlumoFileBase> file(t.files().openNonFolder(p, kOpenWrite | kOpenTruncate));
         int64_t size = -1;
         return file && file->size(size) && size == 0;
       },
       true,
       0,
       {{"a.txt", ""}}},
      {"open a pipe",
       [&](auto& t) {
         // A blocking open of a pipe for reading waits for a writer, so this case could hang if
         // pipes were opened like files. The answer is the one a folder gets.
         mkfifo((t.docs + "/pipe").c_str(), 0600);
         auto p = path(t, "pipe");
         return t.files().openNonFolder(p, kOpenRead) != nullptr;
       },
       false,
       3006,
       {}},
      {"open through a link",
       [&](auto& t) {
         auto p = path(t, "link");
         std::unique_ptr<player::PlumoFileBase> file(t.files().openNonFolder(p, kOpenRead));
         char byte = 0;
         size_t count = 0;
         return file && file->read(&byte, 1, count) && count == 1 && byte == 'A';
       },
       true,
       0,
       {}},
      {"size by opening",
       [&](auto& t) {
         auto p = path(t, "b.txt");
         int64_t n = 0;
         return t.files().pathSize(p, n) && n == 1;
       },
       true,
       0,
       {}},
      {"size of a folder",
       [&](auto& t) {
         // The 5 has to be overwritten: a folder is a success of size 0, not a failure that leaves
         // the number alone.
         auto p = path(t, "dir");
         int64_t n = 5;
         return t.files().pathSize(p, n) && n == 0;
       },
       true,
       0,
       {}},
      {"access",
       [&](auto& t) {
         // Level 3 is reading and writing, and 0 in the next case is missing; the permission test
         // adds 2 for reading alone and 1 for a file that allows neither.
         auto p = path(t, "a.txt");
         return t.files().accessLevel(p) == 3;
       },
       true,
       0,
       {}},
      {"access missing",
       [&](auto& t) {
         auto p = path(t, "none");
         return t.files().accessLevel(p) == 0;
       },
       true,
       0,
       {}},
      {"creator code",
       [&](auto& t) {
         // The true result says just that the code is 0. The error is 3003 although a.txt is
         // there, so here it does not mean a missing file.
         auto p = path(t, "a.txt");
         return t.files().getCreatorCode(p) == 0;
       },
       true,
       3003,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;  // a fresh tree and manager for every case
    EXPECT_EQ(c.op(t), c.result);
    EXPECT_EQ(t.files().lastErrorCode(), c.error);
    for (const auto& [name, expected] : c.after) {
      std::string bytes;
      const char* state = stateOf(t.docs + "/" + name, bytes);
      // Kinds come first, by address: null or kFolder on one side must be met by the same on the
      // other. Text is compared once both sides are files, which also keeps null out of the text
      // comparison.
      if (!expected || !state || expected == kFolder || state == kFolder) {
        EXPECT_EQ(state == nullptr, expected == nullptr) << name;
        EXPECT_EQ(state == kFolder, expected == kFolder) << name;
      } else {
        EXPECT_STREQ(state, expected) << name;
      }
    }
  }
}

TEST_F(OSXFileManagerTest, PermissionCasesOutsideRoot) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads and writes everything";
  // Mode 0400 gives level 2. Taking reading away as well leaves 1, which still differs from the 0
  // of a missing file.
  chmod((docs + "/a.txt").c_str(), 0400);
  PlumoFileString readOnly = at("a.txt");
  EXPECT_EQ(files().accessLevel(readOnly), 2);
  EXPECT_EQ(files().openNonFolder(readOnly, kOpenWrite), nullptr);
  EXPECT_EQ(files().lastErrorCode(), 3001);
  chmod((docs + "/a.txt").c_str(), 0);
  EXPECT_EQ(files().accessLevel(readOnly), 1);
  PlumoFileString copy = at("c.txt");
  EXPECT_FALSE(files().copyFile(readOnly, copy, false));
  EXPECT_EQ(files().lastErrorCode(), 3001);
  // A read-only folder copies, with its mode.
  chmod((docs + "/dir/sub").c_str(), 0500);
  // The copied folder can get its mode 0500 no sooner than deep.txt is inside; set earlier, the
  // mode would keep the copy from adding the file.
  PlumoFileString tree = at("dir"), treeCopy = at("copy");
  EXPECT_TRUE(files().copyFile(tree, treeCopy, false));
  EXPECT_EQ(TestContainer::read(docs + "/copy/sub/deep.txt"), "D");
  struct stat status;
  ASSERT_EQ(stat((docs + "/copy/sub").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0500u);
  // Entries cannot be removed from a folder without write permission, so the modes are put back
  // before the tree is cleared away.
  chmod((docs + "/dir/sub").c_str(), 0700);
  chmod((docs + "/copy/sub").c_str(), 0700);
  // Deleting changes the folder, so the mode of Documents decides here and not that of b.txt.
  chmod(docs.c_str(), 0500);
  PlumoFileString inside = at("b.txt");
  EXPECT_FALSE(files().deleteFile(inside));
  EXPECT_EQ(files().lastErrorCode(), 3001);
  chmod(docs.c_str(), 0700);
}

TEST_F(OSXFileManagerTest, MovesAcrossFileSystemsCopyThenDelete) {
  // mkdtemp() writes its six characters over the X's in this very string, which afterwards holds
  // the real name.
  std::string other = "/dev/shm/plumo-move-XXXXXX";
  struct stat here, there;
  if (!mkdtemp(other.data())) GTEST_SKIP() << "no second file system";
  // Different device numbers are what makes the system's rename() fail with EXDEV. On a single
  // device the copying would not be reached, and the test would pass without having tried it.
  if (stat(docs.c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev) {
    rmdir(other.c_str());
    GTEST_SKIP() << "no second file system";
  }
  PlumoFileString source = at("dir");
  PlumoFileString destination((other + "/moved").c_str());
  EXPECT_TRUE(files().moveFile(source, destination, false));
  EXPECT_EQ(TestContainer::read(other + "/moved/sub/deep.txt"), "D");
  EXPECT_FALSE(files().fileExists(source));
  // rename() needs the same way round as moveFile(), tried here with a single file.
  PlumoFileString file = at("a.txt");
  PlumoFileString renamed((other + "/renamed.txt").c_str());
  EXPECT_TRUE(files().rename(renamed, file));
  EXPECT_EQ(TestContainer::read(other + "/renamed.txt"), "A");
  EXPECT_FALSE(files().fileExists(file));
  // This folder lies outside the container, so the test removes it itself, with what was moved
  // into it.
  PlumoFileString otherPath(other.c_str());
  EXPECT_TRUE(files().deleteDirectoryTree(otherPath));
}

TEST(FileErrorsTest, ErrnoMapsByName) {
  // Several errors share a number, so it cannot be turned back into an errno. 2038 also stands for
  // errors without a number of their own, such as EIO and EXDEV, and for 0.
  const struct {
    int error;
    int32_t id;
  } cases[] = {
      {ENOENT, 3003}, {EACCES, 3001},       {EEXIST, 3011}, {ENOTEMPTY, 3010}, {ENOSPC, 3004}, {ELOOP, 3000},
      {EPERM, 3006},  {EISDIR, 3006},       {EBUSY, 3013},  {ENOTDIR, 3007},   {EINVAL, 3000}, {EROFS, 3008},
      {EDQUOT, 3004}, {ENAMETOOLONG, 3000}, {EIO, 2038},    {EMFILE, 2038},    {EXDEV, 2038},  {0, 2038},
  };
  for (const auto& c : cases) EXPECT_EQ(OSXFileManager::errorFromErrno(c.error), c.id) << c.error;
}

TEST_F(OSXFileManagerTest, ListingsAreOneLevelWithKinds) {
  PlumoFileString folder = at("dir");
  player::FileEntry entry;
  // openListing() already fills entry with the first item, so the loop uses it before asking for
  // the next; calling nextEntry() first would lose one. deep.txt is a level further down and must
  // not show up.
  player::IFileIterator* listing = files().openListing(folder, entry);
  ASSERT_NE(listing, nullptr);
  std::map<std::string, int32_t> seen;
  do seen[entry.name.utf8()] = entry.kind;
  while (files().nextEntry(listing, entry));
  files().closeListing(listing);
  EXPECT_EQ(seen, (std::map<std::string, int32_t>{{"inner.txt", 0}, {"sub", 1}}));

  mkdir((docs + "/empty").c_str(), 0700);
  PlumoFileString empty = at("empty");
  // An empty folder has no first item to hand over, so it gives null as well. Null alone does not
  // mean failure; for the missing folder below, the last error tells.
  EXPECT_EQ(files().openListing(empty, entry), nullptr);
  PlumoFileString missing = at("none");
  EXPECT_EQ(files().openListing(missing, entry), nullptr);
  EXPECT_EQ(files().lastErrorCode(), 3003);

  // This listing is deleted by its owner rather than passed to closeListing(). It holds the single
  // volume "/", listed with the kind of a folder, so the first next() already ends it.
  std::unique_ptr<player::IFileIterator> volumes(files().volumeListing(entry));
  ASSERT_NE(volumes, nullptr);
  EXPECT_EQ(entry.kind, 1);
  EXPECT_STREQ(entry.name.utf8(), "/");
  EXPECT_FALSE(volumes->next(entry));
}

// python3's NFC of each UTF-8 name, one a line.
std::vector<std::string> pythonNfc(const std::vector<std::string>& names) {
  // Names reach the command line as hex digits, "e" as 65, so quotes, spaces and bytes outside
  // ASCII mean nothing to the shell. The space after each name makes it an argument of its own.
  std::string hex;
  for (const std::string& name : names) {
    for (unsigned char c : name) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    hex += ' ';
  }
  const std::string command =
      "python3 -c \"import sys, unicodedata\nfor h in sys.argv[1:]: "
      "print(unicodedata.normalize('NFC', bytes.fromhex(h).decode()).encode().hex())\" " +
      hex;
  std::vector<std::string> out;
  FILE* pipe = popen(command.c_str(), "r");
  // The empty list then fails the caller's check of the sizes, so a command that cannot run does
  // not pass unnoticed.
  if (!pipe) return out;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::string text;
    // Two digits at a time become a byte again, up to the newline: c3a9 gives the two bytes of é.
    for (size_t i = 0; line[i] && line[i + 1] && line[i] != '\n'; i += 2) {
      text += static_cast<char>(std::stoi(std::string(line + i, 2), nullptr, 16));
    }
    out.push_back(text);
  }
  pclose(pipe);
  return out;
}

TEST_F(OSXFileManagerTest, ListedNamesAreComposed) {
  const std::vector<std::string> decomposed = {
      "e\xCC\x81t\xC3\xA9",  // e + combining acute, then a composed é
      "A\xCC\x8A"
      "ngstr\xC3\xB6m",            // A + ring above
      "\xE1\x84\x80\xE1\x85\xA1",  // Hangul jamo
      "\xE2\x84\xAB",              // the Angstrom sign becomes Å
      "o\xCC\x88\xCC\xA3",         // two marks, reordered
      "plain.txt",
  };
  const std::vector<std::string> expected = pythonNfc(decomposed);
  ASSERT_EQ(expected.size(), decomposed.size()) << "python3 with unicodedata is needed";
  mkdir((docs + "/names").c_str(), 0700);
  // The files are made with the bytes as given, so the composing has to happen when the names are
  // listed.
  for (const std::string& name : decomposed) box.write("Documents/names/" + name, "");

  PlumoFileString folder = at("names");
  player::FileEntry entry;
  player::IFileIterator* listing = files().openListing(folder, entry);
  ASSERT_NE(listing, nullptr);
  std::vector<std::string> listed;
  do listed.push_back(entry.name.utf8());
  while (files().nextEntry(listing, entry));
  files().closeListing(listing);
  // A folder is read in no set order, so both lists are sorted before they are compared.
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> sortedExpected = expected;
  std::sort(sortedExpected.begin(), sortedExpected.end());
  EXPECT_EQ(listed, sortedExpected);

  // The same names go straight through the normalizer, in order, so a failure here can be told
  // from one in the listing and names its row.
  for (size_t i = 0; i < decomposed.size(); ++i) {
    std::string composed;
    ASSERT_TRUE(platform::icu::normalizeToNfc(decomposed[i], composed));
    EXPECT_EQ(composed, expected[i]) << i;
  }
  std::string untouched = "keep";
  // C3 opens a two-byte character, but the bracket after it cannot continue one. The output must
  // then stay as it was.
  EXPECT_FALSE(platform::icu::normalizeToNfc("\xC3(", untouched));  // not UTF-8
  EXPECT_EQ(untouched, "keep");
}

TEST_F(OSXFileManagerTest, ContainerEscapesFail) {
  char real[4096];
  // containedPath() answers with links resolved, and the container may itself lie below a link, so
  // the expected paths start from the real name of Documents.
  ASSERT_NE(realpath(docs.c_str(), real), nullptr);
  const std::string realDocs = real;
  PlumoFileString folder(docs.c_str());
  ASSERT_EQ(symlink("/etc", (docs + "/out").c_str()), 0);
  ASSERT_EQ(symlink("dir/sub", (docs + "/in").c_str()), 0);
  ASSERT_EQ(symlink("missing-target", (docs + "/dangling").c_str()), 0);
  // A link to itself: resolving it ends in ELOOP, which maps to 3000.
  ASSERT_EQ(symlink("loop", (docs + "/loop").c_str()), 0);
  const struct {
    // A view carries its own length, so the last row can hold a zero byte: its 12 bytes are a.txt,
    // the zero and /../.., of which a C string would show just a.txt.
    std::string_view relative;
    // What counts is where a path ends: ../Documents/b.txt leaves and is accepted, dir/../../tmp
    // is not. A leading slash still starts at the folder, and "new" need not exist. A dangling
    // link is refused even though its target would lie inside.
    const char* result;  // below docs; null when refused
  } cases[] = {
      {"a.txt", "/a.txt"},
      {"/dir/./sub/../inner.txt", "/dir/inner.txt"},
      {"new/deeper/../file", "/new/file"},
      {"in/deep.txt", "/dir/sub/deep.txt"},  // a link that stays inside
      {"..", nullptr},
      {"../Documents/b.txt", "/b.txt"},  // leaves and comes back
      {"dir/../../tmp", nullptr},
      {"new/../../..", nullptr},
      {"out/passwd", nullptr},  // a link that leads out
      {"dangling", nullptr},
      {"loop/x", nullptr},
      {std::string_view("a.txt\0/../..", 12), nullptr},
  };
  for (const auto& c : cases) {
    PlumoFileString out;
    const bool ok = files().containedPath(folder, c.relative, out);
    EXPECT_EQ(ok, c.result != nullptr) << c.relative;
    if (ok && c.result) {
      EXPECT_EQ(std::string(out.utf8()), realDocs + c.result) << c.relative;
    } else if (!ok) {
      EXPECT_EQ(files().lastErrorCode(), 3000) << c.relative;
    }
  }
}

TEST_F(OSXFileManagerTest, LinksCanonicalPathsAndOverlongPaths) {
  // A link's target need not exist, so its length can be chosen freely. 1024 bytes are read whole,
  // and one more is refused, where readlink() with a buffer of 1024 would cut the target without
  // an error.
  const std::string exact(1024, 'x');
  const std::string over(1025, 'y');
  ASSERT_EQ(symlink(exact.c_str(), (docs + "/exact").c_str()), 0);
  ASSERT_EQ(symlink(over.c_str(), (docs + "/over").c_str()), 0);
  PlumoFileString target;
  PlumoFileString link = at("exact");
  ASSERT_TRUE(files().readSymbolicLink(link, target));
  EXPECT_EQ(std::string(target.utf8()), exact);
  link = at("over");
  EXPECT_FALSE(files().readSymbolicLink(link, target));
  EXPECT_EQ(files().lastErrorCode(), 3000);
  link = at("none");
  EXPECT_FALSE(files().readSymbolicLink(link, target));
  EXPECT_EQ(files().lastErrorCode(), 3003);

  // One level of links, then the canonical spelling; ".." folds by name.
  PlumoFileString path = at("link");
  ASSERT_TRUE(files().resolveLinkOnce(path));
  EXPECT_EQ(std::string(path.utf8()), docs + "/a.txt");
  path = at("dir/./sub/../../b.txt");
  ASSERT_TRUE(files().resolveLinkOnce(path));
  EXPECT_EQ(std::string(path.utf8()), docs + "/b.txt");
  // Parts that do not exist are no error; they stay as they are written.
  path = at("dir/missing/x");
  ASSERT_TRUE(files().resolveLinkOnce(path));
  EXPECT_EQ(std::string(path.utf8()), docs + "/dir/missing/x");
  ASSERT_EQ(symlink("ping", (docs + "/pong").c_str()), 0);
  ASSERT_EQ(symlink("pong", (docs + "/ping").c_str()), 0);
  // Each step turns one name into the other, so resolveLinks() has to give up at some point and
  // answer false instead of going on.
  path = at("ping");
  EXPECT_FALSE(player::resolveLinks(files(), path));  // a loop never settles
  ASSERT_EQ(symlink("loop", (docs + "/loop").c_str()), 0);

  // fileExists() says no to this path as it does to a missing one, but a path too long to be
  // looked up records 3000 where a missing one records nothing.
  PlumoFileString overlong((docs + "/" + std::string(5000, 'z')).c_str());
  EXPECT_FALSE(files().fileExists(overlong));
  EXPECT_EQ(files().lastErrorCode(), 3000);
  EXPECT_EQ(files().openNonFolder(overlong, kOpenWrite | kOpenCreate), nullptr);
  PlumoFileString loopFile = at("loop/x");
  EXPECT_EQ(files().openNonFolder(loopFile, kOpenRead), nullptr);
  EXPECT_EQ(files().lastErrorCode(), 3000);
}

TEST_F(OSXFileManagerTest, FileUrlsAndColonPaths) {
  PlumoFileString path = at("a b%.txt");
  std::string url;
  // The percent sign itself becomes %25; left alone, it would read as the start of an escape on
  // the way back. The file need not exist.
  ASSERT_TRUE(files().fileUrlOfPath(path, url));
  EXPECT_EQ(url, "file://" + docs + "/a%20b%25.txt");
  // The "~" stands for the container's root, which is also what homeFolder() gives.
  PlumoFileString home("~/Documents/dir");
  ASSERT_TRUE(files().fileUrlOfPath(home, url));
  EXPECT_EQ(url, "file://" + docs + "/dir/");  // a folder ends with "/"

  // The query and the fragment are cut off before escapes are decoded; the other way round, the #
  // made from %23 would end the name. Unlike urlToPath(), a broken escape refuses the whole URL.
  // Text that starts with a slash is taken as a path.
  const struct {
    const char* url;
    const char* path;  // null when refused
  } urls[] = {
      {"file:///a/b%20c", "/a/b c"},
      {"file://localhost/x/y?q#f", "/x/y"},
      {"file:///a%23b%3Fc", "/a#b?c"},  // escaped delimiters stay in the name
      {"file:///caf%C3%A9", "/caf\xC3\xA9"},
      {"/plain/path", "/plain/path"},
      {"file:///a%00b", nullptr},  // an escaped NUL
      {"file:///a%C3", nullptr},   // not UTF-8
      {"file:///a%4", nullptr},    // a cut escape
      {"file://host", nullptr},    // no path
  };
  for (const auto& c : urls) {
    PlumoFileString out;
    EXPECT_EQ(files().pathOfFileUrl(c.url, out), c.path != nullptr) << c.url;
    if (c.path) {
      EXPECT_STREQ(out.utf8(), c.path) << c.url;
    }
  }

  // The part before the first colon is the volume and is dropped; a colon in front makes the path
  // relative. The separators swap roles, so the single name a/b becomes a:b. A double colon goes
  // up one folder and is written as "..", not folded. A path that starts with a slash passes
  // unchanged.
  const struct {
    const char* hfs;
    bool result;
    const char* posix;
  } colons[] = {
      {"Disk:Users:me", true, "/Users/me"},
      {":rel:file", true, "rel/file"},
      {"Disk:a/b:c", true, "/a:b/c"},
      {"Disk:x::y", true, "/x/../y"},
      {"/already/posix:x", true, "/already/posix:x"},
      {"plain", true, "plain"},
  };
  for (const auto& c : colons) {
    PlumoFileString in(c.hfs), out;
    EXPECT_EQ(files().hfsToPosixPath(in, out), c.result) << c.hfs;
    EXPECT_STREQ(out.utf8(), c.posix) << c.hfs;
  }
}

TEST_F(OSXFileManagerTest, TheContainersFolders) {
  // The first two queries share the root and the next two share Documents, so a change to one of a
  // pair shows up against the other.
  const struct {
    bool (CoreFileManager::*query)(PlumoFileString&);
    std::string expected;
  } folders[] = {
      {&CoreFileManager::homeFolder, box.root},
      {&CoreFileManager::userHomeFolder, box.root},
      {&CoreFileManager::userDocumentsFolder, docs},
      {&CoreFileManager::documentsFolder, docs},
      {&CoreFileManager::desktopFolder, box.root + "/Desktop"},
      {&CoreFileManager::applicationSupportFolder, box.root + "/Library/Application Support"},
      {&CoreFileManager::assetCacheRoot, box.root + "/tmp/.vantric/Plumo_Player"},
  };
  CoreFileManager& base = files();
  for (const auto& f : folders) {
    PlumoFileString path;
    ASSERT_TRUE((base.*f.query)(path));
    EXPECT_EQ(std::string(path.utf8()), f.expected);
  }
  struct stat status;
  EXPECT_EQ(stat((box.root + "/Library/Application Support").c_str(), &status), 0);

  PlumoFileString made;
  // Unlike openTempFile(), this leaves the name in place, so the caller has to close the
  // descriptor and also remove the file.
  const int madeDescriptor = files().makeTempFile(made);
  ASSERT_GE(madeDescriptor, 0);
  close(madeDescriptor);
  const std::string name = made.utf8();
  // The last six characters replace the X's of the pattern, so they are checked apart from the
  // fixed part.
  EXPECT_EQ(name.substr(0, name.size() - 6), box.root + "/tmp/temp.");
  EXPECT_NE(name.substr(name.size() - 6), "XXXXXX");
  EXPECT_EQ(stat(name.c_str(), &status), 0);
  unlink(name.c_str());
  ASSERT_TRUE(files().createTempDirectory(made));
  // Folders and files share one numbering: the folder takes 0, so the file after it gets 1.
  EXPECT_EQ(std::string(made.utf8()), box.root + "/tmp/PlumoTmp0");
  ASSERT_TRUE(files().createTempFile(made));
  EXPECT_EQ(std::string(made.utf8()), box.root + "/tmp/PlumoTmp1");

  // The current folder, and the home folder in place of "/".
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  for (const auto& [folder, expected] : {std::pair<std::string, std::string>{docs, docs}, {"/", box.root}}) {
    // chdir() moves the whole process, so the earlier folder is kept in here and restored after
    // the loop; otherwise later tests would start from another place.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    PlumoFileString current;
    EXPECT_TRUE(files().currentFolder(current));
    EXPECT_EQ(std::string(current.utf8()), expected);
  }
  ASSERT_EQ(chdir(here), 0);

  PlumoFileString a = at("a.txt");
  double creation = 0, modification = 0;
  ASSERT_TRUE(files().fileTimes(a, creation, modification));
  // A time given in seconds would be near 1.7e9 and fail this check.
  EXPECT_GT(modification, 1.6e12);  // milliseconds since 1970
  EXPECT_LE(creation, modification + 1000);
  PlumoFileString none = at("none");
  EXPECT_FALSE(files().fileTimes(none, creation, modification));
  EXPECT_EQ(files().lastErrorCode(), 3003);

  // The factory's managers share its container.
  ZVFileManagerFactory factory(FileContainer::at(box.root, "/app"));
  // A manager made by the factory is given back to it through destroyFileManager() at the end, not
  // deleted by the test.
  CoreFileManager* made2 = factory.createFileManager();
  PlumoFileString home;
  ASSERT_TRUE(made2->homeFolder(home));
  EXPECT_EQ(std::string(home.utf8()), box.root);
  PlumoFileString app;
  // getApplicationDirectory() is reached through the derived class; its answer is the second
  // argument given to FileContainer::at().
  ASSERT_TRUE(static_cast<ZVFileManager*>(made2)->getApplicationDirectory(app));
  EXPECT_STREQ(app.utf8(), "/app");
  factory.destroyFileManager(made2);
}

TEST_F(OSXFileManagerTest, UrlToPath) {
  // This conversion is more lenient than pathOfFileUrl(): a broken escape is copied as it stands.
  // The two flags work apart from each other, so the second row is in lower case and keeps its
  // %20. A host without a path succeeds with an empty text.
  const struct {
    const char* url;
    bool lowerCase;
    bool decodeEscapes;
    const char* path;
  } cases[] = {
      {"file:///Users/Me/a%20b.swf", false, true, "/Users/Me/a b.swf"},
      {"file:///Users/Me/a%20b.swf", true, false, "/users/me/a%20b.swf"},
      {"FILE://Host/Dir/", true, true, "/dir"},    // the host is skipped, the final '/' goes
      {"file:///a%zz%4", false, true, "/a%zz%4"},  // escapes without two digits are copied
      {"file:///a%00b", false, true, "/a%00b"},    // an escaped NUL is not decoded
      {"file://host", false, true, ""},
      {"Disk:Users:Me", false, false, "/Users/Me"},  // a colon path
      {"Disk:Users:Me", true, false, "/users/me"},
      {"/plain/Path/", true, false, "/plain/path"},
  };
  for (const auto& c : cases) {
    player::PlumoString out;
    EXPECT_TRUE(files().urlToPath(c.url, &out, c.lowerCase, c.decodeEscapes)) << c.url;
    EXPECT_STREQ(out.c_str(), c.path) << c.url;
  }
  player::PlumoString out;
  // The old text shows that a refused URL clears the output instead of leaving it.
  out.assignText("old");
  EXPECT_FALSE(files().urlToPath("", &out, false, false));
  EXPECT_STREQ(out.c_str(), "");
  // A null on either side is answered with false; in the second call there is no place for a
  // result.
  EXPECT_FALSE(files().urlToPath(nullptr, &out, false, false));
  EXPECT_FALSE(files().urlToPath("file:///x", nullptr, false, false));
}

}  // namespace
}  // namespace services::test
