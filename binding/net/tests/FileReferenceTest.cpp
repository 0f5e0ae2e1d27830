// The file-reference manager, its browses and its records on a player core,
// the dialogs answered by a queue of answers: selections, cancels, multiple
// selections, refused second browses, records whose objects were collected,
// the report table, types and creator codes, and loads and saves driven by
// the manager's service (python3's hashlib and cmp as the oracles).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/net/BrowseInfo.h"
#include "binding/net/PlatformFileReference.h"
#include "services/filereference/tests/FileDigests.h"
#include "binding/net/tests/QueuedChooser.h"
#include "services/files/tests/TestContainer.h"

namespace velmora {
namespace {

using test::sha256Of;
namespace p = abc::player;
using player::FileChoice;
using test::RunningCode;

using test::QueuedChooser;

// One event as the host was asked to dispatch it.
struct Seen {
  // Kept as a bare pointer and compared for identity in the tests, which expect the very object
  // that owns the record or the list.
  EventDispatcherObject* target;
  std::string type;
  uint32_t classId;
  // Zero for events that carry no error; the failing reports fill it with numbers such as 2038 or
  // 2048.
  int32_t errorId;
  // A copy made while the event is dispatched, so it can be read after the event and its text are
  // gone.
  std::string text;
  double loaded;
  double total;
};

// The records' host over a temporary container; events are recorded.
struct RecordingHost final : FileReferenceHost {
  CoreFileManager* fileManager() override { return &container.files; }
  platform::FileManagerFactory& workerFileManagers() override { return workerFiles; }
  // Knows a creator for one path, the one in creatorPath. For any other path it returns false and
  // leaves code untouched.
  bool creatorCode(const char* path, uint32_t& code) override {
    if (creatorPath != path) return false;
    code = 0x54455854;  // T E X T from the most significant byte
    return true;
  }
  void dispatchFileEvent(EventDispatcherObject& target, const FileReferenceEvent& event) override {
    events.push_back({&target, event.type, event.classId, event.errorId, test::text(event.text),
                      event.bytesLoaded, event.bytesTotal});
  }
  // Stands in for the construction of a list's entry: a new object from makeObject gets a record
  // of the given manager. The manager puts the path and name into that record afterwards.
  FileReference* newListEntry(FileReferenceManager& manager, EventDispatcherObject*) override {
    return manager.createFileReference(makeObject());
  }
  void appendToFileList(EventDispatcherObject* list, EventDispatcherObject* file) override {
    fileList.push_back({list, file});
  }

  // Must be set before a multiple selection is answered, since calling an empty std::function
  // throws. SetUp binds it to the fixture's dispatcher(), so the objects made for a list are
  // pinned.
  std::function<EventDispatcherObject*()> makeObject;
  services::test::TestContainer container;
  // Declared after container because its initializer reads container.root, and members are
  // initialized in the order of their declaration.
  services::ZVFileManagerFactory workerFiles{services::FileContainer::at(container.root, container.root)};
  std::string creatorPath;
  std::vector<Seen> events;
  std::vector<std::pair<EventDispatcherObject*, EventDispatcherObject*>> fileList;
};

// Since 131 is odd, i * 131 alone would repeat every 256 bytes. The i / 7919 term shifts the
// pattern by one every 7919 bytes: byte 7919 is 78 where the first term alone gives 77. Blocks
// moved or repeated by a transfer therefore tend to change the content, which the digest or cmp
// then shows.
std::string patterned(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = char((i * 131 + i / 7919) & 0xff);
  return bytes;
}

// An empty vector is a valid argument: it stands for a dialog that was accepted without a file,
// which the manager reports as a cancel.
FileChoice paths(std::vector<std::string> chosen) { return {FileChoice::Kind::kPaths, std::move(chosen)}; }
FileChoice saveTarget(std::string path) { return {FileChoice::Kind::kSaveTarget, {std::move(path)}}; }

class FileReferenceTest : public test::EventTest {
 public:
  // Returns an object that nothing keeps alive, so a caller either pins it or means it to be
  // collected. It is public because a test body, being in a derived class, could not form
  // &FileReferenceTest::unpinnedDispatcher for a protected member.
  EventDispatcherObject* unpinnedDispatcher() {
    ClassClosure* cls = top->getClassById(p::cls::EventDispatcher);
    VTable* ivtable = cls->instanceVTable();
    return ScriptObject::createSized<EventDispatcherObject>(ivtable, ivtable, cls->prototypePtr());
  }

 protected:
  void SetUp() override {
    test::EventTest::SetUp();
    // The lambda holds the fixture's this, which is fine as host is a member of the same fixture
    // and cannot outlive it.
    host.makeObject = [this] { return dispatcher(); };
    player->fileDialogs().setFileChooser(&chooser);
    inCore([&] {
      // The context's URL reappears in the security error texts of the report table, so a change
      // here has to be made there too.
      context = security().make("http://a.example/movie.swf");
      manager = std::make_unique<PlatformFileReferenceManager>(player->parts(), host);
    });
  }
  void TearDown() override {
    // A record bound to a live object is its object's to delete; the test
    // stands in for the objects' native side.
    inCore([&] {
      // Takes the head afresh on each turn, because remove() unlinks the record and the delete
      // then ends it. Following nextFile after the delete would read freed memory.
      while (FileReference* file = manager->files()) {
        manager->remove(file);
        delete file;
      }
      // The manager goes while the player whose parts it was built on still exists; the base
      // TearDown comes after it.
      manager.reset();
    });
    // The player holds the address of a member of this fixture, so it is detached before the
    // fixture is destroyed.
    player->fileDialogs().setFileChooser(nullptr);
    test::EventTest::TearDown();
  }

  EventDispatcherObject* dispatcher() { return pin(unpinnedDispatcher()); }
  ByteArrayObject* byteArray() {
    return pin(
        static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(p::cls::ByteArray))));
  }
  // A record of a new pinned object.
  FileReference* record() { return manager->createFileReference(dispatcher()); }
  // Makes context the running code's context for as long as the returned value lives. Hold it in a
  // named local across the browse; a discarded temporary would end before the browse starts.
  RunningCode code() { return RunningCode(core, firstSite.movie(), context, domainEnv); }
  void service(int times = 1) {
    run([&] {
      for (int i = 0; i < times; ++i) manager->service();
    });
  }
  // Services until an event of the type arrives, for at most twenty seconds.
  bool serviceUntil(const char* type) {
    // The loads and saves do their file work on a worker, so the number of services needed is not
    // fixed. Each round services first and looks afterwards, which gives at least one service even
    // on a slow machine. Events recorded earlier count as well, so clear host.events first when
    // the type may already be there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      service();
      for (const Seen& seen : host.events) {
        if (seen.type == type) return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Gives the worker time to produce its next chunk instead of spinning on the service.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  std::vector<std::string> types() const {
    std::vector<std::string> seen;
    for (const Seen& event : host.events) seen.push_back(event.type);
    return seen;
  }

  QueuedChooser chooser;
  RecordingHost host;
  // Made in SetUp and released in TearDown, both inside the core, rather than by the fixture's own
  // destructor.
  std::unique_ptr<PlatformFileReferenceManager> manager;
  player::SecurityContext* context = nullptr;
};

TEST_F(FileReferenceTest, AChosenFileSelectsWithItsNameAndTheOpenDialogMark) {
  chooser.answers.push_back(paths({"/docs/reports/q3.pdf"}));
  FileReference* file = nullptr;
  run([&] {
    file = record();
    // Marks the record as busy, so that the check for 0 at the end shows that the selection itself
    // ended the operation.
    ASSERT_TRUE(file->beginOperation(1));
    RunningCode running = code();
    EXPECT_TRUE(manager->browse(file, {}));
  });
  EXPECT_EQ(file->context(), context);
  service();
  EXPECT_TRUE(host.events.empty()) << "the first service only reads the answer";
  EXPECT_EQ(file->name(), "q3.pdf");
  // One of these two services dispatches the event. The exact comparison that follows also shows
  // that the other adds no second select.
  service(2);
  ASSERT_EQ(types(), std::vector<std::string>{"select"});
  EXPECT_EQ(host.events[0].target, file->scriptObject());
  EXPECT_EQ(file->path(), "/docs/reports/q3.pdf");
  EXPECT_EQ(file->fileInfo(), FileReference::kInfoOpenDialog);
  EXPECT_EQ(file->busy(), 0);
  // The browse is released once it has reported, which lets another one start.
  EXPECT_EQ(manager->currentBrowse(), nullptr);
}

TEST_F(FileReferenceTest, AnUnansweredOrCancelledDialogReportsOneCancelAtTheSecondService) {
  // Four ways to get no file: no answer queued, a default answer, an answer of the wrong kind for
  // an open browse, and a path list with nothing in it.
  const std::vector<std::deque<FileChoice>> queues = {
      {}, {FileChoice{}}, {saveTarget("/tmp/x")}, {paths({})}};
  for (const auto& queue : queues) {
    SCOPED_TRACE(queue.size());
    chooser.answers = queue;
    host.events.clear();
    FileReference* file = nullptr;
    run([&] {
      file = record();
      EXPECT_TRUE(manager->browse(file, {{}}));
    });
    service();
    EXPECT_TRUE(host.events.empty());
    service();
    ASSERT_EQ(types(), std::vector<std::string>{"cancel"});
    // The browse is over after its cancel, so more services must not repeat it.
    service(3);
    EXPECT_EQ(host.events.size(), 1u);
    EXPECT_FALSE(file->path());
    EXPECT_FALSE(file->name());
    EXPECT_EQ(file->fileInfo(), FileReference::kInfoNone);
  }
}

TEST_F(FileReferenceTest, AMultipleSelectionMakesRecordsAndActivatesThemInIndexOrder) {
  // The three paths cover how a name is cut: a slash separates in the first, a colon in the
  // second, giving "three.txt", and the third ends in its separator, giving an empty name.
  chooser.answers.push_back(paths({"/a/one.txt", "two:three.txt", "/c/"}));
  EventDispatcherObject* list = nullptr;
  run([&] {
    list = dispatcher();
    RunningCode running = code();
    EXPECT_TRUE(manager->browseMultiple(list, {}));
  });
  service(2);
  ASSERT_EQ(types(), std::vector<std::string>{"select"});
  // The list gets a single select for the whole selection; its three files get none of their own.
  EXPECT_EQ(host.events[0].target, list);
  EXPECT_EQ(host.events[0].classId, p::cls::Event);
  ASSERT_EQ(host.fileList.size(), 3u);
  // Each activation puts its record at the head: the last one leads.
  std::vector<std::string> names;
  // The name is dereferenced even for "/c/", so an empty name has to be a present value and not a
  // missing one.
  for (FileReference* file = manager->active(); file; file = file->nextActive) names.push_back(*file->name());
  EXPECT_EQ(names, (std::vector<std::string>{"", "three.txt", "one.txt"}));
  for (const auto& [owner, object] : host.fileList) EXPECT_EQ(owner, list);
  EXPECT_EQ(manager->active()->context(), context);
  EXPECT_EQ(manager->active()->fileInfo(), FileReference::kInfoOpenDialog);
}

// The refused calls cover browse, browseMultiple and save. They must neither replace the open
// BrowseInfo nor use up an answer, so the second queued answer is still there at the end.
TEST_F(FileReferenceTest, ASecondBrowseIsRefusedAndLeavesTheFirstAsItWas) {
  chooser.answers.push_back(paths({"/first.txt"}));
  chooser.answers.push_back(paths({"/second.txt"}));
  FileReference *first = nullptr, *second = nullptr;
  run([&] {
    first = record();
    second = record();
    EXPECT_TRUE(manager->browse(first, {}));
    BrowseInfo* open = manager->currentBrowse();
    EXPECT_FALSE(manager->browse(second, {}));
    EXPECT_FALSE(manager->browseMultiple(dispatcher(), {}));
    // save() signals the refusal with -1, while the two browse calls return false.
    EXPECT_EQ(manager->save(second, player::PlumoString()), -1);
    EXPECT_FALSE(manager->browse(nullptr, {}));
    EXPECT_EQ(manager->currentBrowse(), open);
    EXPECT_EQ(open->fileReference(), first);
  });
  service(2);
  ASSERT_EQ(types(), std::vector<std::string>{"select"});
  EXPECT_EQ(host.events[0].target, first->scriptObject());
  EXPECT_EQ(first->name(), "first.txt");
  EXPECT_FALSE(second->path());
  EXPECT_EQ(chooser.answers.size(), 1u) << "the refused browses showed no dialog";
}

// Made outside the test's frame, so no stale copy of the pointer keeps it.
[[gnu::noinline]] FileReference* doomedRecord(FileReferenceTest* test, PlatformFileReferenceManager& manager,
                                              EventDispatcherObject* (FileReferenceTest::*make)()) {
  // Nothing but the record is returned. The object's address may remain in dead stack slots below
  // the caller, which the test overwrites before it collects.
  return manager.createFileReference((test->*make)());
}

TEST_F(FileReferenceTest, TheApplicationFilesBrowsesByMode) {
  const std::string folder = host.container.root + "/chosen";
  ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
  chooser.answers.push_back({FileChoice::Kind::kDirectory, {folder}});
  FileReference *file = nullptr, *other = nullptr;
  run([&] {
    file = record();
    other = record();
    // An unknown mode is turned down before a browse is opened; otherwise the next call would be
    // refused as the second one.
    EXPECT_EQ(manager->browseForFile(file, 2, {}, nullptr), 0) << "no such mode";
    EXPECT_EQ(manager->browseForFile(file, 0, {}, nullptr), 1);
    EXPECT_EQ(manager->browseForFile(other, 1, {}, nullptr), 0) << "one browse at a time";
  });
  service(2);
  ASSERT_EQ(types(), std::vector<std::string>{"select"});
  EXPECT_EQ(file->path(), folder);
  EXPECT_EQ(file->name(), "chosen");
  EXPECT_EQ(file->fileInfo(), FileReference::kInfoFromFile);
  // The selection also activates the record, so later services visit it without a call to
  // activate().
  EXPECT_EQ(manager->active(), file);

  // A save browse proposes the file's name, not a folder's; an empty queue cancels.
  host.events.clear();
  run([&] {
    other->setPath(host.container.write("draft.txt", "x"));
    other->setName("draft.txt");
    player::PlumoString title;
    title.initFromText("Save as");
    EXPECT_EQ(manager->browseForFile(other, 3, {}, &title), 1);
    // Mode 3 opens the save dialog's kind of browse, where mode 0 asked for a directory.
    EXPECT_NE(dynamic_cast<SaveFileBrowse*>(manager->currentBrowse()), nullptr);
  });
  // The one queued answer went to the directory browse, so this dialog finds the queue empty and
  // cancels.
  service(2);
  EXPECT_EQ(types(), std::vector<std::string>{"cancel"});
  run([&] { EXPECT_EQ(manager->browseForFile(file, 0, {}, nullptr), 1); });
  service(2);
  EXPECT_EQ(types(), (std::vector<std::string>{"cancel", "cancel"})) << "no directory chosen";
}

// Activation puts each record at the head, so the walk meets last, doomed, first. The doomed
// record sits in the middle on purpose: the walk has to unlink it and still reach first.
TEST_F(FileReferenceTest, ARecordWhoseObjectWasCollectedIsDroppedAndTheWalkGoesOn) {
  FileReference *first = nullptr, *doomed = nullptr, *last = nullptr;
  run([&] {
    first = record();
    doomed = doomedRecord(this, *manager, &FileReferenceTest::unpinnedDispatcher);
    last = record();
    for (FileReference* file : {first, doomed, last}) {
      manager->activate(file);
      // Gives each record a pending progress event. Two events after one service then prove that
      // both live records were visited and that the doomed one reported nothing.
      file->setProgress(1, 2);
    }
  });
  inCore([&] {
    // Overwrites stale stack slots that could still hold the object's address and keep it from
    // being collected.
    gc::test::clobberStack();
    gc->collect(false);
    gc->collect(false);
  });
  // The record does not keep its object alive: the collection clears the pointer, and the next
  // service uses that to drop the record. After that service doomed is not dereferenced here.
  ASSERT_EQ(doomed->scriptObject(), nullptr);
  service();
  std::vector<FileReference*> active, files;
  for (FileReference* file = manager->active(); file; file = file->nextActive) active.push_back(file);
  for (FileReference* file = manager->files(); file; file = file->nextFile) files.push_back(file);
  EXPECT_EQ(active, (std::vector<FileReference*>{last, first}));
  EXPECT_EQ(files, (std::vector<FileReference*>{last, first}));
  ASSERT_EQ(types(), (std::vector<std::string>{"progress", "progress"}));
  EXPECT_EQ(host.events[0].target, last->scriptObject());
  EXPECT_EQ(host.events[1].target, first->scriptObject());
}

TEST_F(FileReferenceTest, ReportsFollowTheTableAndClearBusyOnTerminalCodes) {
  const struct {
    // The pair picks the row. Detail -6 gives error 2048 with code 4 but 2049 with code 7, and -7
    // gives an ioError with code 4 but no event with code 7.
    int32_t code, detail;
    const char* type;  // null: no event
    uint32_t classId;
    int32_t errorId;
    // An error's text is its number, a colon and a URL: the context's for a security error, the
    // record's own URL text for an ioError.
    const char* text;
    // Separate from the event: {4, -1} dispatches nothing and still ends the operation, while {2,
    // 0} dispatches select and leaves it running.
    bool staysBusy;
  } cases[] = {
      {0, 0, "select", p::cls::Event, 0, "", false},
      {1, 0, "cancel", p::cls::Event, 0, "", false},
      {2, 0, "select", p::cls::Event, 0, "", true},
      {3, 0, "open", p::cls::Event, 0, "", true},
      {4, -6, "securityError", p::cls::SecurityErrorEvent, 2048, "2048:http://a.example/movie.swf", false},
      {4, -7, "ioError", p::cls::IOErrorEvent, 2038, "2038:http://b.example/up", false},
      {4, -1, nullptr, 0, 0, "", false},
      {5, 0, "complete", p::cls::Event, 0, "", false},
      {6, 0, "open", p::cls::Event, 0, "", true},
      {7, -6, "securityError", p::cls::SecurityErrorEvent, 2049, "2049:http://a.example/movie.swf", false},
      {7, -7, nullptr, 0, 0, "", false},
      {8, 0, nullptr, 0, 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.detail));
    host.events.clear();
    run([&] {
      FileReference* file = record();
      file->setContext(context, firstSite.movie());
      file->setUrlText("http://b.example/up");
      ASSERT_TRUE(file->beginOperation(2));
      // A record takes one operation at a time, and a refused one must not disturb the operation
      // under way.
      EXPECT_FALSE(file->beginOperation(3));
      file->report(c.code, c.detail);
      EXPECT_EQ(file->busy() != 0, c.staysBusy);
      if (!c.type) {
        EXPECT_TRUE(host.events.empty());
        // Leaves the lambda, not the test. The record may stay busy here, as with code 8, but
        // every case makes its own.
        return;
      }
      ASSERT_EQ(host.events.size(), 1u);
      EXPECT_EQ(host.events[0].type, c.type);
      EXPECT_EQ(host.events[0].classId, c.classId);
      EXPECT_EQ(host.events[0].errorId, c.errorId);
      if (c.errorId) {
        EXPECT_EQ(host.events[0].text, c.text);
      }
      // Needed for the codes that keep the record busy, such as 3 and 6; without it the next
      // beginOperation would be refused.
      file->endOperation();
      EXPECT_TRUE(file->beginOperation(3));
    });
  }
}

TEST_F(FileReferenceTest, TypesCreatorsAndSizesComeFromTheNameAndTheFile) {
  run([&] {
    FileReference* file = record();
    EXPECT_EQ(file->fileType(), nullptr);
    file->setName("x.tar.gz");
    // The type starts at the last dot and includes it, so "x.tar.gz" gives ".gz" and not
    // ".tar.gz".
    EXPECT_STREQ(file->fileType(), ".gz");
    file->setName("a");
    EXPECT_EQ(file->fileType(), nullptr);
    // fileType() works from the current name and returns null here, while type() still has the
    // value stored for the earlier name.
    EXPECT_EQ(file->type(), ".gz") << "a name without a dot leaves the type";

    // Without a path there is no file to ask the host about, so the creator is absent.
    EXPECT_FALSE(file->creator());
    host.creatorPath = host.container.write("notes.txt", "1234567");
    file->setPath(host.creatorPath);
    EXPECT_EQ(file->creator(), "TEXT");
    uint32_t size = 0;
    EXPECT_TRUE(file->fileSize(size));
    EXPECT_EQ(size, 7u);

    const std::string sparse = host.container.root + "/sparse.bin";
    // A sparse file has the length without using the disk space. 5 GiB is 5368709120 bytes, beyond
    // the 4294967295 that a uint32_t holds; cut to 32 bits it would pass as 1073741824.
    ASSERT_EQ(std::system(("truncate -s 5G '" + sparse + "'").c_str()), 0);
    file->setPath(sparse);
    EXPECT_FALSE(file->fileSize(size));
    // A failed call sets the size to zero, replacing the 7 left from the file before.
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(file->creator());
  });
}

TEST_F(FileReferenceTest, LoadsFillTheArrayInOrderWithTheFilesBytes) {
  const uint32_t k = ChunkBuffer::kCapacity;
  const struct {
    uint32_t length;
    // A load that isn't empty reports 0 first and then the running total after each chunk. The
    // last row takes three chunks, so it holds just while 2k < 1300000 <= 3k; a new chunk capacity
    // outside that range needs a new row.
    std::vector<double> progress;  // bytesLoaded of each progress event
  } cases[] = {
      {0, {}},
      {1, {0, 1}},
      {k, {0, k}},
      {1300000, {0, k, 2.0 * k, 1300000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    host.events.clear();
    const std::string path = host.container.write("load.bin", patterned(c.length));
    FileReference* file = nullptr;
    ByteArrayObject* data = nullptr;
    run([&] {
      file = record();
      file->setPath(path);
      data = byteArray();
      ASSERT_TRUE(file->beginOperation(4));
      ASSERT_TRUE(file->startLoad(data));
      EXPECT_FALSE(file->startLoad(data)) << "one load at a time";
      // The service walks the active records. No browse has activated this one, so without the
      // call the worker's results would not be reported.
      manager->activate(file);
      // The array is handed out by loadedData() once the load is complete, not while it is being
      // filled.
      EXPECT_EQ(file->loadedData(), nullptr);
    });
    ASSERT_TRUE(serviceUntil("complete"));
    std::vector<std::string> expected = {"open"};
    std::vector<double> progress;
    for (const Seen& seen : host.events) {
      if (seen.type != "progress") continue;
      progress.push_back(seen.loaded);
      EXPECT_EQ(seen.total, c.length);
    }
    // Fixes the whole sequence: open, then the row's progress events, then complete. An empty file
    // goes straight from open to complete.
    expected.insert(expected.end(), c.progress.size(), "progress");
    expected.push_back("complete");
    EXPECT_EQ(types(), expected);
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(file->busy(), 0);
    EXPECT_EQ(file->loadedData(), data);
    EXPECT_EQ(data->length(), c.length);
    EXPECT_EQ(data->position(), 0u);
    std::string bytes(c.length, '\0');
    // Reading moves the array's position, so the check that the load left it at 0 has to come
    // before this.
    run([&] { data->file().read(bytes.data(), c.length); });
    EXPECT_EQ(sha256Of(host.container.write("loaded.bin", bytes)), sha256Of(path));
    service(3);
    EXPECT_EQ(host.events.back().type, "complete") << "nothing after complete";
  }
}

TEST_F(FileReferenceTest, ALoadOfA5GBSparseFileOrAPathWithANulByteFailsWith2038) {
  const std::string sparse = host.container.root + "/sparse.bin";
  ASSERT_EQ(std::system(("truncate -s 5G '" + sparse + "'").c_str()), 0);
  // The explicit length 2 keeps the NUL byte, which a plain C string would end at. The part before
  // it names a real file, so code that cut the path at the NUL would load "abc" and not fail.
  const std::string nul = host.container.write("real.bin", "abc") + std::string("\0x", 2);
  for (const std::string& path : {sparse, nul}) {
    host.events.clear();
    FileReference* file = nullptr;
    ByteArrayObject* data = nullptr;
    run([&] {
      file = record();
      file->setPath(path);
      data = byteArray();
      file->beginOperation(4);
      ASSERT_TRUE(file->startLoad(data));
      manager->activate(file);
    });
    ASSERT_TRUE(serviceUntil("ioError"));
    // The failure comes before anything is announced: no open event and no progress.
    ASSERT_EQ(types(), std::vector<std::string>{"ioError"});
    EXPECT_EQ(host.events[0].errorId, 2038);
    EXPECT_EQ(host.events[0].classId, p::cls::IOErrorEvent);
    EXPECT_EQ(data->length(), 0u);
    EXPECT_EQ(file->busy(), 0);
    // Back to idle after the failure, not left in a half-started state.
    EXPECT_EQ(file->loadState(), TransferState::kIdle);
  }
}

TEST_F(FileReferenceTest, SavesWriteTheArrayToTheChosenTarget) {
  for (uint32_t length : {0u, 1u, 1300000u}) {
    SCOPED_TRACE(length);
    host.events.clear();
    const std::string target = host.container.root + "/saved.bin";
    const std::string expected = host.container.write("expected.bin", patterned(length));
    chooser.answers.push_back(saveTarget(target));
    FileReference* file = nullptr;
    run([&] {
      file = record();
      ByteArrayObject* data = byteArray();
      const std::string bytes = patterned(length);
      data->file().write(bytes.data(), length);
      // Writing leaves the position at the end of the data; this moves it to the start before the
      // save.
      data->setPosition(0);
      ASSERT_TRUE(file->beginOperation(5));
      player::PlumoString name;
      name.initFromText("saved.bin");
      EXPECT_EQ(manager->save(file, name), 1);
      // The save starts while the dialog is still unanswered. Its target becomes known with the
      // select event, which is why select comes before open.
      ASSERT_TRUE(file->startSave(data));
    });
    ASSERT_TRUE(serviceUntil("complete"));
    std::vector<std::string> seen = types();
    EXPECT_EQ(seen.front(), "select");
    EXPECT_EQ(seen.back(), "complete");
    if (length == 0) {
      EXPECT_EQ(seen, (std::vector<std::string>{"select", "complete"}))
          << "an empty save has no open or progress";
    } else {
      EXPECT_EQ(seen[1], "open");
      // The event just before complete is the last progress, and it has to account for every byte
      // of the array.
      EXPECT_EQ(host.events[seen.size() - 2].loaded, length);
    }
    EXPECT_EQ(file->path(), target);
    EXPECT_EQ(file->fileInfo(), FileReference::kInfoSaveTarget);
    EXPECT_EQ(file->busy(), 0);
    EXPECT_EQ(std::system(("cmp -s '" + expected + "' '" + target + "'").c_str()), 0);
  }
}

// With no answer queued, the dialog cancels after startSave has already begun. The cancel must be
// the only event, with no ioError or complete from the save that was waiting for a target.
TEST_F(FileReferenceTest, ACancelledSaveDialogEndsTheWorkerSilently) {
  const std::string target = host.container.root + "/never.bin";
  FileReference* file = nullptr;
  run([&] {
    file = record();
    ByteArrayObject* data = byteArray();
    data->file().write("abc", 3);
    file->beginOperation(5);
    EXPECT_EQ(manager->save(file, player::PlumoString()), 1);
    ASSERT_TRUE(file->startSave(data));
  });
  service(2);
  ASSERT_EQ(types(), std::vector<std::string>{"cancel"});
  // Fifty rounds with 2 ms between them leave at least 100 ms in which a late event from the
  // worker would show up.
  for (int i = 0; i < 50; ++i) {
    service();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(types(), std::vector<std::string>{"cancel"});
  EXPECT_EQ(file->busy(), 0);
  EXPECT_NE(access(target.c_str(), F_OK), 0);
}

TEST_F(FileReferenceTest, CancelInTheMiddleStopsBothWorkers) {
  // Five chunks make the transfers long enough to be stopped on the way.
  const std::string bytes = patterned(5 * ChunkBuffer::kCapacity);
  const std::string source = host.container.write("big.bin", bytes);
  chooser.answers.push_back(saveTarget(host.container.root + "/partial.bin"));
  FileReference* file = nullptr;
  run([&] {
    file = record();
    file->setPath(source);
    // The load starts before the save because the save's selection replaces the record's path with
    // its target. The two transfers have separate states and can run on one record together.
    ASSERT_TRUE(file->startLoad(byteArray()));
    manager->activate(file);
    ByteArrayObject* data = byteArray();
    data->file().write(bytes.data(), uint32_t(bytes.size()));
    data->setPosition(0);
    EXPECT_EQ(manager->save(file, player::PlumoString()), 1);
    ASSERT_TRUE(file->startSave(data));
  });
  // Both transfers under way: the load's first bytes and the save's.
  ASSERT_TRUE(serviceUntil("select"));
  int progress = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A load of five chunks alone reports six progress events, at 0 and after each chunk, so waiting
  // for four in total leaves work to be stopped. The time limit keeps a stuck transfer from
  // hanging the test.
  while (progress < 4 && std::chrono::steady_clock::now() < deadline) {
    service();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    progress = int(std::count_if(host.events.begin(), host.events.end(),
                                 [](const Seen& seen) { return seen.type == "progress"; }));
  }
  ASSERT_GE(progress, 4);
  run([&] {
    file->stopLoad();
    file->stopSave();
  });
  const size_t seen = host.events.size();
  service(20);
  EXPECT_EQ(host.events.size(), seen) << "a stopped transfer reports nothing";
  // The last event is still a progress: stopping produces no cancel, error or complete.
  EXPECT_EQ(types().back(), "progress");
  EXPECT_EQ(file->loadState(), TransferState::kIdle);
  // A stopped load does not hand out its partly filled array.
  EXPECT_EQ(file->loadedData(), nullptr);
}

// The player's manager through the platform player's factory: made once on
// first use, serviced by the tick's media step, destroyed by the reset's
// step and with the player.
struct CountingService final : player::FileReferenceService {
  // The array belongs to the caller and must outlive the service, since even the destructor writes
  // to it.
  explicit CountingService(int* counts) : counts(counts) {}
  ~CountingService() override { ++counts[1]; }
  void service() override { ++counts[0]; }
  int* counts;  // services, destructions
};

class FactoryPlayer final : public player::test::TestPlayer {
 public:
  using TestPlayer::TestPlayer;
  // The player takes ownership of the returned service and deletes it.
  player::FileReferenceService* makeFileReferenceManager() override {
    ++made;
    return new CountingService(counts);
  }
  int made = 0;
  // Lives inside the player, so it can't be read once the player is destroyed.
  int counts[2] = {};
};

class FileReferenceFactoryTest : public player::test::PlayerTest {};

TEST_F(FileReferenceFactoryTest, ThePlayersManagerComesFromItsFactoryOnceAndGoesWithIt) {
  FactoryPlayer* made = nullptr;
  inHeap([&] {
    made = new FactoryPlayer(&globals, gc, services.seams(&clock), journal, &destroyed);
    // Lets the fixture see this player as its own until the test destroys it.
    player = made;
  });
  FileReferenceConnections connections;
  connections.attach(&made->fileDialogs());
  inCore([&] {
    connections.serviceFileReferences();
    EXPECT_EQ(made->made, 0) << "the tick makes no manager";
    player::FileReferenceService* manager = made->fileDialogs().ensureFileReferenceManager();
    EXPECT_EQ(made->fileDialogs().ensureFileReferenceManager(), manager);
    EXPECT_EQ(made->made, 1);
    connections.serviceFileReferences();
    connections.serviceFileReferences();
    // Two and not three: the first of the service calls found no manager and made none.
    EXPECT_EQ(made->counts[0], 2);
    connections.destroyLocalConnections();
    EXPECT_EQ(made->counts[1], 1);
    // The pointer is cleared along with the delete, so the next ensure call makes a new manager
    // rather than returning a dead one.
    EXPECT_EQ(made->fileDialogs().fileReferenceManager(), nullptr);
    made->fileDialogs().ensureFileReferenceManager();
    EXPECT_EQ(made->made, 2);
  });
  // The manager made last reports its end to the test, past the player.
  int kept[2] = {};
  inHeap([&] {
    // The destructor counts through this pointer while the player is going away. Redirected to the
    // local array, the count can be read afterwards without touching the player's freed memory.
    static_cast<CountingService*>(made->fileDialogs().fileReferenceManager())->counts = kept;
    made->platform().destroyPlayer(*made);
  });
  // The player is already destroyed, so the fixture must not be left with a pointer to it.
  player = nullptr;
  EXPECT_EQ(kept[1], 1) << "the player deletes its manager";
}

}  // namespace
}  // namespace velmora
