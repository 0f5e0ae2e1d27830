// The records of a classic button's data (DefineButton and DefineButton2
// after the button id and flag byte), read in order with the bounded
// SParser: flag byte (0x1 up, 0x2 over, 0x4 down, 0x8 hit test, 0x10
// filter list, 0x20 blend mode; a zero byte ends the records), character
// id, depth, MATRIX, and for DefineButton2 a CXFORM with alpha, then from
// movie version 8 the filter list and the blend mode that the flags
// announce. DefineButton2 data start with the 16-bit offset of the first
// condition record, which the reader skips.
//
// Invariant: a record is handed out only whole; one that the data's end
// cuts makes the reader damaged and ends the walk. The filter list read
// for a record lives until the next record is read and goes with the
// reader, on every path out of a walk.
#pragma once

#include <cstdint>

#include "player/display/CharacterDefinition.h"
#include "player/movie/SParser.h"
#include "render/filters/SurfaceFilter.h"
#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace player {

inline constexpr uint16_t kDefineButtonTag = 7;
inline constexpr uint16_t kDefineButton2Tag = 34;

enum ButtonRecordFlag : uint8_t {
  kButtonRecordUp = 0x1,
  kButtonRecordOver = 0x2,
  kButtonRecordDown = 0x4,
  kButtonRecordHitTest = 0x8,
  kButtonRecordHasFilters = 0x10,
  kButtonRecordHasBlendMode = 0x20,
};

struct ButtonRecord {
  uint8_t flags = 0;
  uint16_t characterId = 0;
  uint16_t depth = 0;
  MATRIX matrix{0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};
  ColorTransform colorTransform{};
  uint8_t blendMode = 1;
  const render::SurfaceFilterList* filters = nullptr;  // none unless the record has a list
};

class ButtonRecordReader {
 public:
  // version8: the button's movie is of version 8 or later.
  ButtonRecordReader(const CharacterDefinition& button, bool version8);
  ButtonRecordReader(const ButtonRecordReader&) = delete;
  ButtonRecordReader& operator=(const ButtonRecordReader&) = delete;

  // Reads the next record into record(); false at the end record and when
  // the data are damaged (damaged() then tells).
  bool next();
  const ButtonRecord& record() const { return m_record; }
  bool damaged() const { return m_damaged; }
  // Once next() answered false undamaged: the offset after the end record
  // in the button's data (where DefineButton's action block begins).
  int32_t position() const { return m_reader.position(); }

 private:
  SParser m_reader;
  int32_t m_length;
  bool m_defineButton2;
  bool m_version8;
  bool m_damaged = false;
  ButtonRecord m_record;
  render::SurfaceFilterList m_filters;
};

// Calls fn(conditions, actionOffset) for each condition-action record of a
// DefineButton2, in order. Offsets count from the offset word itself; one
// inside that word is damage, and every record must lie within the data.
template <class Fn>
void forEachButtonCondition(const CharacterDefinition& button, Fn&& fn) {
  if (button.tagCode != kDefineButton2Tag || !button.data) return;
  const int32_t length = button.dataLength > 0 ? button.dataLength : 0;
  SParser reader;
  reader.attach({button.data, size_t(length)}, 0, length);
  int32_t at = reader.getWord();
  while (at >= 2 && at + 4 <= length) {
    reader.setPosition(at);
    const uint16_t next = reader.getWord();
    const uint16_t conditions = reader.getWord();
    fn(conditions, at + 4);
    if (next == 0) break;
    at += next;
  }
}

// The key-press code of a condition word: the upper seven bits of its
// second byte (bits 0 to 8 are the transitions). Codes 0 and 1 match no key.
inline int32_t buttonKeyPressCode(uint16_t conditions) {
  const int32_t code = conditions >> 9;
  return code > 1 ? code : -1;
}

}  // namespace player
