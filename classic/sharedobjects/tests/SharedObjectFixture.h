// Test support of the shared-object store: a file manager over a fresh
// temporary folder (its documents folder; writes counted), a store host on
// the AMF0 fixture's player with a settable clock, limit and random bytes,
// and the making of shared objects the way the natives make them.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classic/natives/SharedObjectNatives.h"
#include "classic/sharedobjects/SharedObject.h"
#include "classic/sharedobjects/SharedObjectStore.h"
#include "classic/sharedobjects/tests/AmfFixture.h"

namespace classic::test {

namespace fs = std::filesystem;

// The real file system below a temporary root, which is the documents folder.
class TempFolderFiles : public CoreFileManager {
 public:
  // mkdtemp writes the chosen name into its argument, hence the local array instead of a literal.
  // If it fails, root stays empty, documentsFolder answers false and the destructor removes
  // nothing.
  TempFolderFiles() {
    char pattern[] = "/tmp/plumo-so-XXXXXX";
    root = mkdtemp(pattern) ? pattern : "";
  }
  ~TempFolderFiles() override {
    // The error_code form keeps remove_all from throwing out of a destructor when something below
    // the root cannot be removed.
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }
  static std::string key(player::PlumoFileString& p) { return p.utf8() ? p.utf8() : ""; }

  // Owns the open FILE and closes it when deleted; openForRead makes one just for a successful
  // fopen, so file is not null.
  struct Reader : player::IPlumoFileReadOnly {
    explicit Reader(FILE* f) : file(f) {}
    ~Reader() override { fclose(file); }
    bool size(int64_t& s) override {
      // The position is saved and put back, so asking for the size between two reads does not
      // disturb the next one.
      const long at = ftell(file);
      fseek(file, 0, SEEK_END);
      s = ftell(file);
      fseek(file, at, SEEK_SET);
      return true;
    }
    // Reaching the end is not an error: got is then smaller than count, possibly 0, and the answer
    // is still true.
    bool read(void* buffer, size_t count, size_t& got) override {
      got = fread(buffer, 1, count, file);
      return !ferror(file);
    }
    FILE* file;
  };
  // Data goes through stdio's buffer, so it may reach the file no earlier than the fclose in the
  // destructor. A writer has to be deleted before its file is read, measured or renamed.
  struct Writer : player::IPlumoFileAppendOnly {
    explicit Writer(FILE* f) : file(f) {}
    ~Writer() override { fclose(file); }
    bool append(const void* data, size_t length) override { return fwrite(data, 1, length, file) == length; }
    FILE* file;
  };
  // A snapshot of the folder taken when it is opened; files added or deleted during the walk do
  // not change it. The index at is the next entry to hand out.
  struct Listing : player::IFileIterator {
    std::vector<player::FileEntry> entries;
    size_t at = 0;
    bool next(player::FileEntry& entry) override {
      if (at >= entries.size()) return false;
      entry = entries[at++];
      return true;
    }
  };

  // The count goes up before fopen, so it counts attempts to open for writing, failed ones
  // included, and not appends.
  player::IPlumoFileAppendOnly* openForWrite(player::PlumoFileString& p, int32_t mode) override {
    ++writes;
    FILE* f = fopen(key(p).c_str(), mode == 1 ? "wb" : "ab");
    return f ? new Writer(f) : nullptr;
  }
  player::IPlumoFileReadOnly* openForRead(player::PlumoFileString& p) override {
    FILE* f = fopen(key(p).c_str(), "rb");
    return f ? new Reader(f) : nullptr;
  }
  bool fileExists(player::PlumoFileString& p) override { return fs::is_regular_file(key(p)); }
  bool fileSize(player::PlumoFileString& p, int64_t& size) override {
    std::error_code error;
    // On failure file_size gives its maximum value, which turns into -1 here, and the answer is
    // false.
    size = int64_t(fs::file_size(key(p), error));
    return !error;
  }
  // The check for a regular file keeps this from removing an empty folder, which fs::remove would
  // do.
  bool deleteFile(player::PlumoFileString& p) override {
    return fs::is_regular_file(key(p)) && fs::remove(key(p));
  }
  bool createFolders(player::PlumoFileString& p) override {
    std::error_code error;
    // create_directories answers false when the folder is already there, so success is judged by
    // whether the folder exists afterwards.
    fs::create_directories(key(p), error);
    return fs::is_directory(key(p));
  }
  // rename puts the source in place of an existing target file in one step, so no moment without a
  // file lies between.
  bool replaceFile(player::PlumoFileString& from, player::PlumoFileString& to) override {
    std::error_code error;
    fs::rename(key(from), key(to), error);
    return !error;
  }
  bool isFolder(player::PlumoFileString& p) override { return fs::is_directory(key(p)); }
  bool removeFolder(player::PlumoFileString& p) override {
    std::error_code error;
    // Removes an empty folder; one that still has entries is an error and answers false, leaving
    // its contents alone.
    return fs::remove(key(p), error);
  }
  // The first entry comes back through first and the rest through nextEntry. An empty or
  // unreadable folder gives null, so there is nothing to close; otherwise the listing lives until
  // closeListing deletes it.
  player::IFileIterator* openListing(player::PlumoFileString& p, player::FileEntry& first) override {
    std::error_code error;
    auto* listing = new Listing;
    for (const auto& item : fs::directory_iterator(key(p), error)) {
      player::FileEntry entry;
      entry.kind = item.is_directory() ? 1 : 0;
      entry.name.setUtf8(item.path().filename().c_str());
      listing->entries.push_back(entry);
    }
    if (listing->entries.empty()) {
      delete listing;
      return nullptr;
    }
    listing->next(first);
    return listing;
  }
  bool nextEntry(player::IFileIterator* listing, player::FileEntry& entry) override {
    return listing->next(entry);
  }
  void closeListing(player::IFileIterator* listing) override { delete listing; }
  bool documentsFolder(player::PlumoFileString& p) override {
    p.setUtf8(root.c_str());
    return !root.empty();
  }

  // Every file below the root, relative to it.
  std::vector<std::string> tree() const {
    // Sorted because directory iteration has no defined order, which lets tests compare against a
    // fixed list.
    std::vector<std::string> out;
    for (const auto& item : fs::recursive_directory_iterator(root))
      if (item.is_regular_file()) out.push_back(fs::relative(item.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Makes the file directly, not through openForWrite, so filling a folder does not change the
  // writes counter.
  void writeBytes(const std::string& path, size_t count) {
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = fopen(path.c_str(), "wb");
    const std::vector<char> bytes(count, 'x');
    fwrite(bytes.data(), 1, count, f);
    fclose(f);
  }

  std::string root;
  int writes = 0;
};

// The pointers are borrowed and start out null: a fixture's SetUp has to fill them before the
// store uses this host. Clock, limit and random bytes are plain fields, so a test can change them
// between two store calls.
struct TestStoreHost : SharedObjectHost {
  CoreFileManager& files() override { return *fileManager; }
  ClassicCalls& calls() override { return *classicCalls; }
  AmfValueHost& amfHost() override { return *amf; }
  // The holder takes the object first, so it is already held by an atom while its class is set.
  void newObject(ScriptAtom& holder) override {
    ScriptObject* made = amf->newPlainObject();
    ScriptAtom::setObject(holder, made, amf->services());
    objects->setObjectClass(made, "Object", true);
  }
  double now() override { return clock; }
  double frameInterval() override { return interval; }
  // Privileged callers get kUnlimited whatever the field limit says; the string is ignored, so one
  // limit applies to all names.
  int64_t storageLimit(const std::string&, bool privileged) override {
    return privileged ? kUnlimited : limit;
  }
  void randomBytes(uint8_t (&out)[8]) override { std::memcpy(out, random, 8); }
  ScriptObject* sharedObjectClass() override { return soClass; }

  CoreFileManager* fileManager = nullptr;
  ClassicCalls* classicCalls = nullptr;
  AmfValueHost* amf = nullptr;
  ClassicGlobalObjects* objects = nullptr;
  double clock = 1000;
  // Twelve frames in 1000 units of time, about 83.33 per frame.
  double interval = 1000.0 / 12;
  int64_t limit = kDefaultStorageLimit;
  uint8_t random[8] = {0, 1, 2, 3, 4, 5, 6, 7};  // "ABCDEFGH"
  ScriptObject* soClass = nullptr;
};

// The natives' view of the player's shared objects: the store, a movie a
// test sets, one classic NetConnection object with its connection.
struct FixtureSharedObjects : ClassicSharedObjects {
  SharedObjectStore& store() override { return *soStore; }
  SharedObjectOrigin origin() override { return movie; }
  int32_t allowNetworking() override { return networking; }
  // The null test matters because netConnection is null until a test sets it: without it a null nc
  // would count as a match.
  SharedObjectConnection* connectionOf(ScriptObject* nc) override {
    return nc && nc == netConnection ? connection : nullptr;
  }
  // Runs no collection; it notes each request and its full flag for tests to inspect.
  void collect(bool full) override { collections.push_back(full); }

  SharedObjectStore* soStore = nullptr;
  SharedObjectOrigin movie;
  int32_t networking = 0;
  ScriptObject* netConnection = nullptr;
  SharedObjectConnection* connection = nullptr;
  std::vector<bool> collections;
};

class SharedObjectTest : public AmfTest {
 public:
  // The base SetUp comes first because it creates calls, objects and amfHost, whose raw pointers
  // are copied into soHost. The store is made once the host is filled in.
  void SetUp() override {
    AmfTest::SetUp();
    files = std::make_unique<TempFolderFiles>();
    soHost.fileManager = files.get();
    soHost.classicCalls = calls.get();
    soHost.amf = amfHost.get();
    soHost.objects = objects.get();
    store = std::make_unique<SharedObjectStore>(soHost, gc);
    service.soStore = store.get();
    service.movie.movieUrl = "http://example.com/games/m.swf";
    host.sharedObjectService = &service;
    handlerKept = &kept;
  }
  // Takes things down in reverse: the service is unhooked from the player, then the store goes
  // while the files and the AMF host that it reaches through soHost still exist, and the player
  // goes last.
  void TearDown() override {
    handlerKept = nullptr;
    host.sharedObjectService = nullptr;
    store.reset();
    files.reset();
    AmfTest::TearDown();
  }

  static SharedObjectOrigin origin(const char* url, MovieSandbox sandbox = MovieSandbox::kRemote) {
    SharedObjectOrigin o;
    o.movieUrl = url;
    o.sandbox = sandbox;
    return o;
  }
  // A local object (flags 5) made and loaded as getLocal makes it; null
  // when its path is refused.
  SharedObject* local(const char* soName,
                      const SharedObjectOrigin& from = origin("http://example.com/games/m.swf")) {
    // The path depends on the movie's origin as well as the name, so the same name from another
    // origin can be a different object.
    SharedObjectRequest request;
    request.name = soName;
    const std::optional<SharedObjectPath> path =
        buildSharedObjectPath(*files, store->folders(), from, request);
    if (!path) return nullptr;
    return make(soName, *path, kStoredOnDevice | kLocalOnly);
  }
  // Loading comes last, since the stored file is checked against the name and read into the script
  // object's data. The fixture does not delete the object; once added it is left to the store, and
  // callers just borrow the pointer.
  SharedObject* make(const char* soName, const SharedObjectPath& path, uint16_t flags) {
    auto* so = new SharedObject(*store);
    so->setName(soName);
    so->setPaths(path);
    so->setFlags(flags);
    so->attachScriptObject(object());
    store->add(so);
    so->clearData();
    so->loadFile(path.existingFile);
    return so;
  }
  ScriptObject* data(SharedObject* so) { return so->dataObject(); }
  // 0xFF stands for a missing property, which keeps it apart from a present one whose sync state
  // is 0.
  uint8_t syncOf(ScriptObject* on, const char* property) {
    ScriptProperty* record = on->findVariable(name(property));
    return record ? record->statusBits() : 0xFF;
  }

  std::unique_ptr<TempFolderFiles> files;
  TestStoreHost soHost;
  std::unique_ptr<SharedObjectStore> store;
  FixtureSharedObjects service;
  // The running case's rooted list, for the script handlers (plain
  // functions) that keep what they are handed.
  static inline KeptValues* handlerKept = nullptr;
};

// The natives' fixture with the shared objects served from a store on a
// temporary folder (the natives fuzzer's player).
class NativesWithSharedObjects : public NativesTest {
 public:
  // The same wiring as SharedObjectTest, but with a plain ClassicAmfHost, so Dates that are
  // decoded are not collected in a list for release.
  void SetUp() override {
    NativesTest::SetUp();
    amf = std::make_unique<ClassicAmfHost>(*calls, *objects, globals);
    soHost.fileManager = &files;
    soHost.classicCalls = calls.get();
    soHost.amf = amf.get();
    soHost.objects = objects.get();
    store = std::make_unique<SharedObjectStore>(soHost, gc);
    service.soStore = store.get();
    service.movie.movieUrl = "http://example.com/games/m.swf";
    host.sharedObjectService = &service;
  }
  // The store is destroyed before the AMF host it points to, and both before the player's own
  // teardown.
  void TearDown() override {
    host.sharedObjectService = nullptr;
    store.reset();
    amf.reset();
    NativesTest::TearDown();
  }

  // A direct member, so the temporary folder lasts as long as the fixture object and is removed
  // after TearDown, not during it.
  TempFolderFiles files;
  TestStoreHost soHost;
  std::unique_ptr<ClassicAmfHost> amf;
  std::unique_ptr<SharedObjectStore> store;
  FixtureSharedObjects service;
};

}  // namespace classic::test
