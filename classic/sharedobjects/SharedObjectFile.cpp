// The shared-object file records over the AMF0 codec; see SharedObjectFile.h.
#include "classic/sharedobjects/SharedObjectFile.h"

#include <cstring>

#include "classic/calls/ScriptConversions.h"
#include "classic/sharedobjects/TCScriptVariableParser.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "gc/alloc/SystemMemory.h"

namespace classic {

namespace {

// Turns a shared object into the bytes of its file and back, and swaps the file on disk. Writing
// runs from writeFileHeader into writeData, and writeFile then stores the bytes; reading runs from
// loadFile through loadImage into readData. A caller's SharedObjectData takes the place of
// writeData and readData. Both directions must agree on the order of the fields and on the
// reference table, which the data object enters before its values. The image carries the state
// between calls: versions, names and sync flags.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

ScriptObject* dataObjectOf(SharedObjectImage& object) {
  if (!object.scriptObject) return nullptr;
  ScriptProperty* record = object.scriptObject->findVariableNamed("data");
  return record ? objectOfAtom(record->value) : nullptr;
}

// The view points at the bytes readBytes returned, so it must not outlive them. A failed read
// gives an empty view, which cannot equal the magic.
std::string_view textAt(TCBuffer& buffer, size_t length) {
  const uint8_t* bytes = buffer.readBytes(TCBuffer::byteCount(length));
  return bytes ? std::string_view(reinterpret_cast<const char*>(bytes), length) : std::string_view();
}

}  // namespace

size_t writeFileHeader(TCScriptVariableParser& writer, SharedObjectImage& object, bool& empty,
                       SharedObjectData* data) {
  TCBuffer& out = writer.buffer();
  const size_t start = size_t(out.position());
  out.recordBufferBeginRecord(kSharedObjectRecord, true);
  out.writeBytes(kSharedObjectMagic.data(), TCBuffer::byteCount(kSharedObjectMagic.size()));
  out.writeU16(kSharedObjectFormatVersion);
  out.writeU32(object.reservedWord);
  writer.writeNameText(object.name);
  // The data must be written while record 2 is open, so that the record's length covers it.
  empty = !(data ? data->writeData(writer, true) : writeData(writer, object, true));
  out.recordBufferEndRecord();
  if (!object.longName.empty()) {
    out.recordBufferBeginRecord(kSharedObjectLongNameRecord, true);
    writer.writeNameText(object.longName);
    out.recordBufferEndRecord();
  }
  return size_t(out.position()) - start;
}

bool writeData(TCScriptVariableParser& writer, SharedObjectImage& object, bool clearReferencesAfter) {
  ScriptObject* data = dataObjectOf(object);
  // Without a data object not even the data version goes out. With an object that has nothing to
  // store the version is written, and the result is still false.
  if (!data) return false;
  TCBuffer& out = writer.buffer();
  out.writeU32(object.dataVersion);
  // The data object enters the table before any value, as in readData, so references inside the
  // values count the same on both sides.
  writer.enterReference(data);
  bool wrote = false;
  ScriptPropertyIterator it;
  it.init(data, false);
  while (ScriptProperty* record = it.next()) {
    if (out.failed()) break;
    // A hidden undefined property is a deletion still on its way to disk
    // or server.
    if ((record->flags() & kDontEnumerate) && record->value.kind() != kAtomUndefined) continue;
    if (record->value.kind() == kAtomObject && data->isCallable(record->value)) continue;
    ScriptAtom name;
    record->nameAtom(name);
    ScriptAtom value = record->value;
    // A refused value must be skipped before the sync byte is written, since readData expects one
    // sync byte after each value.
    if (writer.serializeNamedVariable(value, name, false) == TCScriptVariableParser::kRefused) continue;
    out.writeU8(object.localOnly ? 0 : uint8_t(record->statusBits() & 3));
    wrote = true;
  }
  if (clearReferencesAfter) writer.clearReferences();
  return wrote;
}

void readData(TCScriptVariableParser& reader, SharedObjectImage& object, size_t end,
              bool clearReferencesAfter) {
  ScriptObject* data = dataObjectOf(object);
  TCBuffer& in = reader.buffer();
  if (data) {
    object.dataVersion = in.readU32();
    reader.enterReference(data);
    while (size_t(in.position()) < end && !in.failed()) {
      HeldAtom value;
      ScriptAtom name;
      const int32_t marker = reader.serializeVariable(value.atom, &name);
      // The end marker has no sync byte after it, so the loop leaves before reading one.
      // Properties stored before a failure stay in the object.
      if (marker == kAmfObjectEnd || in.failed()) break;
      const uint8_t sync = in.readU8();
      if (in.failed()) break;
      if (!object.localOnly && (sync & kSyncChangedLocally)) object.unsentChanges = true;
      // An entry whose name is not a string is read through and dropped, which keeps the reader in
      // step with the next one.
      ScriptProperty* stored = isStringKind(name) ? data->setVariable(name, value.atom, 0) : nullptr;
      // A change in flight when the file was written is sent again.
      if (stored) stored->setStatusBits((sync & 3) ? kSyncChangedLocally : 0, data->m_records);
    }
  }
  if (clearReferencesAfter) reader.clearReferences();
}

bool loadImage(const uint8_t* bytes, size_t size, AmfValueHost& host, SharedObjectImage& object,
               SharedObjectData* data) {
  if (size < 10 || TCBuffer::byteCount(size) < 0) return false;
  TCScriptVariableParser reader(bytes, size, host, false);
  TCBuffer& in = reader.buffer();
  int32_t length = 0;
  const int32_t type = in.readRecordHeader(length);
  if (in.underflow() || type != kSharedObjectRecord || length < 0 || length > in.remaining()) return false;
  const size_t end = size_t(in.position()) + size_t(length);
  if (textAt(in, kSharedObjectMagic.size()) != kSharedObjectMagic) return false;
  const uint16_t version = in.readU16();
  if (version < 2 || version > 4) return false;
  // Versions 2 and 3 have no reserved word in the file, so the object keeps its own.
  const uint32_t reserved = version == 4 ? in.readU32() : object.reservedWord;
  const std::string_view name = textAt(in, in.readU16());
  if (in.failed() || !equalIgnoringAsciiCase(name, object.name)) return false;
  // The object is first changed here, after the checks, so a rejected file leaves its reserved
  // word as it was.
  object.reservedWord = reserved;
  if (data) data->readData(reader, end, true);
  else readData(reader, object, end, true);
  return true;
}

bool loadFile(CoreFileManager& files, player::PlumoFileString& path, AmfValueHost& host,
              SharedObjectImage& object, SharedObjectData* data) {
  size_t length = 0;
  uint8_t* bytes = player::readWholeFile(files, path, length);
  if (!bytes) return false;
  const bool loaded = loadImage(bytes, length, host, object, data);
  // Freed once loadImage is done with the bytes, whether or not it accepted them.
  gc::systemDelete(bytes);
  return loaded;
}

player::PlumoFileString temporaryPathOf(player::PlumoFileString& path) {
  const char* text = path.utf8();
  std::string temporary = text ? text : "";
  if (temporary.size() >= 2) temporary.replace(temporary.size() - 2, 2, "xx");
  return player::PlumoFileString(temporary.c_str());
}

bool writeFile(CoreFileManager& files, player::PlumoFileString& path,
               player::PlumoFileString* alternativePath, const uint8_t* image, size_t length, bool empty) {
  // An empty image counts as success even if there was no file to delete, since the results of the
  // deletions are not looked at.
  if (empty) {
    files.deleteFile(path);
    if (alternativePath && !alternativePath->isEmpty()) files.deleteFile(*alternativePath);
    return true;
  }
  player::PlumoFileString temporary = temporaryPathOf(path);
  if (!player::createParentFolder(files, temporary)) return false;
  // The rename is tried only after a successful write; if either step fails, the temporary file is
  // removed.
  if (!player::writeFile(files, temporary, image, length, 1) || !files.replaceFile(temporary, path)) {
    files.deleteFile(temporary);
    return false;
  }
  return true;
}

bool fileHasLongName(const uint8_t* bytes, size_t size, std::string_view longName) {
  if (size <= 9 || TCBuffer::byteCount(size) < 0) return false;
  TCBuffer in(bytes, TCBuffer::byteCount(size));
  int32_t length = 0;
  while (in.remaining() > 0) {
    const int32_t type = in.readRecordHeader(length);
    if (in.underflow() || length < 0 || length > in.remaining()) break;
    const int32_t end = in.position() + length;
    if (type == kSharedObjectLongNameRecord) {
      const std::string_view text = textAt(in, in.readU16());
      // The first long-name record decides; a later one is not looked at.
      return !in.failed() && equalIgnoringAsciiCase(text, longName);
    }
    in.setPosition(end);
  }
  return false;
}

}  // namespace classic
