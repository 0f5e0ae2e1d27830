// The page-encryption file system: a VFS over the engine's "unix" VFS (file
// methods of version 1: no memory mapping, no write-ahead log) that passes
// the pages of keyed databases, main or attached, and of their rollback
// journals through their `CodecContext`. Database pages are found by their
// offsets (whole pages; the engine's sub-page reads of page 1's header
// decode the whole page), journal page images by the journal's record
// layout (a 4-byte page number, then the image, then its checksum).
//
// Invariant: a key never travels as text. The main key reaches the open
// database file through the private file-control opcode `kCodecFileControl`;
// an attached key goes into a key slot of this VFS whose opaque token the
// ATTACH's URI names, and the slot is wiped when the file opens. The VFS is
// registered under a name of its own while the object lives; the
// connections that use it must be closed before it is destroyed.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace services::sql {

class CodecFile;

// The private file-control opcode of keyed database files.
inline constexpr int kCodecFileControl = 0x706C6B31;

// The command a `kCodecFileControl` call carries.
struct CodecCommand {
  enum class Kind : uint8_t { SetKey, Query, BeginRekey, CommitRekey, UndoRekey, FinishUndo };
  Kind kind;
  std::span<const uint8_t> key;
  bool hasCodec = false;  // answered by Query
  bool keyed = false;     // answered by Query: the read schedule has a key
};

class CodecVfs {
 public:
  // Registers the VFS (not as the default); `valid` says whether it worked.
  CodecVfs();
  ~CodecVfs();
  CodecVfs(const CodecVfs&) = delete;
  CodecVfs& operator=(const CodecVfs&) = delete;

  bool valid() const { return registered_; }
  const char* name() const { return name_.c_str(); }

  // A URI naming the database file and a fresh key slot that holds a copy
  // of the key until the file opens, for ATTACH (bound as a parameter).
  // With `keyOfDatabase` (an open database file's name) the slot takes that
  // database's read key instead.
  std::string attachUri(const std::string& path, std::span<const uint8_t> key, const char* keyOfDatabase);

 private:
  friend class CodecFile;

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags);
  static CodecVfs& of(sqlite3_vfs* vfs) { return *static_cast<CodecVfs*>(vfs->pAppData); }

  struct KeySlot {
    std::vector<uint8_t> key;
    std::string keyOfDatabase;
  };

  // Takes a slot out; the caller wipes its key.
  KeySlot takeKeySlot(const char* token);
  void addDatabase(CodecFile* file);
  void removeDatabase(CodecFile* file);
  CodecFile* databaseNamed(const char* name);

  sqlite3_vfs vfs_{};
  sqlite3_vfs* base_ = nullptr;
  std::string name_;
  bool registered_ = false;
  std::mutex mutex_;
  std::vector<CodecFile*> databases_;
  std::map<std::string, KeySlot> keySlots_;
};

}  // namespace services::sql
