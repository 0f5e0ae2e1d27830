// The natives of FileFilter, FileReference and FileReferenceList on a player
// core whose manager is made by the player on first use: the filter table,
// the admission checks switched one at a time with the busy mark after each
// refusal, repeated downloads by version, refused default names, the upload
// table (what the record is handed, the request's changed method, the
// "ioError" of a non-HTTP URL), the file list's array, the file information
// with the privilege names a fake security callout is asked for, and
// python3's os.path.getsize as the oracle of size. The compiled members:
// save's bytes of each kind of data read back from the file its dialog
// chose, its ArgumentError "data" before any native, the extension table,
// FileFilter's constructor and load's fresh buffer.
#include "base/tests/BodyRef.h"
#include "binding/net/FileReferenceClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <regex>
#include <set>
#include <thread>
#include <variant>
#include <string>
#include <vector>

#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/net/FileReference.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/core/tests/BlockMemberCalls.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/net/BrowseInfo.h"
#include "binding/net/ClassicFileReferenceService.h"
#include "binding/net/FileFilterClasses.h"
#include "binding/net/PlatformFileReference.h"
#include "binding/net/URLRequestClasses.h"
#include "binding/net/tests/QueuedChooser.h"
#include "platform/curl/HostURLConnection.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "player/core/PlayerLoadStreams.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityScopes.h"
#include "services/files/tests/TestContainer.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateObject.h"

namespace velmora {
namespace {

namespace p = abc::player;
using player::FileChoice;
using test::callBlockMember;
using test::constructClass;
using test::RunningCode;
using test::text;

// Error texts carry their arguments; the security callout grants what a
// test lists and records every name it is asked for.
struct FileOperations : test::ArgumentTexts {
  // The name is recorded before it is judged, so asked also holds the name that was refused. What
  // is not in granted goes on to the base check, which raises the error a test compares.
  void checkPermission(PlayerAvmCore& core, PlayerToplevel* toplevel, const char* capability) override {
    asked.push_back(capability);
    if (!granted.count(capability)) test::ArgumentTexts::checkPermission(core, toplevel, capability);
  }
  std::vector<std::string> asked;
  // The grants stay until a test clears them, so a test that adds one empties the set before the
  // next case.
  std::set<std::string> granted;
};

using test::QueuedChooser;

// A record that counts the uploads it was asked to send.
struct CountingRecord final : PlatformFileReference {
  using PlatformFileReference::PlatformFileReference;
  // By default an upload stops here after being counted. Tests of the admission rules can so take
  // the native to its last step without a server.
  void sendUpload() override {
    ++uploadsSent;
    if (sendsForReal) PlatformFileReference::sendUpload();
  }
  int uploadsSent = 0;
  bool sendsForReal = false;
};

// The manager the player makes: its records count uploads, and a download
// answers what the test sets (1: started).
struct TestManager final : PlatformFileReferenceManager {
  using PlatformFileReferenceManager::PlatformFileReferenceManager;
  // Nothing is transferred. The URL and name are kept as one line, with "(none)" for a null name,
  // and the preset answer decides how the calling native goes on.
  int32_t download(FileReference*, const char* url, const char* name) override {
    downloads.push_back(std::string(url) + " " + (name ? name : "(none)"));
    return downloadAnswer;
  }
  // Every record of this manager is a CountingRecord, which is what the casts in counting and
  // classicRecord depend on.
  FileReference* makeRecord(EventDispatcherObject* object) override {
    return new CountingRecord(*this, object);
  }
  int32_t downloadAnswer = 1;
  std::vector<std::string> downloads;
};

struct Seen {
  std::string type;
  int32_t errorId;
  std::string text;
};

// Takes the place of the player's own host. Events of the records end up in seen in the order they
// are reported, instead of going to script listeners, and files and uploads run on the members
// below.
struct RecordingHost final : FileReferenceHost {
  CoreFileManager* fileManager() override { return &container.files; }
  platform::FileManagerFactory& workerFileManagers() override { return workerFiles; }
  void dispatchFileEvent(EventDispatcherObject&, const FileReferenceEvent& event) override {
    // The text is copied into a std::string, so an entry stays readable after the event is gone.
    seen.push_back({event.type, event.errorId, test::text(event.text)});
  }
  void appendToFileList(EventDispatcherObject* list, EventDispatcherObject* file) override {
    // The result of the cast is used without a check, so the list must be a
    // FileReferenceListObject, as the ones made by fileList are.
    dynamic_cast<FileReferenceListObject*>(list)->appendFile(file);
  }
  platform::curl::HostURLConnection* uploadConnection() override { return &connection; }
  // The verdict is given inside the call unless decidingPlayer is set. A refused upload has
  // therefore reported its "securityError" by the time the native returns, and tests read it
  // without servicing.
  void decideUpload(FileReference& record, std::function<void(bool)> verdict) override {
    if (decidingPlayer) return decideUploadForPlayer(decidingPlayer->parts(), record, std::move(verdict));
    verdict(allowUploads);
  }
  bool allowUploads = true;
  CorePlayer* decidingPlayer = nullptr;  // set: the player's own decision
  platform::curl::HostURLConnection connection;
  services::test::TestContainer container;
  // Built from container.root, so it has to be declared after container: members are initialized
  // in the order of their declaration.
  services::ZVFileManagerFactory workerFiles{services::FileContainer::at(container.root, container.root)};
  std::vector<Seen> seen;
};

// python3's email parser reads each body the loopback server receives.
class UploadServer {
 public:
  // The server runs for as long as this object lives and answers by the path of the URL, such as
  // "/ok" or "/status/404". A test reads the requests back as one text each.
  explicit UploadServer(const std::string& log) : m_server(PLUMO_UPLOAD_SERVER, "serve", log) {}
  std::string url(const std::string& path) const { return m_server.url(path); }
  std::vector<std::string> bodies() const { return m_server.requests(); }

 private:
  platform::curl::test::LoopbackServer m_server;
};

// What python3 prints for the expression of os and p (the path).
std::string pythonOf(const std::string& expression, const std::string& path) {
  // The expression and the path each stand between single quotes in the shell command, so neither
  // may contain one.
  const std::string command =
      "python3 -c 'import os,sys; p = sys.argv[1]; print(" + expression + ")' '" + path + "'";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty result matches no number a test expects, so a failed start shows up as a failed
  // comparison.
  if (!pipe) return out;
  char buffer[64];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // The closing newline that print adds is cut off below, so that the text can be compared
  // directly.
  pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string pythonFileSize(const std::string& path) { return pythonOf("os.path.getsize(p)", path); }

// Gives each test a player with a chooser that answers from a queue, a switchable user action and
// contexts of version 9 and 10. The script objects made by the helpers are pinned, since tests
// hold them in C++ locals across several calls.
class FileReferenceClassesTest : public test::EventTestWith<FileOperations> {
 protected:
  void SetUp() override {
    test::EventTestWith<FileOperations>::SetUp();
    // The player calls this when it first needs a manager, so it must be set before the first
    // reference or list is made. makeManagers is read at that moment, and a test can still turn it
    // off at its start.
    player->fileReferenceManagers = [this](CorePlayer& owner) -> player::FileReferenceService* {
      if (!makeManagers) return nullptr;
      manager = new TestManager(owner.parts(), host);
      return manager;
    };
    player->fileDialogs().setFileChooser(&chooser);
    player->securityContexts().setHost(&securityHost);
    // With no user action most operations that open a dialog are refused with 2176, so the default
    // is on and tests switch it off where that refusal is the point.
    securityHost.userAction = true;
    inCore([&] {
      // The version decides some rules, such as whether one reference may download twice, so there
      // is a context on each side of the change.
      swf10 = security().make("http://a.example/ten.swf", 10);
      swf9 = security().make("http://a.example/nine.swf", 9);
      application = security().application();
    });
  }
  // The chooser and the security host are members of this fixture, so the player lets go of both
  // before the base class takes it down.
  void TearDown() override {
    player->securityContexts().setHost(nullptr);
    player->fileDialogs().setFileChooser(nullptr);
    test::EventTestWith<FileOperations>::TearDown();
  }

  // Runs the body as code of the context; "" or the error it raised.
  std::string as(player::SecurityContext* context, base::test::BodyRef body) {
    // The code runs as the given context inside the first site's movie, the one callerMovie
    // reports later. The error text is kept whole, with its arguments, because many tests compare
    // those too.
    std::string thrown;
    inCore([&] {
      RunningCode code(core, firstSite.movie(), context, domainEnv);
      thrown = error(body);
    });
    return thrown;
  }
  std::string as10(base::test::BodyRef body) { return as(swf10, body); }

  FileReferenceObject* fileReference() {
    return pin(static_cast<FileReferenceObject*>(
        top->constructWithSignature(top->getClassById(p::cls::FileReference))));
  }
  FileReferenceListObject* fileList() {
    return pin(static_cast<FileReferenceListObject*>(
        top->constructWithSignature(top->getClassById(p::cls::FileReferenceList))));
  }
  // The object is created without running its constructor and filled through the setters, so that
  // nulls and empty texts can be put into each field.
  FileFilterObject* filter(const char* description, const char* extension, const char* macType = nullptr) {
    auto* made = static_cast<FileFilterObject*>(
        top->getClassById(p::cls::FileFilter)
            ->createInstance(top->getClassById(p::cls::FileFilter)->instanceVTable(),
                             top->getClassById(p::cls::FileFilter)->prototypePtr()));
    made->setDescription(description ? str(description) : nullptr);
    made->setExtension(extension ? str(extension) : nullptr);
    made->setMacType(macType ? str(macType) : nullptr);
    return pin(made);
  }
  ArrayObject* array(std::initializer_list<Atom> items) {
    ArrayObject* list = top->arrayClass()->newArray();
    uint32_t i = 0;
    for (Atom item : items) list->setUintProperty(i++, item);
    return pin(list);
  }
  // Made without the constructor as well. A null method leaves the request with whatever method it
  // starts with.
  URLRequestObject* request(const char* url, const char* method = nullptr) {
    ClassClosure* cls = top->getClassById(p::cls::URLRequest);
    auto* made =
        static_cast<URLRequestObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
    made->setUrl(str(url));
    if (method) made->setMethod(str(method));
    return pin(made);
  }
  ByteArrayObject* byteArray() {
    return pin(
        static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(p::cls::ByteArray))));
  }
  // A reference with a chosen file that may be uploaded and loaded.
  FileReferenceObject* chosen(const std::string& path) {
    // Writes into the record what a dialog would have left there: the path, the name taken from it
    // and the mark of an open dialog. Without a file an upload is refused with 2037. The record
    // exists only when the player has a manager.
    FileReferenceObject* file = fileReference();
    file->record()->setPath(path);
    file->record()->setName(FileReference::fileNameFromPath(path));
    file->record()->setFileInfo(FileReference::kInfoOpenDialog);
    return file;
  }
  CountingRecord* counting(FileReferenceObject* file) { return static_cast<CountingRecord*>(file->record()); }
  // A bare dispatcher to own records that belong to no FileReference object. The caller pins it
  // before anything else is allocated, or the collector may take it.
  EventDispatcherObject* unpinnedDispatcherForTest() {
    ClassClosure* cls = top->getClassById(p::cls::EventDispatcher);
    VTable* ivtable = cls->instanceVTable();
    return ScriptObject::createSized<EventDispatcherObject>(ivtable, ivtable, cls->prototypePtr());
  }

  RecordingHost host;
  QueuedChooser chooser;
  test::UserActionHost securityHost;
  TestManager* manager = nullptr;  // the player owns it
  bool makeManagers = true;
  player::SecurityContext* swf10 = nullptr;
  player::SecurityContext* swf9 = nullptr;
  player::SecurityContext* application = nullptr;
};

// Prints each entry as "[description|extension|macType]". A null text prints like an empty one,
// and the entry that ends the list shows up as "[||]".
std::string listText(const std::vector<player::FileFilterEntry>& list) {
  std::string out;
  for (const auto& entry : list) {
    auto text = [](const player::PlumoString& s) { return std::string(s.c_str() ? s.c_str() : ""); };
    out += "[" + text(entry.description) + "|" + text(entry.extension) + "|" + text(entry.macType) + "]";
  }
  return out;
}

TEST_F(FileReferenceClassesTest, FilterArraysConvertToTheManagersList) {
  std::string result;
  inCore([&] {
    RunningCode code(core, firstSite.movie(), swf10, domainEnv);
    // The filters are made once and shared by several rows; the pin in filter keeps them alive
    // through the whole table.
    const Atom images = filter("Images", "*.jpg;*.png")->asAtom();
    const Atom a = filter("A", "*.a")->asAtom();
    const Atom b = filter("B", "*.b")->asAtom();
    const Atom typedB = filter("B", "*.b", "BBBB")->asAtom();
    const Atom emptyType = filter("E", "*.e", "")->asAtom();
    const Atom noDescription = filter("", "*.x")->asAtom();
    const Atom nullExtension = filter("X", nullptr)->asAtom();
    // An entry that is no usable filter ends the list, so {a, 42, b} yields A alone, and as the
    // first entry it is the error 2097. Mac types must be given for all filters or for none, in
    // either order, and an empty type counts as none, which is why E and A go together.
    const struct {
      const char* what;
      ArrayObject* list;
      const char* expected;
    } cases[] = {
        {"one filter", array({images}), "[Images|*.jpg;*.png|][||]"},
        {"a number ends the list", array({a, makeIntAtom(42), b}), "[A|*.a|][||]"},
        {"a number first", array({makeIntAtom(42), a}), "ArgumentError 2097: 2097:||"},
        {"an empty description first", array({noDescription}), "ArgumentError 2097: 2097:||"},
        {"a null extension later", array({a, nullExtension, b}), "[A|*.a|][||]"},
        {"untyped then typed", array({a, typedB}), "ArgumentError 2097: 2097:||"},
        {"typed then untyped", array({typedB, a}), "ArgumentError 2097: 2097:||"},
        {"an empty type is absent", array({emptyType, a}), "[E|*.e|][A|*.a|][||]"},
        {"types throughout", array({typedB, typedB}), "[B|*.b|BBBB][B|*.b|BBBB][||]"},
    };
    for (const auto& c : cases) {
      std::string got;
      const std::string thrown = error([&] { got = listText(parseFileFilterArray(top, c.list)); });
      // A row expects either a list or an error, and one column serves both: the error text is
      // compared if there was one, else the printed list.
      EXPECT_EQ(thrown.empty() ? got : thrown, c.expected) << c.what;
    }
    // The setters keep what they are given, null included.
    FileFilterObject* kept = filter("D", "*.d", "TYPE");
    kept->setMacType(nullptr);
    EXPECT_EQ(kept->macType(), nullptr);
    EXPECT_EQ(test::text(kept->extension()), "*.d");
  });
  (void)result;
}

// One operation with every switch off but one; the expected refusal and the
// busy word afterwards (the mark made before the call stays unless the
// operation's refusal comes after its own mark or is the 2086 of a load or
// save).
TEST_F(FileReferenceClassesTest, AdmissionChecksRefuseInTheirOrder) {
  // Each value turns on a single obstacle, so the refusal can be traced to one check. The Listed
  // values also put the caller on the list of exempted movies.
  enum Switch {
    kNetworkingNone,
    kTransfer,
    kUpload,
    kUploadListed,
    kDownload,
    kDownloadListed,
    kNoUser,
    kDialog,
    kBusy
  };
  // busyBefore is the mark set on the file before the call, and busyAfter the mark expected when
  // it has returned or thrown.
  struct Case {
    const char* operation;
    Switch on;
    const char* expected;
    int32_t busyBefore;
    int32_t busyAfter;
  };
  // The lists exempt browse, upload and download, but not load and save, which still give 2086.
  // Load and upload open no dialog and pass without a user action. The load and save rows that
  // start busy and give 2086 show that this check comes before the busy check, whose error would
  // be 2174, and that it clears the mark.
  const Case cases[] = {
      {"browse", kNetworkingNone,
       "SecurityError 2146: 2146:http://a.example/ten.swf|FileReference.browse|none", 0, 0},
      {"browse", kTransfer, "IllegalOperationError 2086: 2086:||", 0, 0},
      {"browse", kUpload, "IllegalOperationError 2086: 2086:||", 0, 0},
      {"browse", kUploadListed, "", 0, FileReferenceObject::kBrowse},
      {"browse", kDownload, "", 0, FileReferenceObject::kBrowse},
      {"browse", kNoUser, "IllegalOperationError 2176: 2176:||", 0, 0},
      {"browse", kDialog, "IllegalOperationError 2041: 2041:||", 0, 0},
      {"browse", kBusy, "IllegalOperationError 2174: 2174:||", 3, 3},
      {"download", kTransfer, "IllegalOperationError 2086: 2086:||", 0, 0},
      {"download", kDownload, "IllegalOperationError 2086: 2086:||", 0, 0},
      {"download", kDownloadListed, "", 0, FileReferenceObject::kDownload},
      {"download", kUpload, "", 0, FileReferenceObject::kDownload},
      {"download", kNoUser, "IllegalOperationError 2176: 2176:||", 0, 0},
      {"download", kDialog, "IllegalOperationError 2041: 2041:||", 0, 0},
      {"download", kBusy, "IllegalOperationError 2174: 2174:||", 3, 3},
      {"upload", kTransfer, "IllegalOperationError 2086: 2086:||", 0, 0},
      {"upload", kUpload, "IllegalOperationError 2086: 2086:||", 0, 0},
      {"upload", kUploadListed, "", 0, FileReferenceObject::kUpload},
      {"upload", kNoUser, "", 0, FileReferenceObject::kUpload},
      {"upload", kBusy, "IllegalOperationError 2174: 2174:||", 1, 1},
      {"load", kTransfer, "IllegalOperationError 2086: 2086:||", 1, 0},
      {"load", kUploadListed, "IllegalOperationError 2086: 2086:||", 1, 0},
      {"load", kNoUser, "", 0, FileReferenceObject::kLoad},
      {"load", kBusy, "IllegalOperationError 2174: 2174:||", 1, 1},
      {"save", kTransfer, "IllegalOperationError 2086: 2086:||", 1, 0},
      {"save", kDownloadListed, "IllegalOperationError 2086: 2086:||", 1, 0},
      {"save", kNoUser, "IllegalOperationError 2176: 2176:||", 0, 0},
      {"save", kDialog, "IllegalOperationError 2041: 2041:||", 0, 0},
      {"save", kBusy, "IllegalOperationError 2174: 2174:||", 2, 2},
      {"list", kNetworkingNone,
       "SecurityError 2146: 2146:http://a.example/ten.swf|FileReferenceList.browse|none", 0, 0},
      {"list", kUpload, "IllegalOperationError 2086: 2086:||", 0, 0},
      {"list", kUploadListed, "", 0, 0},
      {"list", kNoUser, "IllegalOperationError 2176: 2176:||", 0, 0},
      {"list", kDialog, "IllegalOperationError 2041: 2041:||", 0, 0},
  };
  const std::string path = host.container.write("admitted.bin", "abc");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.on));
    player::ZVGlobals& g = globals;
    // The player and its globals are shared by all rows, so each switch is put back before one is
    // turned on.
    g.restrictions = {};
    g.uploadCallers.clear();
    g.downloadCallers.clear();
    player->embedding().setAllowNetworking(0);
    securityHost.userAction = true;
    switch (c.on) {
      case kNetworkingNone:
        player->embedding().setAllowNetworking(2);
        break;
      case kTransfer:
        g.restrictions.localFileRead = true;
        break;
      case kUploadListed:
        g.uploadCallers = {"HTTP://A.EXAMPLE/TEN.SWF"};
        // Falls through on purpose: an exemption can only be seen while the restriction it lifts
        // is on.
        [[fallthrough]];
      case kUpload:
        g.restrictions.fileUpload = true;
        break;
      case kDownloadListed:
        g.downloadCallers = {"http://a.example/TEN.swf"};
        [[fallthrough]];
      case kDownload:
        g.restrictions.fileDownload = true;
        break;
      case kNoUser:
        securityHost.userAction = false;
        break;
      // kDialog and kBusy need objects that do not exist yet, so they are set up below.
      default:
        break;
    }
    FileReferenceObject* file = nullptr;
    FileReferenceObject* other = nullptr;
    FileReferenceListObject* list = nullptr;
    // The preparation is a call of its own, so that an error in it is not taken for the refusal
    // under test.
    std::string thrown = as10([&] {
      file = chosen(path);
      other = fileReference();
      list = fileList();
      if (c.on == kDialog) {
        // A browse of another reference leaves its dialog open, and the operation under test then
        // meets the manager's one current browse and gives 2041.
        ASSERT_TRUE(other->browse(nullptr));
      }
      if (c.busyBefore) {
        ASSERT_TRUE(file->record()->beginOperation(c.busyBefore));
      }
    });
    ASSERT_EQ(thrown, "");
    // Exactly one of these runs per row. The list has no busy mark on the file, so its rows expect
    // 0 afterwards even when the browse is admitted.
    thrown = as10([&] {
      const std::string op = c.operation;
      if (op == "browse") file->browse(nullptr);
      if (op == "download") file->download(request("http://files.example/report.pdf"), nullptr);
      if (op == "upload") file->upload(request("http://files.example/in", "POST"), str("Filedata"), false);
      if (op == "load") file->load(byteArray());
      if (op == "save") file->save(byteArray(), str("out.bin"));
      if (op == "list") list->browse(nullptr);
    });
    EXPECT_EQ(thrown, c.expected);
    EXPECT_EQ(file->record()->busy(), c.busyAfter);
    // Nothing a refusal started is left behind for the next case.
    inCore([&] {
      // Loads, saves and the mark are ended first. The loop below then services the manager until
      // the open dialog has closed, or the next row would start with a current browse and fail
      // with 2041.
      file->record()->stopLoad();
      file->record()->stopSave();
      file->record()->endOperation();
      while (manager->currentBrowse()) manager->service();
    });
  }
}

TEST_F(FileReferenceClassesTest, DownloadsTwiceByVersionAndRefusesBadDefaultNames) {
  // Code of version 9 may start a second download on a reference whose first is still marked, and
  // code of version 10 gets 2174.
  for (player::SecurityContext* context : {swf9, swf10}) {
    FileReferenceObject* file = nullptr;
    ASSERT_EQ(as(context, [&] { file = fileReference(); }), "");
    EXPECT_EQ(as(context, [&] { file->download(request("http://files.example/a.pdf"), nullptr); }), "");
    const std::string second =
        as(context, [&] { file->download(request("http://files.example/b.pdf"), str("b.pdf")); });
    EXPECT_EQ(second, context == swf9 ? "" : "IllegalOperationError 2174: 2174:||");
  }
  // Three lines for four calls: the refused second download of version 10 did not reach the
  // manager. A null name arrives there as null and is not replaced by one from the URL.
  EXPECT_EQ(manager->downloads,
            (std::vector<std::string>{"http://files.example/a.pdf (none)", "http://files.example/b.pdf b.pdf",
                                      "http://files.example/a.pdf (none)"}));
  // Separators, the two directory names, a control character and a percent sign are all refused as
  // default names. The error comes with the busy mark clear, so the reference can be used again.
  for (const char* name : {"a/b.pdf", "..", ".", "back\\slash", "tab\there", "50%"}) {
    SCOPED_TRACE(name);
    FileReferenceObject* file = nullptr;
    const std::string thrown = as10([&] {
      file = fileReference();
      file->download(request("http://files.example/c.pdf"), str(name));
    });
    EXPECT_EQ(thrown, "IllegalOperationError 2087: 2087:||");
    EXPECT_EQ(file->record()->busy(), 0);
  }
  // Still the three from before, so the names were judged ahead of the manager.
  EXPECT_EQ(manager->downloads.size(), 3u);
  // A ByteArray body, and the manager's refusals.
  EXPECT_EQ(as10([&] {
              // A ByteArray as the request's data cannot go with a download, and gives 2127 before
              // the manager is asked.
              URLRequestObject* post = request("http://files.example/d.pdf", "POST");
              post->setData(byteArray()->asAtom());
              fileReference()->download(post, nullptr);
            }),
            "ArgumentError 2127: 2127:||");
  // An answer of 0 raises no error yet starts nothing, and -2 and -3 share the error 2039.
  const std::pair<int32_t, const char*> answers[] = {{0, ""},
                                                     {-1, "IllegalOperationError 2041: 2041:||"},
                                                     {-2, "IllegalOperationError 2039: 2039:||"},
                                                     {-3, "IllegalOperationError 2039: 2039:||"},
                                                     {-4, "IllegalOperationError 2087: 2087:||"}};
  for (const auto& [answer, expected] : answers) {
    manager->downloadAnswer = answer;
    FileReferenceObject* file = nullptr;
    EXPECT_EQ(as10([&] {
                file = fileReference();
                file->download(request("http://files.example/e.pdf"), nullptr);
              }),
              expected)
        << answer;
    // None of these answers means a running download, so the mark must be gone for 0 as well as
    // for the errors.
    EXPECT_EQ(file->record()->busy(), 0) << answer;
  }
}

TEST_F(FileReferenceClassesTest, UploadsHandTheRecordWhatItSends) {
  const std::string path = host.container.write("upload.txt", "payload");
  struct Case {
    const char* what;
    bool unencoded;
    const char* method;
    const char* expected;
    int sends;
  };
  // A form upload accepts GET and refuses PUT, while an unencoded one accepts PUT and refuses GET,
  // whatever its case. A refused method sends nothing.
  const Case cases[] = {
      {"upload put", false, "PUT", "ArgumentError 2004: 2004:||", 0},
      {"unencoded put", true, "PUT", "", 1},
      {"unencoded Get", true, "Get", "ArgumentError 2004: 2004:||", 0},
      {"upload GET", false, "GET", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileReferenceObject* file = nullptr;
    URLRequestObject* sent = nullptr;
    // The reference is made and the privilege granted in a call of their own, so the second call
    // holds just the steps whose error is compared.
    std::string thrown = as(application, [&] {
      file = chosen(path);
      sent = request("http://files.example/in");
      // Privileged code may name any method.
      operations.granted.insert("httpAll");
    });
    ASSERT_EQ(thrown, "");
    thrown = as(application, [&] {
      URLRequestObject* fresh = request("http://files.example/in");
      // The method is set after the grant, since setMethod asks for that privilege before it takes
      // a name like PUT.
      fresh->setMethod(str(c.method));
      sent = fresh;
      if (c.unencoded) file->uploadUnencoded(fresh);
      else file->upload(fresh, str("Filedata"), false);
    });
    EXPECT_EQ(thrown, c.expected);
    EXPECT_EQ(counting(file)->uploadsSent, c.sends);
    // The counting record does not really send, so an accepted upload stays marked as busy and its
    // mark can be checked.
    EXPECT_EQ(file->record()->busy(), c.sends ? FileReferenceObject::kUpload : 0);
    operations.granted.clear();
  }

  // A GET upload: the variables in the query, no form fields, the request
  // left posting.
  FileReferenceObject* file = nullptr;
  URLRequestObject* get = nullptr;
  // A form upload always posts, so the variables of a GET request are moved into the query, and
  // "/in" becomes "/in?a=1&b=2". They must then be missing from the form, or the server would get
  // them twice.
  EXPECT_EQ(as10([&] {
              file = chosen(path);
              get = request("http://files.example/in", "GET");
              get->setData(str("a=1&b=2")->asAtom());
              file->upload(get, str("picked"), true);
            }),
            "");
  inCore([&] {
    FileUploadRequest& sent = file->record()->uploadRequest();
    EXPECT_STREQ(sent.url.m_url.c_str(), "http://files.example/in?a=1&b=2");
    EXPECT_EQ(sent.fieldName, "picked");
    EXPECT_TRUE(sent.testUpload);
    EXPECT_EQ(sent.mode, FileUploadRequest::kMultipart);
    EXPECT_FALSE(file->record()->postData());
    // The native changes the script's own request object, not a copy, so the script reads "POST"
    // from it afterwards.
    EXPECT_EQ(test::text(get->method()), "POST");
    EXPECT_EQ(sent.headerLines, "");
  });

  // A POST keeps its variables as form fields; header lines by the rule
  // (a privileged request tells whether its script set the content type).
  const struct {
    const char* what;
    bool unencoded;
    bool privileged;
    bool headers;
    bool extraHeader;
    const char* lines;
  } headerCases[] = {
      {"no requestHeaders", false, false, false, false, ""},
      {"a bare content type", false, false, true, false, ""},
      {"a header", false, false, true, true, "\r\nX-Trace: 7"},
      {"unencoded, content type not given", true, false, true, true, "\r\nX-Trace: 7"},
      {"unencoded with its own content type", true, true, true, true, "text/plain\r\nX-Trace: 7"},
  };
  for (const auto& h : headerCases) {
    SCOPED_TRACE(h.what);
    if (h.privileged) operations.granted.insert("httpAll");
    FileReferenceObject* posting = nullptr;
    // The privileged row needs the application's context as well as the grant.
    EXPECT_EQ(as(h.privileged ? application : swf10,
                 [&] {
                   posting = chosen(path);
                   URLRequestObject* post = request("http://files.example/in", "POST");
                   post->setData(str("a=1&b=2")->asAtom());
                   post->setContentType(str("text/plain"));
                   if (h.headers) {
                     // An empty array is not the same as no array: the second row has request
                     // headers without any entry and still expects no lines.
                     ArrayObject* list = array({});
                     if (h.extraHeader) {
                       ScriptObject* header =
                           top->constructWithSignature(top->getClassById(p::cls::URLRequestHeader));
                       // The header is filled through its public properties, as script would do
                       // it, and then stored as the array's first entry.
                       top->setPublicProperty(header->asAtom(), "name", str("X-Trace")->asAtom());
                       top->setPublicProperty(header->asAtom(), "value", str("7")->asAtom());
                       list->setUintProperty(0, header->asAtom());
                     }
                     post->setRequestHeaders(list);
                   }
                   if (h.unencoded) posting->uploadUnencoded(post);
                   else posting->upload(post, str("Filedata"), false);
                 }),
              "");
    EXPECT_EQ(posting->record()->uploadRequest().headerLines, h.lines);
    // The variables stay apart from the URL and the headers for a POST, in the unencoded uploads
    // too.
    EXPECT_EQ(posting->record()->postData().value_or("(none)"), "a=1&b=2");
    operations.granted.clear();
  }

  // Refusals: no file chosen, empty and null field names, a non-HTTP URL.
  FileReferenceObject* fresh = nullptr;
  // A reference that has no file fails before it is marked, so it stays free for a browse.
  EXPECT_EQ(as10([&] {
              fresh = fileReference();
              fresh->upload(request("http://files.example/in", "POST"), str("Filedata"), false);
            }),
            "IllegalOperationError 2037: 2037:||");
  EXPECT_EQ(fresh->record()->busy(), 0);
  // The empty field name and the null one are different errors, and both name the parameter. A
  // null request is reported under its own name.
  EXPECT_EQ(as10([&] { chosen(path)->upload(request("http://files.example/in", "POST"), str(""), false); }),
            "ArgumentError 2085: 2085:uploadDataFieldName||");
  EXPECT_EQ(as10([&] { chosen(path)->upload(request("http://files.example/in", "POST"), nullptr, false); }),
            "TypeError 2007: 2007:uploadDataFieldName||");
  EXPECT_EQ(as10([&] { chosen(path)->upload(nullptr, str("Filedata"), false); }),
            "TypeError 2007: 2007:request||");
  host.seen.clear();
  FileReferenceObject* ftp = nullptr;
  // A URL that is not HTTP raises no error in the caller. It is reported as an event inside the
  // call, with the URL as its text, and the mark is gone again when the call returns.
  EXPECT_EQ(as10([&] {
              ftp = chosen(path);
              ftp->upload(request("ftp://files.example/in", "POST"), str("Filedata"), false);
            }),
            "");
  ASSERT_EQ(host.seen.size(), 1u);
  EXPECT_EQ(host.seen[0].type, "ioError");
  EXPECT_EQ(host.seen[0].errorId, 2039);
  EXPECT_EQ(host.seen[0].text, "ftp://files.example/in");
  EXPECT_EQ(ftp->record()->busy(), 0);
  EXPECT_EQ(counting(ftp)->uploadsSent, 0);
}

TEST_F(FileReferenceClassesTest, TheFileListIsReplacedByEveryAdmittedBrowse) {
  FileReferenceListObject* list = nullptr;
  ArrayObject* kept = nullptr;
  const std::string first = host.container.write("one.txt", "1");
  const std::string second = host.container.write("two.txt", "22");
  // The dialog takes its answer when it opens.
  chooser.answers.push_back({FileChoice::Kind::kPaths, {first, second}});
  // The first list of the player: the manager is made by its browse.
  EXPECT_EQ(as10([&] {
              // The list of files is null until the first browse, and script can tell by that
              // whether one was ever admitted.
              list = fileList();
              EXPECT_EQ(list->fileList(), nullptr);
              EXPECT_TRUE(list->browse(array({filter("Text", "*.txt")->asAtom()})));
              // The browse remembers who called it, since the answer arrives later when no script
              // of that caller is running.
              EXPECT_EQ(list->callerContext(), swf10);
              EXPECT_EQ(list->callerMovie(), firstSite.movie());
            }),
            "");
  // The dialog's answer is taken up by servicing the manager. The bound of three keeps a browse
  // that does not end from hanging the test.
  run([&] {
    for (int i = 0; i < 3 && manager->currentBrowse(); ++i) manager->service();
  });
  ASSERT_EQ(manager->currentBrowse(), nullptr);
  // Two files were chosen, but the list reports one "select" for both.
  ASSERT_EQ(host.seen.size(), 1u);
  EXPECT_EQ(host.seen[0].type, "select");
  kept = list->fileList();
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->getLength(), 2u);
  std::vector<std::string> names;
  ASSERT_EQ(as10([&] {
              for (uint32_t i = 0; i < 2; ++i) {
                // The entries are full references of their own, in the order the chooser gave the
                // paths.
                auto* entry = static_cast<FileReferenceObject*>(atomPtr(kept->getUintProperty(i)));
                names.push_back(test::text(entry->name()));
              }
            }),
            "");
  EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));

  // A refusal leaves the list; an admitted browse replaces it, even when no
  // dialog opens, and the kept array stays as it was.
  pin(kept);
  // The missing user action is found before the list is touched, so script keeps its earlier
  // result.
  securityHost.userAction = false;
  EXPECT_EQ(as10([&] { list->browse(nullptr); }), "IllegalOperationError 2176: 2176:||");
  EXPECT_EQ(list->fileList(), kept);
  securityHost.userAction = true;
  // The bad filter is found after the list has been replaced, so the call fails and still leaves a
  // new, empty list behind.
  EXPECT_EQ(as10([&] { list->browse(array({makeIntAtom(42)})); }), "ArgumentError 2097: 2097:||");
  EXPECT_NE(list->fileList(), kept);
  EXPECT_EQ(list->fileList()->getLength(), 0u);
  EXPECT_EQ(kept->getLength(), 2u);
}

TEST_F(FileReferenceClassesTest, AListWithoutAManagerGetsANewEmptyListAndFalse) {
  // Must come before the first reference or list, whose creation is what asks the player for its
  // manager.
  makeManagers = false;
  EXPECT_EQ(as10([&] {
              FileReferenceListObject* list = fileList();
              // Without a manager the list answers false and raises no error, while browse on a
              // single reference raises 2014.
              EXPECT_FALSE(list->browse(nullptr));
              ASSERT_NE(list->fileList(), nullptr);
              EXPECT_EQ(list->fileList()->getLength(), 0u);
              // A reference without a manager: nothing to browse with.
              FileReferenceObject* file = fileReference();
              EXPECT_EQ(file->record(), nullptr);
              EXPECT_EQ(error([&] { file->browse(nullptr); }), "IllegalOperationError 2014: 2014:||");
              // Reading the name fails as for a reference without a file, not with the error of
              // the missing manager.
              EXPECT_EQ(error([&] { file->name(); }), "IllegalOperationError 2037: 2037:||");
            }),
            "");
}

TEST_F(FileReferenceClassesTest, PrivilegeChecksAskForTheNamesTheFlagsNeed) {
  enum Check { kRead, kWrite, kPath, kFile };
  // The asked names are the full chain for these flags, in order. An empty list means the check
  // passes without asking.
  struct Case {
    uint8_t flags;
    bool application;
    Check check;
    std::vector<std::string> asked;
  };
  // When 0x20 and 0x10 are both set the read check asks for "fileTemp" alone. 0x40 frees just the
  // application from the read check, and in the row 0x69 the write check asks for
  // "fileWriteResource" first and then goes on to "fileTemp".
  const Case cases[] = {
      {0x01, false, kRead, {}},
      {0x00, false, kRead, {"fileRead"}},
      {0x20, false, kRead, {"fileTemp"}},
      {0x30, false, kRead, {"fileTemp"}},
      {0x10, false, kRead, {"fileAppstore"}},
      {0x40, false, kRead, {"fileRead"}},
      {0x40, true, kRead, {}},
      {0x00, false, kWrite, {}},
      {0x04, false, kWrite, {}},
      {0x01, false, kWrite, {"fileWrite"}},
      {0x08, false, kWrite, {"fileWrite"}},
      {0x19, false, kWrite, {"fileAppstore"}},
      {0x69, false, kWrite, {"fileWriteResource", "fileTemp"}},
      {0x00, false, kPath, {"filePathAccess"}},
      {0x00, false, kFile, {"file"}},
  };
  const std::string path = host.container.write("private.txt", "secret");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.check));
    FileReferenceObject* file = nullptr;
    ASSERT_EQ(as10([&] { file = chosen(path); }), "");
    // Replaces the flags that chosen has set, so that the row's value alone decides.
    inCore([&] { file->record()->setFileInfo(c.flags); });
    // Everything granted: the names asked, in order.
    operations.asked.clear();
    // With everything granted no check stops early, and asked shows the whole chain.
    operations.granted = {"file",           "fileRead", "fileWrite",        "fileAppstore",
                          "filePathAccess", "fileTemp", "fileWriteResource"};
    const std::string thrown = as(c.application ? application : swf10, [&] {
      if (c.check == kRead) file->checkReadPrivilege();
      if (c.check == kWrite) file->checkWritePrivilege();
      if (c.check == kPath) file->checkPathAccessPrivilege();
      if (c.check == kFile) file->checkFilePrivilege();
    });
    EXPECT_EQ(thrown, "");
    EXPECT_EQ(operations.asked, c.asked);
    // Nothing granted: the first name asked is the refusal.
    operations.granted.clear();
    // Emptied again, because the second run is compared by itself.
    operations.asked.clear();
    const std::string refused = as(c.application ? application : swf10, [&] {
      if (c.check == kRead) file->checkReadPrivilege();
      if (c.check == kWrite) file->checkWritePrivilege();
      if (c.check == kPath) file->checkPathAccessPrivilege();
      if (c.check == kFile) file->checkFilePrivilege();
    });
    EXPECT_EQ(refused.empty(), c.asked.empty()) << refused;
    if (!c.asked.empty()) {
      // The check stops at its first refusal, so the later names of a chain are not asked for: the
      // row 0x69 leaves "fileWriteResource" alone here.
      EXPECT_EQ(operations.asked, std::vector<std::string>{c.asked.front()});
    }
  }

  // A fresh reference: no name, no path for the path checks, but the file
  // privilege needs none.
  operations.granted = {"file"};
  // The name and the read check need a file and give 2037 without one. The plain file privilege is
  // about the caller and passes.
  EXPECT_EQ(as10([&] {
              FileReferenceObject* fresh = fileReference();
              EXPECT_EQ(error([&] { fresh->name(); }), "IllegalOperationError 2037: 2037:||");
              EXPECT_EQ(error([&] { fresh->checkReadPrivilege(); }), "IllegalOperationError 2037: 2037:||");
              EXPECT_EQ(error([&] { fresh->checkFilePrivilege(); }), "");
            }),
            "");
  operations.granted.clear();
}

TEST_F(FileReferenceClassesTest, SetFileInfoPointsAtThePathAndForcesTheLowFlags) {
  const std::string path = host.container.write("notes.text", std::string(1234, 'n'));
  FileReferenceObject* file = nullptr;
  // Grants the second of the two names that the write check will ask for; the first follows right
  // before that check.
  operations.granted = {"fileWrite"};
  EXPECT_EQ(as10([&] {
              file = fileReference();
              // The flags given are joined with the low four bits, so 0x40 | 0x0F reads back as
              // 0x4F. The last argument is kept apart from them and comes back as 77.
              file->setFileInfo(str(path.c_str()), 0x40, 77);
              EXPECT_EQ(file->fileInfo(), 77u);
              EXPECT_EQ(file->accessFlags(), 0x4F);
              EXPECT_EQ(test::text(file->name()), "notes.text");
              // The type is the extension with its dot, while the compiled extension property
              // gives it without.
              EXPECT_EQ(test::text(file->type()), ".text");
              EXPECT_EQ(file->creator(), nullptr);
              operations.asked.clear();
              // The caller is not the application, so 0x40 by itself would have asked for
              // "fileRead". The forced bits let the read pass without a question.
              file->checkReadPrivilege();
              EXPECT_TRUE(operations.asked.empty());
              operations.granted.insert("fileWriteResource");
              file->checkWritePrivilege();
              EXPECT_EQ(operations.asked, (std::vector<std::string>{"fileWriteResource", "fileWrite"}));
              EXPECT_EQ(std::to_string(uint64_t(file->size())), pythonFileSize(path));
            }),
            "");
  // The modification time in whole milliseconds, as python3's os.stat has it.
  ASSERT_EQ(std::system(("touch -m -d @1234567890.5678 '" + path + "'").c_str()), 0);
  EXPECT_EQ(as10([&] {
              auto* modified = static_cast<DateObject*>(file->modificationDate());
              EXPECT_EQ(std::to_string(int64_t(modified->value())),
                        pythonOf("os.stat(p).st_mtime_ns // 1000000", path));
              // The creation time depends on the file system, so the test asks just for a valid
              // date.
              EXPECT_FALSE(std::isnan(static_cast<DateObject*>(file->creationDate())->value()));
            }),
            "");
  operations.granted.clear();
  // A size past 32 bits is a Number, not a cut value.
  const std::string sparse = host.container.root + "/sparse.bin";
  // truncate sets the length without writing data. 5G is 5368709120 bytes, more than the
  // 4294967296 values that 32 bits can hold.
  ASSERT_EQ(std::system(("truncate -s 5G '" + sparse + "'").c_str()), 0);
  EXPECT_EQ(as10([&] {
              file->setFileInfo(str(sparse.c_str()), 0, 0);
              EXPECT_EQ(std::to_string(uint64_t(file->size())), pythonFileSize(sparse));
              file->setFileInfo(str((host.container.root + "/missing.bin").c_str()), 0, 0);
              // Pointing a reference at a missing file raises nothing; the IOError comes when the
              // size is read.
              EXPECT_EQ(error([&] { file->size(); }).rfind("IOError", 0), 0u);
            }),
            "");
}

// Fractions are cut toward zero, so -1.5 becomes -1 and not -2. For -0.5 the cut would leave a
// negative zero, which has to become a plain 0. Dates reach as far as 8.64e15 ms on either side of
// 1970, as ECMAScript defines it, and what lies beyond or is not finite becomes NaN.
TEST_F(FileReferenceClassesTest, FileTimesBecomeDateValues) {
  EXPECT_EQ(FileReferenceObject::dateTimeValue(1.5), 1.0);
  EXPECT_EQ(FileReferenceObject::dateTimeValue(-1.5), -1.0);
  EXPECT_FALSE(std::signbit(FileReferenceObject::dateTimeValue(-0.5)));
  EXPECT_EQ(FileReferenceObject::dateTimeValue(8.64e15), 8.64e15);
  EXPECT_TRUE(std::isnan(FileReferenceObject::dateTimeValue(9e15)));
  EXPECT_TRUE(std::isnan(FileReferenceObject::dateTimeValue(-9e15)));
  EXPECT_TRUE(std::isnan(FileReferenceObject::dateTimeValue(INFINITY)));
  EXPECT_TRUE(std::isnan(FileReferenceObject::dateTimeValue(NAN)));
}

TEST_F(FileReferenceClassesTest, NativesAreReachedThroughTheirBindings) {
  EXPECT_EQ(as(swf9,
               [&] {
                 // A reference that has loaded nothing raises an error when its data is read by
                 // version 9 code.
                 FileReferenceObject* file = fileReference();
                 const Atom none = top->getPublicProperty(file->asAtom(), "data");
                 (void)none;
               }),
            "IllegalOperationError 2014: 2014:||");
  // With no user action the browse fails with 2176, an error the native itself raises, so seeing
  // it shows that the binding led there without a dialog being opened.
  securityHost.userAction = false;
  EXPECT_EQ(as10([&] {
              FileReferenceObject* file = fileReference();
              Multiname name;
              core->playerPool()->parseMultiname(p::mn::FileReference_browse, name);
              // One argument follows the receiver, a null filter list.
              Atom argv[] = {file->asAtom(), kNullObjectAtom};
              top->callPropertyByBinding(argv[0], &name, 1, argv, file->vtable,
                                         top->lookupBinding(file->vtable->traits, &name));
            }),
            "IllegalOperationError 2176: 2176:||");
  EXPECT_EQ(as10([&] {
              FileFilterObject* made = filter("D", "*.d");
              // Writes and reads the value as script does, through the property's setter and
              // getter.
              top->setPublicProperty(made->asAtom(), "macType", str("TEXT")->asAtom());
              EXPECT_EQ(test::text(atomToString(core, top->getPublicProperty(made->asAtom(), "macType"))),
                        "TEXT");
            }),
            "");
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The player's policy files, as far as the upload decision goes: none
// grants; every question is counted.
struct NoPolicyFiles final : player::SecurityHost {
  // The user action is reported as present, so that it cannot be the reason for a refusal.
  bool userActionInProgress() override { return true; }
  void checkPolicyFiles(player::SecurityCallbackData* record) override {
    ++asked;
    // The question is answered before the call returns, so an upload that depends on it is decided
    // by the time the native is back. The record is not used after this.
    player::SecurityCallbackData::complete(record, false);
  }
  int asked = 0;
};

// Uses the same fixture with uploads that really go out, to a server on the loopback address.
class FileUploadTest : public FileReferenceClassesTest {
 protected:
  // Starts an upload of the file through the native, the record sending.
  FileReferenceObject* startUpload(const std::string& path, const std::string& url, const char* field,
                                   const char* postData = nullptr,
                                   player::SecurityContext* context = nullptr) {
    // Expects the native to accept the call and returns with the upload under way; what becomes of
    // it is seen in host.seen. The context defaults to the version 10 movie.
    FileReferenceObject* file = nullptr;
    EXPECT_EQ(as(context ? context : swf10,
                 [&] {
                   file = chosen(path);
                   // Has to be set before the upload, since the native may send from within the
                   // call.
                   counting(file)->sendsForReal = true;
                   URLRequestObject* post = request(url.c_str(), "POST");
                   if (postData) post->setData(str(postData)->asAtom());
                   file->upload(post, str(field), false);
                 }),
              "");
    return file;
  }
  // The events' types until one of "complete", "ioError" or
  // "securityError" (progress once), for at most twenty seconds.
  std::string serviceToEnd() {
    // host.seen is not emptied here, so a test that runs several uploads clears it before each.
    // Otherwise the ending event of an earlier one would end the wait at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      run([&] { manager->service(); });
      for (const Seen& seen : host.seen) {
        if (seen.type == "complete" || seen.type == "ioError" || seen.type == "securityError") {
          // One more turn, because "uploadCompleteData" follows "complete" and would be missing
          // from the result.
          run([&] { manager->service(); });  // what completion reports after the ending event
          return types();
        }
      }
      // The added words make a comparison fail and still show which events did arrive.
      if (std::chrono::steady_clock::now() > deadline) return types() + " (timed out)";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::string types() const {
    std::string out;
    for (const Seen& seen : host.seen) {
      // How many "progress" events come depends on timing, so a run of them counts as one: open,
      // progress, progress, complete reads "open,progress,complete". The tail of out is compared
      // because the last type written stands there, 8 characters long for "progress".
      if (seen.type == "progress" && out.size() >= 8 && out.compare(out.size() - 8, 8, "progress") == 0)
        continue;
      out += (out.empty() ? "" : ",") + seen.type;
      // An error number of 0 is left out, so ordinary events show as their bare type.
      if (seen.errorId) out += " " + std::to_string(seen.errorId);
    }
    return out;
  }
  std::string log() const { return host.container.root + "/uploads.log"; }
};

TEST_F(FileUploadTest, TheFormArrivesAsPartsPythonsEmailParserReads) {
  UploadServer server(log());
  // A URL with port 0 means the server did not start, and the test stops here instead of waiting
  // for uploads that cannot end.
  ASSERT_NE(server.url("/"), "http://127.0.0.1:0/");
  // The length of 12 is given because the text has a NUL after "file".
  const std::string path = host.container.write("hello.txt", std::string("file\0bytes\r\n", 12));
  // The last variable, "alone", has no equals sign and yields no part in the form below.
  FileReferenceObject* file = startUpload(path, server.url("/ok"), "picked", "a=1&b=2&alone");
  EXPECT_EQ(serviceToEnd(), "open,progress,httpResponseStatus,complete,uploadCompleteData");
  EXPECT_EQ(host.seen.back().text, "thanks");
  EXPECT_EQ(file->record()->busy(), 0);
  // Names with quotes and line ends arrive escaped, with no part of their own.
  host.seen.clear();
  const std::string empty = host.container.write("empty.bin", "");
  // An empty file reports no "progress". The field name has a quote and a line end in it, which
  // could close the header field or begin a new line if sent as they are; they arrive as %22 and
  // %0D%0A.
  startUpload(empty, server.url("/ok"), "x\"y\r\nz", "q%22%0D%0A=v");
  EXPECT_EQ(serviceToEnd(), "open,httpResponseStatus,complete,uploadCompleteData");

  const std::vector<std::string> bodies = server.bodies();
  ASSERT_EQ(bodies.size(), 2u);
  std::smatch boundary;
  ASSERT_TRUE(std::regex_search(bodies[0], boundary, std::regex("boundary (.*)\n")));
  // Ten dashes and then ten groups of three characters, 40 in all. The pattern is tested because
  // the characters differ from one upload to the next.
  EXPECT_TRUE(std::regex_match(boundary[1].str(), std::regex("-{10}([a-hD-K][e-lF-M][0-7]){10}")))
      << boundary[1];
  // Compared from the first part to the end of the text, so the order counts: the file's name, the
  // variables, the file and the closing "Upload" part.
  EXPECT_EQ(bodies[0].substr(bodies[0].find("\npart ")),
            "\npart Filename|None|hello.txt"
            "\npart a|None|1"
            "\npart b|None|2"
            "\npart picked|hello.txt|file\\x00bytes\\r\\n"
            "\npart Upload|None|Submit Query");
  EXPECT_EQ(bodies[1].substr(bodies[1].find("\npart ")),
            "\npart Filename|None|empty.bin"
            "\npart q%22%0D%0A|None|v"
            "\npart x%22y%0D%0Az|empty.bin|"
            "\npart Upload|None|Submit Query");
}

TEST_F(FileUploadTest, EveryOutcomeReportsItsEventsInOrder) {
  UploadServer server(log());
  const std::string path = host.container.write("report.txt", "report body");
  // An answer without a body gives no "uploadCompleteData". For an error status the body is
  // reported only if script listens for "httpResponseStatus", and then ahead of the "ioError". A
  // redirect is not followed but ends like an error status, and a reset connection has no status
  // to report.
  const struct {
    const char* route;
    bool statusListener;
    const char* events;
  } cases[] = {
      {"/ok", false, "open,progress,httpResponseStatus,complete,uploadCompleteData"},
      {"/empty", false, "open,progress,httpResponseStatus,complete"},
      {"/status/404", false, "open,progress,httpResponseStatus,httpStatus,ioError 2038"},
      {"/status/404", true, "open,progress,httpResponseStatus,httpStatus,uploadCompleteData,ioError 2038"},
      {"/continue", false, "open,progress,httpResponseStatus,complete,uploadCompleteData"},
      {"/redirect", false, "open,progress,httpResponseStatus,httpStatus,ioError 2038"},
      {"/reset", false, "open,progress,ioError 2038"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.route) + (c.statusListener ? " with a listener" : ""));
    host.seen.clear();
    FileReferenceObject* file = startUpload(path, server.url(c.route), "Filedata");
    if (c.statusListener) {
      // The listener is added after the upload has started and still counts, since the answer is
      // handled in the servicing that follows.
      EXPECT_EQ(as10([&] {
                  file->addEventListener(str("httpResponseStatus"), listener([](EventObject*) {})->asAtom(),
                                         false, 0, false);
                }),
                "");
    }
    EXPECT_EQ(serviceToEnd(), c.events);
    EXPECT_EQ(file->record()->busy(), 0);
  }
  // Progress counts the file's bytes.
  bool sawTotal = false;
  // host.seen is cleared for each row, so this looks at the events of the last one.
  for (const Seen& seen : host.seen) sawTotal |= seen.type == "progress";
  EXPECT_TRUE(sawTotal);
  // One request per row, which also shows that the redirect did not cause a second.
  EXPECT_EQ(server.bodies().size(), std::size(cases));
}

TEST_F(FileUploadTest, ThePlayersDecisionSendsToTheCodesOwnDomainAndRefusesAnotherWithoutARequest) {
  UploadServer server(log());
  const std::string path = host.container.write("decided.txt", "decided");
  // A local object that the player points to until the end of the test, where the fixture's own
  // host is put back before this one goes away.
  NoPolicyFiles policies;
  player->securityContexts().setHost(&policies);
  // Sends the question to the player's own decision in place of the fixed verdict of allowUploads.
  host.decidingPlayer = player;
  player::SecurityContext* own = nullptr;
  // The movie's URL lies on the test server itself, which puts its code into the same domain as
  // the upload's target.
  inCore([&] { own = security().make(server.url("/movie.swf").c_str(), 10); });
  // Code of another domain: the policy files are asked, none grants.
  startUpload(path, server.url("/elsewhere"), "Filedata");
  // Read without servicing, as both the policy answer and the refusal come inside the call.
  EXPECT_EQ(types(), "securityError 2049");
  EXPECT_EQ(policies.asked, 1);
  // Code of the server's own domain is sent without a question.
  host.seen.clear();
  startUpload(path, server.url("/ok"), "Filedata", nullptr, own);
  EXPECT_EQ(serviceToEnd(), "open,progress,httpResponseStatus,complete,uploadCompleteData");
  // The count has not moved, so the second upload was decided without the policy files.
  EXPECT_EQ(policies.asked, 1);
  const std::vector<std::string> bodies = server.bodies();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].find("POST /elsewhere"), std::string::npos);
  // The player's host sends on the player's own connection.
  PlayerFileReferenceHost real(player->parts(), host.workerFiles);
  // Compares addresses: it must be the very connection object that the player's loads use.
  EXPECT_EQ(real.uploadConnection(), &player->ownLoadStreamsPart().get().connection());
  player->securityContexts().setHost(&securityHost);
}

TEST_F(FileUploadTest, RefusedInjectedAndCancelledUploadsSendNothingOrStaySilent) {
  UploadServer server(log());
  const std::string path = host.container.write("quiet.txt", "quiet");
  // A refused decision: "securityError" #2049 and no request.
  host.allowUploads = false;
  FileReferenceObject* refused = startUpload(path, server.url("/refused"), "Filedata");
  EXPECT_EQ(types(), "securityError 2049");
  EXPECT_EQ(refused->record()->busy(), 0);
  host.allowUploads = true;
  // An injected header line fails the upload unsent.
  for (const char* lines : {"\r\nHost: elsewhere", "\r\nX-Fine: 1\r\nbad name: 2", "\r\nX-Split: a\nb"}) {
    // The three texts fail for different reasons: a header name that may not be set, a name with a
    // space in it, and a bare line feed within a value.
    EXPECT_FALSE(OSXFileReference::headerLinesAcceptable(lines)) << lines;
  }
  EXPECT_TRUE(OSXFileReference::headerLinesAcceptable("\r\nX-Fine: 1\r\nX-Also: two words"));
  host.seen.clear();
  FileReferenceObject* injected = nullptr;
  EXPECT_EQ(as10([&] {
              // Fills the record's request by hand and starts it, which goes around the checks of
              // the native. The header rule is so shown to hold in the record as well.
              injected = chosen(path);
              counting(injected)->sendsForReal = true;
              FileUploadRequest& upload = injected->record()->uploadRequest();
              upload.url = request(server.url("/injected").c_str())->resolveUrl();
              upload.fieldName = "Filedata";
              upload.headerLines = "\r\nX-Fine: 1\r\nConnection: keep-alive";
              // The native marks the record before it starts an upload, and this does the same.
              ASSERT_TRUE(injected->record()->beginOperation(FileReferenceObject::kUpload));
              injected->record()->startUpload();
            }),
            "");
  // The failure has the number 2038 like a failed transfer, but without an "open" before it.
  EXPECT_EQ(serviceToEnd(), "ioError 2038");
  // A cancel ends the upload without an event.
  host.seen.clear();
  FileReferenceObject* cancelled = startUpload(path, server.url("/ok"), "Filedata");
  // The cancel comes before the manager is serviced at all, so not even "open" has been reported.
  EXPECT_EQ(as10([&] { cancelled->cancel(); }), "");
  for (int i = 0; i < 5; ++i) run([&] { manager->service(); });
  EXPECT_EQ(types(), "");
  EXPECT_EQ(cancelled->record()->busy(), 0);
  // A later upload of the cancelled reference reports again.
  EXPECT_EQ(as10([&] {
              // The cancelled reference keeps its file and its record, so a new upload needs no
              // new browse.
              cancelled->upload(request(server.url("/status/500").c_str(), "POST"), str("Filedata"), false);
            }),
            "");
  EXPECT_EQ(serviceToEnd(), "open,progress,httpResponseStatus,httpStatus,ioError 2038");
  // Neither the refused nor the injected upload reached the server.
  const std::vector<std::string> bodies = server.bodies();
  // The upload to "/status/500" did arrive. The cancelled one may have reached the server before
  // it was stopped, so one request or two are both right.
  EXPECT_LE(bodies.size(), 2u);
  for (const std::string& body : bodies) {
    EXPECT_EQ(body.find("POST /refused"), std::string::npos) << body;
    EXPECT_EQ(body.find("POST /injected"), std::string::npos) << body;
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The portable download of the base manager, and this platform's refusal.
// The classic object of a classic record: every handler call recorded as
// its name and arguments (numbers whole, texts quoted).
struct RecordingClassicObject final : player::ClassicFileObject {
  // Keeps a reference to the fixture's list of calls, so the entries outlast this object, which
  // the service owns.
  RecordingClassicObject(std::vector<std::string>& calls, player::SecurityContext* context)
      : calls(calls), context(context) {}
  bool alive() override { return living; }
  // Only remembers the value. Tests read it to see that the service holds the script object while
  // an operation runs and lets go of it at the end.
  void setPinned(bool value) override { pinned = value; }
  player::SecurityContext* securityContext() override { return context; }
  void callHandler(const char* name, const std::vector<player::ClassicHandlerArgument>& args) override {
    std::string call = name;
    // A number is written whole and a text in quotes, so an argument list reads like "onHTTPError
    // 404" or "onUploadCompleteData 'thanks'".
    for (const player::ClassicHandlerArgument& a : args) {
      if (const double* n = std::get_if<double>(&a)) call += " " + std::to_string(int64_t(*n));
      else call += " '" + std::get<std::string>(a) + "'";
    }
    calls.push_back(call);
  }
  std::vector<std::string>& calls;
  player::SecurityContext* context;
  bool living = true;
  bool pinned = false;
};

// Tests the service for classic script over the same manager and host. Where the other tests look
// at events in host.seen, these look at calls, the handler calls in the order they came.
class ClassicFileReferenceTest : public FileUploadTest {
 protected:
  void SetUp() override {
    FileUploadTest::SetUp();
    // The service asks the first function for an object each time it makes a record, and the
    // second for a list at a multiple browse. It owns what they return.
    service = std::make_unique<ClassicFileReferenceService>(
        player->parts(),
        [this](gc::RCObject*) {
          auto made = std::make_unique<RecordingClassicObject>(calls, swf10);
          // The plain pointer is taken before the ownership moves to the service. It is valid
          // while the newest record exists.
          object = made.get();
          return made;
        },
        [this](gc::RCObject*) { return std::make_unique<RecordingClassicList>(*this); });
  }
  void TearDown() override {
    // Records are released while the service is still there, and the service goes before the
    // player that it was made from.
    for (uintptr_t record : records) service->releaseRecord(record);
    service.reset();
    FileUploadTest::TearDown();
  }
  // Runs the body as classic code of the context.
  void asClassic(player::SecurityContext* context, base::test::BodyRef body) {
    // Classic code has no running method of the ActionScript 3 core to tell its context from, so
    // the context is set on the player for the length of the body.
    run([&] {
      player::SecurityContextScope scope(player, context);
      body();
    });
  }
  // A classic record; with a path, of a file chosen in an open dialog that
  // the record really sends.
  uintptr_t classicRecord(const std::string& path = "") {
    uintptr_t record = 0;
    // The record is reached through a plain number. It is the address of the record that the
    // TestManager made, so the cast below gives back the CountingRecord.
    asClassic(swf10, [&] { record = service->createRecord(pin(unpinnedDispatcherForTest())); });
    records.push_back(record);
    auto* file = reinterpret_cast<CountingRecord*>(record);
    file->sendsForReal = true;
    // Without a path the record stays as a new one, which may not upload.
    if (!path.empty()) {
      file->setPath(path);
      file->setName(FileReference::fileNameFromPath(path));
      file->setFileInfo(FileReference::kInfoOpenDialog);
    }
    return record;
  }
  // The handler calls until one that ends an upload (progress once), for
  // at most twenty seconds.
  std::string serviceToHandler() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto ended = [&] {
      // The names are compared by their beginning, since arguments can follow, as in "onHTTPError
      // 404". A handler like "onSecurityError" is not an ending here; a test that expects it calls
      // called directly.
      for (const std::string& c : calls)
        if (c.rfind("onComplete", 0) == 0 || c.rfind("onHTTPError", 0) == 0 || c.rfind("onIOError", 0) == 0)
          return true;
      return false;
    };
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
      run([&] { manager->service(); });
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run([&] { manager->service(); });  // what completion calls after the ending handler
    return called();
  }
  std::string called() {
    std::string out;
    for (const std::string& c : calls) {
      // Runs of "onProgress" become one entry without its numbers, since both their count and
      // their values depend on how the transfer was cut up.
      if (c.rfind("onProgress", 0) == 0 && out.size() >= 10 &&
          out.compare(out.size() - 10, 10, "onProgress") == 0)
        continue;
      out += (out.empty() ? "" : ",") + (c.rfind("onProgress", 0) == 0 ? std::string("onProgress") : c);
    }
    // Reading the calls also empties the list, so each check sees what came since the one before
    // it.
    calls.clear();
    return out;
  }

  // The list of a multiple browse: its handler calls recorded as "list "
  // and the name; each new entry a classic record of the service.
  struct RecordingClassicList final : player::ClassicFileList {
    explicit RecordingClassicList(ClassicFileReferenceTest& test) : test(test) {}
    bool alive() override { return true; }
    // Written to the fixture, because the list object belongs to the service and a test has no
    // pointer to it.
    void setPinned(bool value) override { test.listPinned = value; }
    player::SecurityContext* securityContext() override { return test.swf10; }
    void callHandler(const char* name, const std::vector<player::ClassicHandlerArgument>&) override {
      test.calls.push_back(std::string("list ") + name);
    }
    // The new record is kept twice: in records, so that TearDown releases it, and in fileList,
    // where a test finds the entries of the browse.
    uintptr_t appendNewEntry() override {
      const uintptr_t record = test.service->createRecord(test.pin(test.unpinnedDispatcherForTest()));
      test.records.push_back(record);
      test.fileList.push_back(record);
      return record;
    }
    ClassicFileReferenceTest& test;
  };

  std::unique_ptr<ClassicFileReferenceService> service;
  std::vector<std::string> calls;
  std::vector<uintptr_t> fileList;
  bool listPinned = false;
  std::vector<uintptr_t> records;
  RecordingClassicObject* object = nullptr;  // the newest record's
};

TEST_F(ClassicFileReferenceTest, ClassicUploadsCallTheHandlersOfEachOutcome) {
  UploadServer server(log());
  const std::string path = host.container.write("classic.txt", "classic bytes");
  // An error status calls "onHTTPError" with the number and no "onIOError" after it, and a broken
  // connection calls "onIOError" alone.
  const struct {
    const char* route;
    const char* handlers;
  } cases[] = {
      {"/ok", "onOpen,onProgress,onComplete,onUploadCompleteData 'thanks'"},
      {"/empty", "onOpen,onProgress,onComplete"},
      {"/status/404", "onOpen,onProgress,onHTTPError 404"},
      {"/reset", "onOpen,onProgress,onIOError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    const uintptr_t record = classicRecord(path);
    service->setPostData(record, "a=1&b=2");
    bool started = false;
    asClassic(swf10, [&] { started = service->upload(record, server.url(c.route), "Filedata", false); });
    EXPECT_TRUE(started);
    // object is the one made for this row's record, the newest. It is held during the upload and
    // let go when the last handler has run.
    EXPECT_TRUE(object->pinned);
    EXPECT_EQ(serviceToHandler(), c.handlers);
    EXPECT_FALSE(object->pinned);
  }
  const std::vector<std::string> bodies = server.bodies();
  ASSERT_EQ(bodies.size(), std::size(cases));
  // The form is the same as the one an ActionScript 3 upload sends, with the variables between the
  // file's name and the file.
  EXPECT_EQ(bodies[0].substr(bodies[0].find("\npart ")),
            "\npart Filename|None|classic.txt"
            "\npart a|None|1"
            "\npart b|None|2"
            "\npart Filedata|classic.txt|classic bytes"
            "\npart Upload|None|Submit Query");

  // Refusals report through the handlers and send nothing.
  host.allowUploads = false;
  // The same record is used for all the refusals, so it also shows that a refusal does not leave
  // it busy.
  const uintptr_t refused = classicRecord(path);
  bool started = true;
  asClassic(swf10, [&] { started = service->upload(refused, server.url("/refused"), "Filedata", false); });
  EXPECT_TRUE(started);  // handed to the decision, which refuses
  EXPECT_EQ(called(), "onSecurityError 'securitySandboxError'");
  host.allowUploads = true;
  for (const char* url : {"", "ftp://files.example/in"}) {
    // An empty URL and one that is not HTTP are turned down within the call, which answers false
    // and has called "onIOError" by then.
    asClassic(swf10, [&] { started = service->upload(refused, url, "Filedata", false); });
    EXPECT_FALSE(started) << url;
    EXPECT_EQ(called(), "onIOError") << url;
  }
  EXPECT_EQ(server.bodies().size(), std::size(cases));
  // A cancelled upload ends silently, its object let go.
  const uintptr_t cancelled = classicRecord(path);
  asClassic(swf10, [&] { started = service->upload(cancelled, server.url("/ok"), "Filedata", false); });
  EXPECT_TRUE(started);
  // No servicing came before this, so not even "onOpen" was called.
  asClassic(swf10, [&] { service->cancel(cancelled); });
  for (int i = 0; i < 3; ++i) run([&] { manager->service(); });
  EXPECT_EQ(called(), "");
  EXPECT_FALSE(object->pinned);
  // A fresh record may not upload.
  EXPECT_FALSE(service->mayUpload(classicRecord()));
  EXPECT_TRUE(service->mayUpload(refused));
}

TEST_F(ClassicFileReferenceTest, SizesAndDatesAreTheFilesAndTheBrowseCancelsAtTheSecondService) {
  const std::string path = host.container.write("dated.txt", std::string(5000, 'x'));
  const player::ClassicFileInfo info = service->info(classicRecord(path));
  EXPECT_EQ(info.name.value_or(""), "dated.txt");
  EXPECT_EQ(info.type.value_or(""), ".txt");
  ASSERT_TRUE(info.size && info.modified && info.created);
  EXPECT_EQ(std::to_string(int64_t(*info.size)), pythonFileSize(path));
  // The service gives the time with its fraction of a millisecond, so it is rounded down before it
  // is compared with python's whole division.
  EXPECT_EQ(std::to_string(int64_t(std::floor(*info.modified))),
            pythonOf("os.stat(p).st_mtime_ns // 1000000", path));
  // The file is written right after it is created, so the two times are nearly equal; one
  // millisecond is allowed between them.
  EXPECT_LE(*info.created, *info.modified + 1);
  // Nothing chosen: nothing known.
  const player::ClassicFileInfo fresh = service->info(classicRecord());
  // Each value is an optional of its own, and for a new record all six are unset.
  EXPECT_FALSE(fresh.name || fresh.type || fresh.size || fresh.modified || fresh.created || fresh.postData);

  // A browse with no answer from the dialog calls "onCancel" at the second
  // service after the call.
  const uintptr_t record = classicRecord();
  bool started = false;
  // A browse returns true when its dialog has opened, which says nothing about a file being
  // chosen.
  asClassic(swf10, [&] { started = service->browse(record, nullptr); });
  EXPECT_TRUE(started);
  run([&] { manager->service(); });
  EXPECT_EQ(called(), "");
  run([&] { manager->service(); });
  EXPECT_EQ(called(), "onCancel");
  EXPECT_FALSE(object->pinned);
  // The list's browse: a new classic reference per chosen file, then the
  // list's "onSelect"; no answer: its "onCancel".
  const std::string second = host.container.write("second.txt", "22");
  chooser.answers.push_back(FileChoice{FileChoice::Kind::kPaths, {path, second}});
  gc::RCObject* list = pin(unpinnedDispatcherForTest());
  asClassic(swf10, [&] { started = service->browseMultiple(list, nullptr); });
  EXPECT_TRUE(started);
  EXPECT_TRUE(listPinned);
  // Stops at the first handler call, so the check below sees that call and not what further
  // servicing might add.
  for (int i = 0; i < 3 && calls.empty(); ++i) run([&] { manager->service(); });
  EXPECT_EQ(called(), "list onSelect");
  EXPECT_FALSE(listPinned);
  ASSERT_EQ(fileList.size(), 2u);
  EXPECT_EQ(service->info(fileList[1]).name.value_or(""), "second.txt");
  // Each entry carries its own file: second.txt holds "22", two bytes.
  EXPECT_EQ(service->info(fileList[1]).size.value_or(0), 2);
  EXPECT_TRUE(service->mayUpload(fileList[0]));
  // No answer is queued this time. The cancel calls the list's handler and adds no entries.
  asClassic(swf10, [&] { started = service->browseMultiple(list, nullptr); });
  for (int i = 0; i < 3 && calls.empty(); ++i) run([&] { manager->service(); });
  EXPECT_EQ(called(), "list onCancel");
  EXPECT_EQ(fileList.size(), 2u);
  // A download goes to the manager unless its name or URL is refused.
  manager->downloadAnswer = 1;
  // A refused name answers false without a handler, while a refused URL also calls
  // "onSecurityError".
  const struct {
    const char* url;
    const char* name;
    bool result;
    const char* handlers;
  } downloads[] = {
      {"http://files.example/r.pdf", nullptr, true, ""},
      {"http://files.example/r.pdf", "mine.pdf", true, ""},
      {"http://files.example/r.pdf", "a:b.pdf", false, ""},
      {"javascript:alert(1)", nullptr, false, "onSecurityError 'securitySandboxError'"},
  };
  for (const auto& d : downloads) {
    SCOPED_TRACE(d.url);
    const std::string name = d.name ? d.name : "";
    // A null pointer stands for no name at all, which is not the same as an empty one.
    asClassic(swf10, [&] { started = service->download(record, d.url, d.name ? &name : nullptr); });
    EXPECT_EQ(started, d.result);
    EXPECT_EQ(called(), d.handlers);
  }
  // Two lines for four calls, so both refusals were made before the manager was asked.
  EXPECT_EQ(manager->downloads, (std::vector<std::string>{"http://files.example/r.pdf (none)",
                                                          "http://files.example/r.pdf mine.pdf"}));
  // The settings read the player: networking "none", the user action.
  player->embedding().setAllowNetworking(2);
  securityHost.userAction = false;
  asClassic(swf10, [&] {
    const player::ClassicFileSettings settings = service->settings(record);
    EXPECT_TRUE(settings.networkingNone);
    EXPECT_FALSE(settings.userAction);
    EXPECT_FALSE(settings.disabled || settings.uploadsBlocked || settings.downloadsBlocked);
  });
  // The host still reports no user action, yet the application's code is told there is one.
  asClassic(application, [&] { EXPECT_TRUE(service->settings(record).userAction); });
  player->embedding().setAllowNetworking(0);
}

TEST_F(FileReferenceClassesTest, ThePortableDownloadProposesANameAndThePlatformRefusesWithOneAlert) {
  const std::string kept = host.container.write("kept.txt", "k");
  run([&] {
    RunningCode code(core, firstSite.movie(), swf10, domainEnv);
    // Works on a base manager of its own, since the fixture's TestManager answers downloads
    // without running this code.
    FileReferenceManager portable(player->parts(), host);
    struct Case {
      const char* url;
      const char* name;
      int32_t result;
      // The proposed name is the last part of the path without the query, so
      // "docs/report.pdf?x=1&y=2" gives "report.pdf". A path that ends in a slash has none and
      // needs a name from the caller. %7C is a vertical bar, which is not accepted in a name taken
      // from the URL.
      const char* proposed;
    } cases[] = {
        {"http://files.example/docs/report.pdf?x=1&y=2", nullptr, 1, "report.pdf"},
        {"docs/relative.txt", nullptr, 1, "relative.txt"},
        {"http://files.example/docs/", nullptr, -3, nullptr},
        {"http://files.example/docs/", "given:name", 1, "given:name"},
        {"http://files.example/a%7Cb", nullptr, -4, nullptr},
        {"ftp://files.example/report.pdf", nullptr, -2, nullptr},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.url);
      FileReference* record = portable.createFileReference(pin(unpinnedDispatcherForTest()));
      // The record starts with a path, so that its removal by the download can be seen.
      record->setPath(kept);
      EXPECT_EQ(portable.download(record, c.url, c.name), c.result);
      // The record's file information goes before the URL is judged.
      EXPECT_FALSE(record->path());
      auto* browse = static_cast<SaveFileBrowse*>(portable.currentBrowse());
      ASSERT_EQ(browse != nullptr, c.result == 1);
      if (browse) {
        EXPECT_STREQ(browse->defaultName().c_str(), c.proposed);
        // A second download while the save dialog is open is refused with -1, the answer the
        // native turns into 2041.
        EXPECT_EQ(portable.download(record, c.url, c.name), -1);
        // No answer queued: the dialog ends as a cancel.
        while (portable.currentBrowse()) portable.service();
      }
      // The manager is told first, so that it does not keep a pointer to a record that is deleted
      // on the next line.
      portable.remove(record);
      delete record;
    }
  });
  EXPECT_EQ(host.seen.size(), 3u);  // the three cancels

  // This platform: one alert per download, nothing started.
  std::vector<std::string> alerts;
  FileReferenceObject* file = nullptr;
  run([&] {
    RunningCode code(core, firstSite.movie(), swf10, domainEnv);
    PlatformFileReferenceManager platform(
        player->parts(), host, [&](const char* title, const char* message, bool fatal) {
          alerts.push_back(std::string(title) + "|" + message + (fatal ? "|fatal" : ""));
        });
    FileReference* record = platform.createFileReference(pin(unpinnedDispatcherForTest()));
    // The answer 0 means nothing was started. The native raises no error for it, and the alert is
    // what the user gets to see.
    EXPECT_EQ(platform.download(record, "http://files.example/report.pdf", nullptr), 0);
    EXPECT_EQ(platform.currentBrowse(), nullptr);
    platform.remove(record);
    delete record;
  });
  EXPECT_EQ(alerts, std::vector<std::string>{"Download Error|File downloads not supported."});
  (void)file;
}

// ---- the compiled members ----

// Each kind of data that save takes, written by the save the dialog
// answered and read back from the chosen file: a String and an XML value as
// UTF-8 without a length, a ByteArray whole whatever its position (and left
// as it was), anything else as its String.
TEST_F(FileReferenceClassesTest, CompiledSaveWritesTheBytesOfItsData) {
  struct Case {
    const char* what;
    // A function and not a value, because the data has to be made while its row runs, inside the
    // core.
    std::function<Atom()> data;
    std::string bytes;
  };
  // Set by the last row, and looked at again after the loop to see what save has done to it.
  ByteArrayObject* given = nullptr;
  const Case cases[] = {
      {"non-ASCII String", [&] { return core->newStringFromUtf8Z("\xc3\xa9t\xc3\xa9")->asAtom(); },
       "\xc3\xa9t\xc3\xa9"},
      {"Number", [&] { return core->intToAtom(5); }, "5"},
      {"Array",
       [&] {
         return array({core->intToAtom(1), str("b")->asAtom()})->asAtom();
       },
       "1,b"},
      {"XML",
       [&] {
         return constructClass(
             static_cast<ClassClosure*>(atomPtr(top->getDefinitionByName(domainEnv, str("XML")))),
             {str("<a><b>c</b></a>")->asAtom()});
       },
       "<a>\n  <b>c</b>\n</a>"},
      {"ByteArray at its end",
       [&] {
         given = byteArray();
         // Writing moves the position to 3, the end of the data. The file must still get all three
         // bytes, and not what lies after the position.
         given->file().write("abc", 3);
         return given->asAtom();
       },
       "abc"},
  };
  // Transfers run for ActionScript 3 content of version 10 on.
  player::SecurityContext* as3 = nullptr;
  inCore([&] {
    // The request for a context names both the version and the kind of script, which the fixture's
    // own contexts do not, so this test asks the table directly.
    player::SecurityContextTable::ContextRequest ask;
    ask.version = 10;
    ask.isAS3 = true;
    as3 = security().keep(security().table().getContext("http://a.example/as3.swf", ask));
  });
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.seen.clear();
    const std::string target = host.container.root + "/saved" + std::to_string(n++) + ".bin";
    // Queued before the call, so that the dialog finds the path of this row when it opens.
    chooser.answers.push_back({FileChoice::Kind::kSaveTarget, {target}});
    // Made outside the running code (whose record sets no default XML
    // namespace) and held by a pinned array.
    ArrayObject* held = nullptr;
    inCore([&] { held = array({c.data()}); });
    FileReferenceObject* file = nullptr;
    ASSERT_EQ(as(as3,
                 [&] {
                   file = fileReference();
                   // Calls the compiled save with one argument, so the default name is the one the
                   // member declares.
                   callBlockMember(core, top, file->asAtom(), p::mn::FileReference_save,
                                   {held->getUintProperty(0)});
                 }),
              "");
    // The file is written over several turns of the manager. The loop ends when the newest event
    // is "complete", and after 2000 turns at the latest.
    for (int i = 0; i < 2000 && (host.seen.empty() || host.seen.back().type != "complete"); ++i) {
      inCore([&] { manager->service(); });
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(host.seen.empty());
    EXPECT_EQ(host.seen.back().type, "complete");
    EXPECT_EQ(services::test::TestContainer::read(target), c.bytes);
    // After the save the reference stands for the file that was written.
    EXPECT_EQ(file->record()->path(), target);
  }
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(given->file().position, 3u) << "the ByteArray handed in keeps its position";
}

// The ArgumentError "data" comes before the natives' checks: without user
// interaction a String meets the native's 2176, null and undefined the
// compiled error, and the default name reaches the native as "", not null.
TEST_F(FileReferenceClassesTest, CompiledSaveRefusesNoDataBeforeAnyNative) {
  securityHost.userAction = false;
  // The user action is missing too, so getting the error "data" instead of 2176 shows that the
  // data is looked at first.
  for (Atom data : {kNullObjectAtom, kAtomUndefined}) {
    EXPECT_EQ(as10([&] {
                callBlockMember(core, top, fileReference()->asAtom(), p::mn::FileReference_save, {data});
              }),
              "ArgumentError 0: data");
  }
  EXPECT_EQ(as10([&] {
              callBlockMember(core, top, fileReference()->asAtom(), p::mn::FileReference_save,
                              {str("text")->asAtom()});
            }),
            "IllegalOperationError 2176: 2176:||");
  // A value whose conversion throws an Error is "data" too.
  securityHost.userAction = true;
  EXPECT_EQ(as10([&] {
              ScriptObject* bad = top->constructWithSignature(top->objectClass());
              // The object's toString throws a RangeError, which must not reach the caller: save
              // replaces it with its own ArgumentError.
              ScriptObject* thrower = function([&](int32_t, Atom*) -> Atom { top->throwRangeError(2006); });
              top->setPublicProperty(bad->asAtom(), "toString", thrower->asAtom());
              callBlockMember(core, top, fileReference()->asAtom(), p::mn::FileReference_save,
                              {bad->asAtom()});
            }),
            "ArgumentError 0: data");
}

TEST_F(FileReferenceClassesTest, TheExtensionTableAndTheFilterConstructor) {
  // The extension is what follows the last dot, so "archive.tar.gz" gives "gz". No dot gives null,
  // a dot at the end gives "", and a leading dot counts like any other.
  const struct {
    const char* name;
    const char* extension;  // null: null
  } cases[] = {
      {"report.pdf", "pdf"}, {"archive.tar.gz", "gz"}, {"README", nullptr},
      {"ends.", ""},         {".profile", "profile"},  {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(as10([&] {
                FileReferenceObject* file = fileReference();
                // The name is set on the record alone, without a path or a file, since the
                // extension is worked out from the name.
                file->record()->setName(c.name);
                const Atom extension = top->getPublicProperty(file->asAtom(), "extension");
                if (!c.extension) EXPECT_TRUE(atomIsNull(extension));
                else EXPECT_EQ(text(atomToString(core, extension)), c.extension);
              }),
              "");
  }
  // The first 26 characters are the class and the number, "IllegalOperationError 2037"; the
  // arguments after them are not compared.
  EXPECT_EQ(as10([&] { top->getPublicProperty(fileReference()->asAtom(), "extension"); }).substr(0, 26),
            "IllegalOperationError 2037")
      << "no file selected: the name's error passes on";
  EXPECT_EQ(as10([&] {
              // Here the filter does go through its constructor, and the Mac type that is left out
              // must read as null.
              const Atom two = constructClass(top->getClassById(p::cls::FileFilter),
                                              {str("Images")->asAtom(), str("*.png")->asAtom()});
              auto* filter = static_cast<FileFilterObject*>(atomPtr(two));
              EXPECT_EQ(text(filter->description()), "Images");
              EXPECT_EQ(text(filter->extension()), "*.png");
              EXPECT_EQ(filter->macType(), nullptr);
            }),
            "");
}

// load hands its native a new ByteArray on every call.
TEST_F(FileReferenceClassesTest, CompiledLoadPassesAFreshBuffer) {
  const std::string path = host.container.write("small.txt", "xy");
  EXPECT_EQ(as10([&] {
              FileReferenceObject* file = chosen(path);
              callBlockMember(core, top, file->asAtom(), p::mn::FileReference_load, {});
              // The load has started when the call returns, but the file is read by later
              // servicing, which this test does not do.
              EXPECT_EQ(file->record()->loadState(), TransferState::kRunning);
            }),
            "");
}

}  // namespace
}  // namespace velmora
