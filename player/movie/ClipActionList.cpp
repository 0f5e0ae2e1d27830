// Clip actions (see the header): blocks added in front, records walked with
// every length checked against the block, matches queued in record order.
#include "player/movie/ClipActionList.h"

#include <span>

#include "player/display/ActionList.h"
#include "player/display/DisplayRoles.h"
#include "player/movie/SParser.h"

namespace player {

namespace {

// The reserved word that opens a CLIPACTIONS block.
constexpr int32_t kReservedWordLength = 2;
// Tested against a block's all-events word, so isLoadOrUnloadAction walks just the blocks that
// announce either event.
constexpr uint32_t kLoadOrUnload = kClipEventLoad | kClipEventUnload;

}  // namespace

// A view handed to the walk's callback; actions points into the block's own bytes, nothing is
// copied.
struct ClipActionList::Record {
  uint32_t events;
  int32_t keyCode;  // -1 without the key-press bit
  const uint8_t* actions;
  int32_t actionsPosition;  // in the block's records
  int32_t actionsLength;
};

// The host stays. With the timeline cleared, addBlock ignores blocks until setTimeline is called
// again.
void ClipActionList::init() {
  m_first = m_last = nullptr;
  m_timeline = nullptr;
  m_securityContext = nullptr;
  m_version = 0;
  m_embedded = Block();
  m_embeddedUsed = false;
  m_moreBlocks.clear();
}

// The width follows the list's single version, set by the latest addBlock, so the blocks of one
// list must agree on it.
uint32_t ClipActionList::readEventFlags(SParser& reader) const {
  return m_version <= 5 ? reader.getWord() : reader.getDWord();
}

void ClipActionList::addBlock(const uint8_t* data, int32_t end, int32_t baseOffset, int32_t version,
                              SecurityContext* context) {
  if (!m_timeline) return;
  // Must precede readEventFlags below, which picks its word width from it.
  m_version = version;
  m_securityContext = context ? context : m_host->queueRole().timelineSecurityContext(m_timeline);
  SParser reader;
  reader.attach(std::span(data, static_cast<size_t>(std::max(end, 0))), kReservedWordLength, end);
  uint32_t allEvents = readEventFlags(reader);
  // The first block lives in the list; later ones are allocated, so a second
  // block never overwrites the first and never links to itself.
  Block* block = &m_embedded;
  // Each later block is its own allocation, so the next links stay valid when the vector grows.
  if (m_embeddedUsed) block = m_moreBlocks.emplace_back(std::make_unique<Block>()).get();
  m_embeddedUsed = true;
  // In version 6 the records start at 2 + 4 = 6; an end of 50 leaves a length of 44.
  int32_t start = reader.position();
  *block =
      Block{data, data + start, std::max(end - start, 0), allEvents, baseOffset + start, baseOffset, m_first};
  m_first = block;
  // New blocks go in front, so the last block remains the first one added.
  if (!m_last) m_last = block;
}

template <class Fn>
void ClipActionList::walkRecords(const Block& block, Fn&& fn) {
  SParser reader;
  reader.attach(std::span(block.records, static_cast<size_t>(block.length)), 0, block.length);
  for (;;) {
    uint32_t events = readEventFlags(reader);
    if (events == 0) return;
    // Read as signed, 0xFFFFFFFF becomes -1 and is refused below; 64 bits keep start + length from
    // overflowing.
    int64_t length = static_cast<int32_t>(reader.getDWord());
    int32_t start = reader.position();
    bool keyed = (events & kClipEventKeyPress) != 0;
    // A keyed record needs at least one byte, because its key code counts in the length.
    if (length < (keyed ? 1 : 0) || start + length > block.length) {
      m_host->treeRole().requestQuit();
      return;
    }
    int32_t keyCode = keyed ? reader.getByte() : -1;
    int32_t at = reader.position();
    // For a version 6 keyed record at 0 with length 10, start is 8, the actions begin at 9 and run
    // 9 bytes, and the next record is at 18.
    fn(Record{events, keyCode, block.records + at, at, static_cast<int32_t>(start + length - at)});
    reader.setPosition(static_cast<int32_t>(start + length));
  }
}

ActionList* ClipActionList::playerList(uint32_t events, bool alternate) const {
  // An exact comparison: initialize combined with other bits goes to the front or main list.
  if (events == kClipEventInitialize) return m_host->queueRole().constructActionList();
  return alternate ? m_host->queueRole().frontActionList() : m_host->queueRole().mainActionList();
}

bool ClipActionList::runEvent(uint32_t events, int32_t keyCode, bool alternate, ActionList* target) {
  bool matched = false;
  for (Block* block = m_first; block; block = block->next) {
    // The all-events word decides first: an event it lacks is not found even if a record carries
    // it.
    if (!(block->allEvents & events)) continue;
    walkRecords(*block, [&](const Record& record) {
      // Records without a key hold -1, so the keyCode >= 0 test keeps a -1 argument from matching
      // them.
      bool match = events == kClipEventKeyPress ? record.keyCode == keyCode && keyCode >= 0
                                                : (record.events & events) != 0;
      if (!match) return;
      matched = true;
      ActionList* list = target ? target : playerList(events, alternate);
      if (!list) return;
      list->queueAction(record.actions, block->movieOffset + record.actionsPosition, m_timeline, kActionBlock,
                        m_securityContext, nullptr, record.actionsLength);
    });
  }
  return matched;
}

bool ClipActionList::isLoadOrUnloadAction(const uint8_t* actions, int32_t eventIndex) {
  // A known index decides alone, and the actions pointer is not looked at.
  if (eventIndex != -1) return eventIndex == 0 || eventIndex == 2;
  bool found = false;
  for (Block* block = m_first; block && !found; block = block->next) {
    if (!(block->allEvents & kLoadOrUnload)) continue;
    walkRecords(*block, [&](const Record& record) {
      // Compares addresses, so a pointer into the middle of a handler does not match.
      if ((record.events & kLoadOrUnload) && record.actions == actions) found = true;
    });
  }
  return found;
}

uint32_t ClipActionList::allEventFlags() const {
  uint32_t events = 0;
  for (const Block* block = m_first; block; block = block->next) events |= block->allEvents;
  return events;
}

}  // namespace player
