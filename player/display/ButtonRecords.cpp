// The classic button record walk shared by the hit test and the state
// switch.
#include "player/display/ButtonRecords.h"

#include <algorithm>

#include "player/movie/FilterListReader.h"

namespace player {

ButtonRecordReader::ButtonRecordReader(const CharacterDefinition& button, bool version8)
    : m_length(button.data ? std::max(0, button.dataLength) : 0),
      m_defineButton2(button.tagCode == kDefineButton2Tag),
      m_version8(version8) {
  m_reader.attach({button.data, size_t(m_length)}, 0, m_length);
  if (m_defineButton2) m_reader.getWord();  // the offset of the condition records
}

bool ButtonRecordReader::next() {
  m_filters.clear();
  m_record = ButtonRecord();
  if (m_damaged || m_reader.position() >= m_length) {
    // Data that end without the end record are damaged, as is a reader
    // that already failed.
    m_damaged = true;
    return false;
  }
  const uint8_t flags = m_reader.getByte();
  if (flags == 0) return false;
  m_record.flags = flags;
  m_record.characterId = m_reader.getWord();
  m_record.depth = m_reader.getWord();
  m_reader.readMatrix(&m_record.matrix);
  colorTransformSetIdentity(&m_record.colorTransform);
  if (m_defineButton2) {
    m_reader.readColorTransform(&m_record.colorTransform, true);
    if ((flags & kButtonRecordHasFilters) && m_version8) {
      readFilterList(m_reader, &m_filters);
      m_record.filters = &m_filters;
    }
    if ((flags & kButtonRecordHasBlendMode) && m_version8) m_record.blendMode = m_reader.getByte();
  }
  // A record cut by the data's end is damage.
  if (m_reader.hasError() || m_reader.position() > m_length) {
    m_damaged = true;
    m_filters.clear();
    return false;
  }
  return true;
}

}  // namespace player
