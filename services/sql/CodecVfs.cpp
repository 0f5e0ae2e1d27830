// The page-encryption VFS (see the header). Each open file is a slot the
// engine allocates: our header, then the "unix" file in the same memory.
// The file object of our own (role, codec, work buffer) lives beside it.
#include "services/sql/CodecVfs.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "services/sql/CodecContext.h"
#include "services/sql/KeySchedule.h"

namespace services::sql {
namespace {

// Slips a file layer between the engine and the "unix" VFS that encodes pages on their way to disk
// and decodes them on their way back. `open` gives each file a role from its flags; a database
// file gets its codec from a key slot or later from a SetKey command, and a rollback journal
// shares the codec of the database it belongs to. Reads and writes then pick out whole pages by
// offset or by journal record and hand them to that codec, while the remaining file calls go
// straight to the base file. The list of open databases and the key slots are shared by the files
// of one VFS and guarded by its mutex.
constexpr char kKeySlotParameter[] = "plumokey";
// The engine's lock byte: the page that holds it is never read or written.
constexpr int64_t kLockByteOffset = 0x40000000;

// The header stores the size in two bytes, high byte first: 10 00 is 4096. As 65536 does not fit,
// it is stored as 1.
uint32_t pageSizeOfHeader(const uint8_t* sizeBytes) {
  const uint32_t size = uint32_t(sizeBytes[0]) << 8 | sizeBytes[1];
  return size == 1 ? 65536 : size;
}

// The last test holds only for powers of two: 4096 & 4095 is 0, while 5000 & 4999 is not.
bool validPageSize(uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

}  // namespace

class CodecFile {
 public:
  enum class Role : uint8_t { Database, Journal, Other };

  // `base` must stay the first member: the engine knows this memory only as a `sqlite3_file`, and
  // `of` casts that pointer back to a `Slot`.
  struct Slot {
    sqlite3_file base;
    CodecFile* file;
  };
  // Rounded up to a multiple of 16 so that the base file placed right behind the slot is aligned;
  // 24 bytes would become 32.
  static constexpr size_t kSlotBytes = (sizeof(Slot) + 15) & ~size_t(15);

  CodecFile(CodecVfs& vfs, sqlite3_file* real, Role role, const char* name)
      : vfs_(vfs), real_(real), role_(role), name_(name != nullptr ? name : "") {}

  static CodecFile& of(sqlite3_file* file) { return *reinterpret_cast<Slot*>(file)->file; }
  static const sqlite3_io_methods kMethods;

  Role role() const { return role_; }
  const std::string& name() const { return name_; }
  std::shared_ptr<CodecContext>& codec() { return codec_; }
  void shareCodec(std::shared_ptr<CodecContext> codec) { codec_ = std::move(codec); }

 private:
  const sqlite3_io_methods& real() const { return *real_->pMethods; }

  // The page size and reserved bytes from page 1's clear header bytes.
  void ensureSizes() {
    // A journal shares its database's sizes; only the database file has them.
    if (role_ != Role::Database || codec_ == nullptr || codec_->pageSize() != 0) return;
    // Reads the base file directly, since bytes 16 to 23 of page 1 are in clear; `header[4]` is
    // therefore byte 20, the reserved bytes. If the read fails or the size is not valid, as with a
    // new empty file, the sizes stay 0 and the next call tries again.
    uint8_t header[8];
    if (real().xRead(real_, header, sizeof header, 16) != SQLITE_OK) return;
    const uint32_t pageSize = pageSizeOfHeader(header);
    if (validPageSize(pageSize)) codec_->setSizes(pageSize, header[4]);
  }

  bool encrypting() {
    ensureSizes();
    return codec_ != nullptr && codec_->encrypts();
  }

  // Pages count from 1: with 4096-byte pages the lock byte falls in page 262145. The division
  // needs a known page size, so call this only after `encrypting` has returned true.
  uint32_t lockBytePage() const { return uint32_t(kLockByteOffset / codec_->pageSize() + 1); }

  // A page-sized transfer counts as an image only when it starts right behind the last 4-byte
  // number: a number at offset 512 announces an image at 516. Page 0 and the lock-byte page never
  // have an image; the journal uses the latter's number to mark its super-journal record, which
  // must pass through unchanged.
  bool journalImageAt(int amount, sqlite3_int64 offset) const {
    return amount == int(codec_->pageSize()) && recordOffset_ == offset - 4 && recordPage_ != 0 &&
           recordPage_ != lockBytePage();
  }

  // Called for each 4-byte transfer, so it also records checksums and header fields. That does no
  // harm, because `journalImageAt` accepts the value only if a page-sized transfer follows
  // directly. The number is stored high byte first: 00 00 01 02 is page 258.
  void noteRecordNumber(const void* data, sqlite3_int64 offset) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    recordOffset_ = offset;
    recordPage_ = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  }

  int read(void* data, int amount, sqlite3_int64 offset) {
    if (role_ == Role::Other || !encrypting()) return real().xRead(real_, data, amount, offset);
    const uint32_t pageSize = codec_->pageSize();
    auto* bytes = static_cast<uint8_t*>(data);
    if (role_ == Role::Journal) {
      const bool image = journalImageAt(amount, offset);
      const int rc = real().xRead(real_, data, amount, offset);
      if (rc == SQLITE_OK && amount == 4) noteRecordNumber(data, offset);
      if (rc != SQLITE_OK || !image) return rc;
      // Journal images are decoded under the read schedule, the key they were encoded with, even
      // while a re-key has already switched the write schedule.
      const auto result = codec_->decodePage({bytes, pageSize}, recordPage_, true);
      return result == CodecContext::ReadResult::CodeMismatch ? SQLITE_IOERR_READ : SQLITE_OK;
    }
    if (amount == int(pageSize) && offset % pageSize == 0) {
      const int rc = real().xRead(real_, data, amount, offset);
      if (rc != SQLITE_OK) return rc;
      const uint32_t page = uint32_t(offset / pageSize + 1);
      if (codec_->decodePage({bytes, pageSize}, page, false) != CodecContext::ReadResult::CodeMismatch)
        return SQLITE_OK;
      // Page 1 is handed back as zeros instead of an I/O error. Without the header string the
      // engine reports that the file is not a database, which is how a wrong key shows itself.
      if (page != 1) return SQLITE_IOERR_READ;
      std::memset(bytes, 0, pageSize);
      return SQLITE_OK;
    }
    if (offset + amount > sqlite3_int64(pageSize)) return real().xRead(real_, data, amount, offset);
    // A part of page 1 (its header): the whole page is decoded.
    work_.resize(pageSize);
    const int rc = real().xRead(real_, work_.data(), int(pageSize), 0);
    // The file holds less than one page, for example because it is new. The original request is
    // repeated so that the engine gets the base file's own answer for exactly its range.
    if (rc == SQLITE_IOERR_SHORT_READ) return real().xRead(real_, data, amount, offset);
    if (rc != SQLITE_OK) return rc;
    if (codec_->decodePage(work_, 1, false) == CodecContext::ReadResult::CodeMismatch)
      std::memset(work_.data(), 0, pageSize);
    // The engine reads 16 bytes at offset 24, for instance, to see whether the file has changed;
    // it gets bytes 24 to 39 of the decoded page.
    std::memcpy(bytes, work_.data() + offset, size_t(amount));
    return SQLITE_OK;
  }

  int write(const void* data, int amount, sqlite3_int64 offset) {
    if (role_ == Role::Other || codec_ == nullptr) return real().xWrite(real_, data, amount, offset);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Page 1 carries the sizes, so they are taken from the plain bytes before the page is encoded.
    // A new database has nothing on disk for `ensureSizes` to read, and without this step its
    // first page would be stored in clear.
    if (role_ == Role::Database && offset == 0 && amount >= 24 && validPageSize(pageSizeOfHeader(bytes + 16)))
      codec_->setSizes(pageSizeOfHeader(bytes + 16), bytes[20]);
    if (!encrypting()) return real().xWrite(real_, data, amount, offset);
    const uint32_t pageSize = codec_->pageSize();
    if (role_ == Role::Journal) {
      if (amount == 4) noteRecordNumber(data, offset);
      if (!journalImageAt(amount, offset)) return real().xWrite(real_, data, amount, offset);
      // Encoded into `work_`, because `data` is the engine's own page buffer and must stay plain.
      work_.resize(pageSize);
      if (!codec_->encodePage({bytes, pageSize}, recordPage_, true, work_)) return SQLITE_IOERR_WRITE;
      return real().xWrite(real_, work_.data(), amount, offset);
    }
    // A keyed database is written in whole pages only; anything else would
    // store plain bytes.
    if (amount != int(pageSize) || offset % pageSize != 0) return SQLITE_IOERR_WRITE;
    work_.resize(pageSize);
    if (!codec_->encodePage({bytes, pageSize}, uint32_t(offset / pageSize + 1), false, work_))
      return SQLITE_IOERR_WRITE;
    return real().xWrite(real_, work_.data(), amount, offset);
  }

  int command(CodecCommand& command) {
    if (role_ != Role::Database) return SQLITE_NOTFOUND;
    if (command.kind == CodecCommand::Kind::Query) {
      command.hasCodec = codec_ != nullptr;
      command.keyed = codec_ != nullptr && !codec_->readSchedule().noKey();
      return SQLITE_OK;
    }
    if (command.kind == CodecCommand::Kind::SetKey) {
      // An existing context is kept and only given new keys, so a journal that already shares it
      // follows the change. A journal opened while the database had no context shares nothing.
      if (codec_ == nullptr) codec_ = std::make_shared<CodecContext>();
      if (!codec_->writeSchedule().expandKey(command.key) ||
          !codec_->readSchedule().copyFrom(codec_->writeSchedule()))
        return SQLITE_NOMEM;
      ensureSizes();
      return SQLITE_OK;
    }
    // The re-key commands work on an existing context; a SetKey, even with an empty key, has to
    // come first.
    if (codec_ == nullptr) return SQLITE_MISUSE;
    switch (command.kind) {
      case CodecCommand::Kind::BeginRekey:
        return codec_->beginRekey(command.key) ? SQLITE_OK : SQLITE_NOMEM;
      case CodecCommand::Kind::CommitRekey:
        return codec_->commitRekey() ? SQLITE_OK : SQLITE_NOMEM;
      case CodecCommand::Kind::UndoRekey:
        return codec_->undoRekey() ? SQLITE_OK : SQLITE_NOMEM;
      case CodecCommand::Kind::FinishUndo:
        codec_->finishUndo();
        return SQLITE_OK;
      default:
        return SQLITE_MISUSE;
    }
  }

  // The object goes away whatever the base close returns, and its result is passed on. The file
  // leaves the database list before it is deleted, so `databaseNamed` cannot find a dead entry.
  // The memory of the slot and of the base file belongs to the engine and is not freed here.
  static int xClose(sqlite3_file* file) {
    CodecFile* self = &of(file);
    const int rc = self->real().xClose(self->real_);
    if (self->role_ == Role::Database) self->vfs_.removeDatabase(self);
    delete self;
    file->pMethods = nullptr;
    return rc;
  }
  static int xRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    return of(file).read(data, amount, offset);
  }
  static int xWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    return of(file).write(data, amount, offset);
  }
  static int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return of(file).real().xTruncate(of(file).real_, size);
  }
  static int xSync(sqlite3_file* file, int flags) { return of(file).real().xSync(of(file).real_, flags); }
  static int xFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return of(file).real().xFileSize(of(file).real_, size);
  }
  static int xLock(sqlite3_file* file, int level) { return of(file).real().xLock(of(file).real_, level); }
  static int xUnlock(sqlite3_file* file, int level) { return of(file).real().xUnlock(of(file).real_, level); }
  static int xCheckReservedLock(sqlite3_file* file, int* out) {
    return of(file).real().xCheckReservedLock(of(file).real_, out);
  }
  static int xFileControl(sqlite3_file* file, int op, void* argument) {
    // The argument is cast unchecked, so whoever sends this opcode must pass a `CodecCommand`. The
    // base file never sees the call.
    if (op == kCodecFileControl) return of(file).command(*static_cast<CodecCommand*>(argument));
    return of(file).real().xFileControl(of(file).real_, op, argument);
  }
  static int xSectorSize(sqlite3_file* file) { return of(file).real().xSectorSize(of(file).real_); }
  // Batch-atomic writes would bypass the rollback journal's page images.
  static int xDeviceCharacteristics(sqlite3_file* file) {
    return of(file).real().xDeviceCharacteristics(of(file).real_) & ~SQLITE_IOCAP_BATCH_ATOMIC;
  }

  CodecVfs& vfs_;
  sqlite3_file* real_;
  Role role_;
  // Kept exactly as the engine passed it, because `databaseNamed` compares whole strings.
  std::string name_;
  std::shared_ptr<CodecContext> codec_;
  // Scratch space for one page: the encoded page in `write`, the decoded page 1 in a partial
  // `read`. Its content has no meaning between calls.
  std::vector<uint8_t> work_;
  // At -1 no number has been seen yet; together with page 0 this keeps `journalImageAt` false.
  sqlite3_int64 recordOffset_ = -1;
  uint32_t recordPage_ = 0;
};

// Version 1 tells the engine not to call the six null entries, the shared-memory and mapping
// methods. Raising it would make the engine call null pointers, and mapped pages would reach it
// without passing `read`.
const sqlite3_io_methods CodecFile::kMethods = {
    1,
    &CodecFile::xClose,
    &CodecFile::xRead,
    &CodecFile::xWrite,
    &CodecFile::xTruncate,
    &CodecFile::xSync,
    &CodecFile::xFileSize,
    &CodecFile::xLock,
    &CodecFile::xUnlock,
    &CodecFile::xCheckReservedLock,
    &CodecFile::xFileControl,
    &CodecFile::xSectorSize,
    &CodecFile::xDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int CodecVfs::open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  CodecVfs& self = of(vfs);
  auto* fileSlot = reinterpret_cast<CodecFile::Slot*>(file);
  // The engine calls xClose on a failed open if the methods are set, so they stay null until
  // everything below has succeeded.
  fileSlot->base.pMethods = nullptr;
  auto* real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + CodecFile::kSlotBytes);
  const int rc = self.base_->xOpen(self.base_, name, real, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  const CodecFile::Role role = (flags & SQLITE_OPEN_MAIN_DB) != 0        ? CodecFile::Role::Database
                               : (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 ? CodecFile::Role::Journal
                                                                         : CodecFile::Role::Other;
  auto* codecFile = new (std::nothrow) CodecFile(self, real, role, name);
  if (codecFile == nullptr) {
    real->pMethods->xClose(real);
    return SQLITE_NOMEM;
  }
  if (role == CodecFile::Role::Database) {
    const char* token = name != nullptr ? sqlite3_uri_parameter(name, kKeySlotParameter) : nullptr;
    // Taking the slot also removes it, so a token yields its key once; an unknown token gives an
    // empty slot.
    CodecVfs::KeySlot slot = token != nullptr ? self.takeKeySlot(token) : CodecVfs::KeySlot{};
    if (token != nullptr) {
      codecFile->codec() = std::make_shared<CodecContext>();
      KeySchedule& write = codecFile->codec()->writeSchedule();
      bool expanded = write.expandKey(slot.key);
      // The read schedule is copied, not the write schedule, because during a re-key the write
      // schedule already holds a key that may still be undone. A source database without a codec
      // leaves the new file with the slot's own key.
      if (CodecFile* other =
              slot.keyOfDatabase.empty() ? nullptr : self.databaseNamed(slot.keyOfDatabase.c_str()))
        expanded = other->codec() == nullptr || write.copyFrom(other->codec()->readSchedule());
      expanded = expanded && codecFile->codec()->readSchedule().copyFrom(write);
      // Runs before the failure check so that the key bytes are wiped on both paths.
      OPENSSL_cleanse(slot.key.data(), slot.key.size());
      if (!expanded) {
        real->pMethods->xClose(real);
        delete codecFile;
        return SQLITE_NOMEM;
      }
    }
    // Added only after the last failure exit, so the list never holds a file that did not open.
    self.addDatabase(codecFile);
  } else if (role == CodecFile::Role::Journal && name != nullptr) {
    // The engine derives the database's name from the journal's, and the journal then shares the
    // same context object, so later key and size changes reach both files.
    if (CodecFile* database = self.databaseNamed(sqlite3_filename_database(name)))
      codecFile->shareCodec(database->codec());
  }
  fileSlot->file = codecFile;
  fileSlot->base.pMethods = &CodecFile::kMethods;
  return SQLITE_OK;
}

CodecVfs::CodecVfs() {
  base_ = sqlite3_vfs_find("unix");
  if (base_ == nullptr) return;
  char name[64];
  // The object's address makes the name distinct among live instances, as the engine looks up a
  // VFS by name.
  std::snprintf(name, sizeof name, "plumo-codec-%p", static_cast<void*>(this));
  name_ = name;
  vfs_.iVersion = 2;
  // The engine allocates this many bytes per file: our slot, then the base file that `open` places
  // behind it.
  vfs_.szOsFile = int(CodecFile::kSlotBytes) + base_->szOsFile;
  vfs_.mxPathname = base_->mxPathname;
  vfs_.zName = name_.c_str();
  vfs_.pAppData = this;
  vfs_.xOpen = &CodecVfs::open;
  vfs_.xDelete = [](sqlite3_vfs* vfs, const char* path, int sync) {
    return of(vfs).base_->xDelete(of(vfs).base_, path, sync);
  };
  vfs_.xAccess = [](sqlite3_vfs* vfs, const char* path, int flags, int* out) {
    return of(vfs).base_->xAccess(of(vfs).base_, path, flags, out);
  };
  vfs_.xFullPathname = [](sqlite3_vfs* vfs, const char* path, int size, char* out) {
    return of(vfs).base_->xFullPathname(of(vfs).base_, path, size, out);
  };
  vfs_.xDlOpen = [](sqlite3_vfs* vfs, const char* path) {
    return of(vfs).base_->xDlOpen(of(vfs).base_, path);
  };
  vfs_.xDlError = [](sqlite3_vfs* vfs, int size, char* out) {
    of(vfs).base_->xDlError(of(vfs).base_, size, out);
  };
  vfs_.xDlSym = [](sqlite3_vfs* vfs, void* handle, const char* symbol) {
    return of(vfs).base_->xDlSym(of(vfs).base_, handle, symbol);
  };
  vfs_.xDlClose = [](sqlite3_vfs* vfs, void* handle) { of(vfs).base_->xDlClose(of(vfs).base_, handle); };
  vfs_.xRandomness = [](sqlite3_vfs* vfs, int size, char* out) {
    return of(vfs).base_->xRandomness(of(vfs).base_, size, out);
  };
  vfs_.xSleep = [](sqlite3_vfs* vfs, int microseconds) {
    return of(vfs).base_->xSleep(of(vfs).base_, microseconds);
  };
  vfs_.xCurrentTime = [](sqlite3_vfs* vfs, double* out) {
    return of(vfs).base_->xCurrentTime(of(vfs).base_, out);
  };
  vfs_.xGetLastError = [](sqlite3_vfs* vfs, int size, char* out) {
    return of(vfs).base_->xGetLastError(of(vfs).base_, size, out);
  };
  vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* vfs, sqlite3_int64* out) {
    return of(vfs).base_->xCurrentTimeInt64(of(vfs).base_, out);
  };
  registered_ = sqlite3_vfs_register(&vfs_, 0) == SQLITE_OK;
}

CodecVfs::~CodecVfs() {
  if (registered_) sqlite3_vfs_unregister(&vfs_);
  // Slots whose URI was never opened still hold a key.
  for (auto& [token, slot] : keySlots_) OPENSSL_cleanse(slot.key.data(), slot.key.size());
}

std::string CodecVfs::attachUri(const std::string& path, std::span<const uint8_t> key,
                                const char* keyOfDatabase) {
  uint8_t random[16];
  // An empty result means that no token could be drawn; no slot has been stored then.
  if (RAND_bytes(random, sizeof random) != 1) return {};
  std::string token;
  char hex[3];
  for (uint8_t byte : random) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    token += hex;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    keySlots_[token] =
        KeySlot{std::vector<uint8_t>(key.begin(), key.end()), keyOfDatabase ? keyOfDatabase : ""};
  }
  // The path as a URI: every byte outside the unreserved set escaped.
  std::string uri = "file:";
  // A raw '?' or '#' would end the path early and '%' would start an escape, so "/tmp/a b?.db"
  // becomes "file:/tmp/a%20b%3F.db". The unsigned type keeps bytes from 0x80 up at two digits, as
  // in %C3.
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
        c == '-' || c == '_' || c == '~') {
      uri += char(c);
    } else {
      std::snprintf(hex, sizeof hex, "%02X", c);
      uri += '%';
      uri += hex;
    }
  }
  return uri + "?" + kKeySlotParameter + "=" + token;
}

CodecVfs::KeySlot CodecVfs::takeKeySlot(const char* token) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto slot = keySlots_.find(token);
  if (slot == keySlots_.end()) return {};
  // The move hands over the key's buffer itself, so the erased entry leaves no second copy to
  // wipe.
  KeySlot taken = std::move(slot->second);
  keySlots_.erase(slot);
  return taken;
}

void CodecVfs::addDatabase(CodecFile* file) {
  std::lock_guard<std::mutex> lock(mutex_);
  databases_.push_back(file);
}

void CodecVfs::removeDatabase(CodecFile* file) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase(databases_, file);
}

// Returns the first open database with exactly this name, or null. The lock covers only the
// search, so the pointer may be used only while that file stays open.
CodecFile* CodecVfs::databaseNamed(const char* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (CodecFile* database : databases_)
    if (database->name() == name) return database;
  return nullptr;
}

}  // namespace services::sql
