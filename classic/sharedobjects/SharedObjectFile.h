// The file of a locally stored shared object: record 2 ("TCSO", the format
// version, the reserved word from version 4, the name, the data version and
// the properties of the object's "data", each with its sync byte), then the
// optional record 3 with the long name; the reading checks; and the
// replacement of the stored file through the file manager.
//
// Invariants: every record is written in the long header form, so the
// bytes written are the same whatever the lengths; a file that fails any
// check loads nothing. A replacement writes a temporary file in the same
// folder and renames it over the stored one after its bytes reach the
// disk, so at every moment the stored path holds the old image or the new
// one; an object without data has no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "player/services/CoreFileManager.h"

namespace classic {

class AmfValueHost;
class ScriptObject;
class TCScriptVariableParser;

constexpr uint16_t kSharedObjectRecord = 2;
constexpr uint16_t kSharedObjectLongNameRecord = 3;
constexpr uint16_t kSharedObjectFormatVersion = 4;
constexpr std::string_view kSharedObjectMagic = "TCSO";
// Sync-state bits of a stored property.
constexpr uint8_t kSyncChangedLocally = 1;
constexpr uint8_t kSyncSentUnacknowledged = 2;

// What the file format reads and writes of one shared object; the core
// shared object holds one.
struct SharedObjectImage {
  ScriptObject* scriptObject = nullptr;  // the object whose "data" is stored
  std::string name;
  std::string longName;  // record 3 when not empty
  uint32_t reservedWord = 0;
  uint32_t dataVersion = 0;
  bool localOnly = false;      // sync bytes are written as 0 and ignored on reading
  bool unsentChanges = false;  // set by a read property whose bit 0 is set
};

// The data part of an image (the data version and the entries), which a
// shared object whose data lives elsewhere writes and reads in its own
// encoding; without one the image's classic "data" object is used.
class SharedObjectData {
 public:
  virtual bool writeData(TCScriptVariableParser& writer, bool clearReferencesAfter) = 0;
  virtual void readData(TCScriptVariableParser& reader, size_t end, bool clearReferencesAfter) = 0;

 protected:
  ~SharedObjectData() = default;
};

// The whole file image into the writer; its length. `empty` is set when
// no property was written.
size_t writeFileHeader(TCScriptVariableParser& writer, SharedObjectImage& object, bool& empty,
                       SharedObjectData* data = nullptr);
// The data version and the entries; true when at least one was written.
bool writeData(TCScriptVariableParser& writer, SharedObjectImage& object, bool clearReferencesAfter);
// Entries into the object's "data" up to the end offset (the reader after
// the name).
void readData(TCScriptVariableParser& reader, SharedObjectImage& object, size_t end,
              bool clearReferencesAfter);

// The checks and the data of an image read from disk; false (nothing
// loaded) when it is shorter than 10 bytes, its first record is not a
// whole record 2, the magic or the version (2 to 4) is wrong, or the name
// differs other than in ASCII case.
bool loadImage(const uint8_t* bytes, size_t size, AmfValueHost& host, SharedObjectImage& object,
               SharedObjectData* data = nullptr);
// loadImage of the stored file; false when it cannot be read.
bool loadFile(CoreFileManager& files, player::PlumoFileString& path, AmfValueHost& host,
              SharedObjectImage& object, SharedObjectData* data = nullptr);

// The temporary path of a replacement: the path with its last two
// characters replaced by "xx" (".sol" gives ".sxx").
player::PlumoFileString temporaryPathOf(player::PlumoFileString& path);
// Replaces the stored file by the image, or deletes it (and the
// alternative path, when given) when the image is empty. False when the
// folder could not be made or the file not written; the stored file is
// then as it was.
bool writeFile(CoreFileManager& files, player::PlumoFileString& path,
               player::PlumoFileString* alternativePath, const uint8_t* image, size_t length, bool empty);

// The folder scan's test: the file's records, skipped by their lengths,
// hold a record 3 whose text equals the long name ignoring ASCII case.
bool fileHasLongName(const uint8_t* bytes, size_t size, std::string_view longName);

}  // namespace classic
