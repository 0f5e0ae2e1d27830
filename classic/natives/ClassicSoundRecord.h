// ClassicSoundRecord: the native data of a classic Sound object (kind 9):
// the target path it was made for, the attached or loaded sound's id, the
// private level of a loaded sound file and the ID3 tags gathered from that
// file. updateSoundId3 collects the tags as the file arrives and announces
// new ones ("onID3"); soundId3Object builds the object behind the "id3"
// property; releaseSoundRecord is the object's release callback.
//
// Invariants: the ID3v2 buffer grows only with bytes received, never past
// the size its tag header declares, and no buffer is made for a tag that
// declares more than kLongestId3v2Tag; its complete flag, once set, stays.
// The record reaches its player's sound host through a shared cell that
// the host empties when it goes, so a release after the host is gone only
// frees the record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace player {
struct CharacterDefinition;
}

namespace classic {

class ClassicNatives;
class ClassicSoundHost;
struct ScriptAtom;
class ScriptObject;

// The largest ID3v2 tag a sound load collects.
inline constexpr uint32_t kLongestId3v2Tag = 16u << 20;
inline constexpr size_t kId3v1Bytes = 128;

// The start of a loaded file, gathered until it holds the whole tag.
struct Id3v2Buffer {
  uint32_t size = 0;  // the whole tag, as its header declares it
  bool complete = false;
  std::vector<uint8_t> bytes;  // the bytes received so far, at most size

  bool full() const { return bytes.size() >= size; }
};

struct ClassicSoundRecord {
  std::optional<std::string> targetPath;  // none: made without a target
  int32_t soundId = -1;
  int32_t level = -1;  // the private level of a loaded file, -1 none
  std::unique_ptr<std::array<uint8_t, kId3v1Bytes>> id3v1;
  std::unique_ptr<Id3v2Buffer> id3v2;
  uint8_t made = 1;
  bool policyCheck = false;
  // The player's sound host while it lives (null afterwards).
  std::shared_ptr<ClassicSoundHost*> host;
};

// The record of a Sound object; null for any other object.
ClassicSoundRecord* soundRecordOf(ScriptObject* object);

// The phases of updateSoundId3: 0 and 1 look only at what is known, 2 a
// chunk of a load arrived, 3 the load completed with the whole file, 4 as
// 3 without collecting the ID3v2 tag.
void updateSoundId3(ClassicNatives& natives, ScriptObject* object, std::span<const uint8_t> data,
                    int32_t phase);

// A sound load of the Sound ended: it hears "onLoad" with the success.
void announceSoundLoad(ClassicNatives& natives, ScriptObject* object, bool success);

// The sound character the record's id names in the movie of its private
// level, else the root movie's, when it is an MP3 sound of more than 127
// bytes; null otherwise.
const player::CharacterDefinition* soundId3Character(ClassicSoundHost& host,
                                                     const ClassicSoundRecord& record);

// out (owned) becomes the "id3" object of the tags: the ID3v1 copy (or the
// character's own last 128 bytes), then the ID3v2 text frames over it
// (the character's data, or the complete buffer); untouched when neither
// gives a tag.
void soundId3Object(ClassicNatives& natives, const ClassicSoundRecord& record,
                    const player::CharacterDefinition* character, ScriptAtom& out);

// The release callback of Sound objects: the private level's movie goes
// with the record.
void releaseSoundRecord(ScriptObject* object, void* record);

}  // namespace classic
