// The classic Sound record's ID3 side (see the header): the ID3v2 tag
// gathered from the first chunks of a load, the ID3v1 tag from a file's
// last 128 bytes, the "onID3" announcement and the "id3" object.
#include "classic/natives/ClassicSoundRecord.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicSoundHost.h"
#include "classic/values/ScriptObject.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/util/ID3V2.h"

namespace classic {

namespace {

bool beginsWithTag(const uint8_t* bytes) { return std::memcmp(bytes, "TAG", 3) == 0; }

// The last 128 bytes of the character's MP3 data when they are a version 1
// tag; null otherwise.
std::span<const uint8_t> mp3SoundBytes(const player::CharacterDefinition* character) {
  if (!character || character->kind != player::kSoundCharacter) return {};
  const player::StreamFormat& sound = character->kindData.sound;
  if (sound.compression() != player::kCompressionMp3 || !sound.data || sound.dataLength <= 127) return {};
  return {sound.data, size_t(sound.dataLength)};
}

const uint8_t* characterId3v1(std::span<const uint8_t> bytes) {
  if (bytes.size() < kId3v1Bytes) return nullptr;
  const uint8_t* tag = bytes.data() + bytes.size() - kId3v1Bytes;
  return beginsWithTag(tag) ? tag : nullptr;
}

// Collects the tag's bytes; false while the buffer waits for more. A
// completed load's data is the whole file again, so what earlier chunks
// brought is skipped there.
bool collectId3v2(ClassicSoundRecord& record, std::span<const uint8_t> data, int32_t phase) {
  if (!record.id3v2) {
    if (data.size() <= 9) return true;
    const int32_t size = player::ID3V2::declaredTagSize(data);
    if (size < 0 || data[3] <= 2 || uint32_t(size) > kLongestId3v2Tag) return true;
    record.id3v2 = std::make_unique<Id3v2Buffer>();
    record.id3v2->size = uint32_t(size);
  }
  Id3v2Buffer& buffer = *record.id3v2;
  if (buffer.full()) return true;
  const size_t from = phase == 3 ? std::min(buffer.bytes.size(), data.size()) : 0;
  const size_t n = std::min<size_t>(buffer.size - buffer.bytes.size(), data.size() - from);
  buffer.bytes.insert(buffer.bytes.end(), data.begin() + ptrdiff_t(from), data.begin() + ptrdiff_t(from + n));
  return buffer.full();
}

// The field's text: cut at its first zero byte, trailing white space gone.
std::string id3v1Field(const uint8_t* tag, size_t first, size_t length) {
  const auto* begin = reinterpret_cast<const char*>(tag + first);
  std::string text(begin, strnlen(begin, length));
  while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.pop_back();
  return text;
}

void storeId3v1(ScriptObject* tags, const uint8_t* tag) {
  const bool hasTrack = tag[125] == 0;  // version 1.1: 28 bytes of comment, a zero, the track
  const struct {
    const char* name;
    size_t first, length;
  } fields[] = {{"songname", 3, 30},
                {"artist", 33, 30},
                {"album", 63, 30},
                {"year", 93, 4},
                {"comment", 97, size_t(hasTrack ? 28 : 30)}};
  for (const auto& f : fields) tags->setStringNamed(f.name, id3v1Field(tag, f.first, f.length).c_str());
  if (hasTrack) tags->setStringNamed("track", std::to_string(tag[126]).c_str());
  tags->setStringNamed("genre", std::to_string(tag[127]).c_str());
}

// The names the common ID3v2 text frames also go by.
const char* id3v2Alias(const char* id) {
  static constexpr struct {
    const char* id;
    const char* name;
  } kAliases[] = {{"TALB", "album"}, {"TCON", "genre"}, {"TPE1", "artist"}, {"TIT2", "songname"},
                  {"TYER", "year"},  {"TRCK", "track"}, {"COMM", "comment"}};
  for (const auto& a : kAliases)
    if (std::strcmp(a.id, id) == 0) return a.name;
  return nullptr;
}

void storeId3v2(ClassicNatives& natives, ScriptObject* tags, player::ID3V2& parser) {
  const int32_t version = natives.xmlVersion();
  ScriptObject* comments = nullptr;
  const char* id = nullptr;
  const char* frameText = nullptr;
  while (parser.nextFrame(&id, &frameText, version) == 1) {
    std::string text = frameText ? frameText : "";
    player::trimTrailingSpace(text.data());
    text.resize(std::strlen(text.c_str()));
    if (const char* alias = id3v2Alias(id)) tags->setStringNamed(alias, text.c_str());
    if (std::strcmp(id, "COMM") != 0) {
      tags->setStringNamed(id, text.c_str());
      continue;
    }
    if (!comments) {
      comments = natives.newArray();
      if (!comments) continue;
      HeldAtom list;
      ScriptAtom::setObject(list.atom, comments, natives.services());
      tags->setVariableNamed("COMM", list.atom, 0);
    }
    HeldAtom value;
    ScriptAtom::initStringFromText(value.atom, natives.services(), text.c_str(), version);
    comments->pushValue(value.atom, 0);
  }
}

}  // namespace

ClassicSoundRecord* soundRecordOf(ScriptObject* object) {
  if (!object || object->kind() != ScriptObject::kSoundKind) return nullptr;
  return static_cast<ClassicSoundRecord*>(object->nativeData());
}

const player::CharacterDefinition* soundId3Character(ClassicSoundHost& host,
                                                     const ClassicSoundRecord& record) {
  if (record.soundId < 0 || record.soundId > 0xFFFF) return nullptr;
  player::ScriptPlayer* movie = record.level >= 0 ? host.privateMovie(record.level) : nullptr;
  if (!movie) {
    player::ScriptThread* root = host.rootTimeline();
    movie = root ? root->movie() : nullptr;
  }
  const player::CharacterDefinition* character =
      movie ? movie->findCharacter(uint16_t(record.soundId)) : nullptr;
  return mp3SoundBytes(character).empty() ? nullptr : character;
}

void updateSoundId3(ClassicNatives& natives, ScriptObject* object, std::span<const uint8_t> data,
                    int32_t phase) {
  ClassicSoundRecord* record = soundRecordOf(object);
  if (!record) return;
  const bool wasComplete = record->id3v2 && record->id3v2->complete;
  const bool hadId3v1 = record->id3v1 != nullptr;
  if ((phase == 2 || phase == 3) && !wasComplete && !collectId3v2(*record, data, phase)) return;
  if ((phase == 3 || phase == 4) && data.size() > 127 && characterId3v1(data)) {
    if (!record->id3v1) record->id3v1 = std::make_unique<std::array<uint8_t, kId3v1Bytes>>();
    std::memcpy(record->id3v1->data(), characterId3v1(data), kId3v1Bytes);
  }

  ScriptObject* prototype = object->getPrototype();
  if (!prototype || !prototype->findVariableNamed("id3") || record->soundId == -1) return;
  ClassicSoundHost* host = record->host ? *record->host : nullptr;
  const player::CharacterDefinition* character = host ? soundId3Character(*host, *record) : nullptr;
  const std::span<const uint8_t> characterBytes = mp3SoundBytes(character);
  const bool newId3v1 = (record->id3v1 || characterId3v1(characterBytes)) && !hadId3v1;

  player::ID3V2 parser;
  int32_t found = characterBytes.empty() ? -1 : parser.readHeader(characterBytes);
  if (record->id3v2 && record->id3v2->full()) {
    found = parser.readHeader(record->id3v2->bytes);
    if (found > 0) record->id3v2->complete = true;
  }
  const bool newId3v2 = found > 0 && parser.majorVersion() > 2 && !wasComplete;
  if (!newId3v2 && !newId3v1) return;

  // A classic Sound hears "onID3" with true.
  HeldAtom argument, ignored;
  ScriptAtom::setBoolean(argument.atom, true);
  callObjectHandler(natives, object, "onID3", argument.atom, ignored.atom);
}

void announceSoundLoad(ClassicNatives& natives, ScriptObject* object, bool success) {
  if (!soundRecordOf(object)) return;
  HeldAtom argument, ignored;
  ScriptAtom::setBoolean(argument.atom, success);
  callObjectHandler(natives, object, "onLoad", argument.atom, ignored.atom);
}

void soundId3Object(ClassicNatives& natives, const ClassicSoundRecord& record,
                    const player::CharacterDefinition* character, ScriptAtom& out) {
  const std::span<const uint8_t> characterBytes = mp3SoundBytes(character);
  const uint8_t* id3v1 = record.id3v1 ? record.id3v1->data() : characterId3v1(characterBytes);
  ScriptObject* tags = nullptr;
  auto tagObject = [&] {
    if (tags) return tags;
    tags = natives.newPlainObject();
    if (!tags) return tags;
    natives.setInstanceOfGlobalClass(tags, "Object", false);
    ScriptAtom::setObject(out, tags, natives.services());
    return tags;
  };
  if (id3v1 && tagObject()) storeId3v1(tags, id3v1);

  player::ID3V2 parser;
  int32_t found = characterBytes.empty() ? -1 : parser.readHeader(characterBytes);
  if (record.id3v2 && record.id3v2->full()) found = parser.readHeader(record.id3v2->bytes);
  if (found > 0 && parser.majorVersion() >= 3 && tagObject()) storeId3v2(natives, tags, parser);
}

void releaseSoundRecord(ScriptObject* object, void* data) {
  auto* record = static_cast<ClassicSoundRecord*>(data);
  if (!object || !record) return;
  if (record->level >= 0 && record->host && *record->host)
    (*record->host)->releasePrivateMovie(record->level);
  delete record;
}

}  // namespace classic
