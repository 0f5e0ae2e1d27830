// ClipActionList: the clip actions of one placed sprite, the CLIPACTIONS
// blocks of its placements, and the queueing of the handlers that match a
// clip event on the player's action lists.
//
// A CLIPACTIONS block is a reserved 16-bit word, the all-events word, then
// records (event word, unsigned 32-bit action length, a key-code byte
// counted in the length when the record has the key-press bit, the
// actions) up to an event word of 0. Event words are 16 bits for movies of
// version 5 and below, 32 bits from version 6.
//
// Invariants: the list never reads outside a block's records; a record
// whose length is negative or runs past its block is corrupt movie data:
// the player's quit is requested once and the block's walk ends. The block
// bytes belong to the movie and must outlive the list.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/movie/ClipEvents.h"

namespace player {

class ActionList;
class DisplayRoles;
class SParser;
class ScriptThread;
class SecurityContext;

class ClipActionList {
 public:
  struct Block {
    const uint8_t* data = nullptr;     // the CLIPACTIONS bytes
    const uint8_t* records = nullptr;  // just after the all-events word
    int32_t length = 0;                // of the records
    uint32_t allEvents = 0;
    int32_t movieOffset = 0;  // of the records in the movie
    int32_t baseOffset = 0;   // the caller's
    Block* next = nullptr;
  };

  // The player whose lists take the actions and whose quit corrupt data requests.
  explicit ClipActionList(DisplayRoles* host) : m_host(host) {}
  ClipActionList(const ClipActionList&) = delete;
  ClipActionList& operator=(const ClipActionList&) = delete;

  // Clears the blocks, the timeline, the security context and the version.
  void init();
  // Adds the CLIPACTIONS block at `data` ending at `end` (from the data's
  // start) in front of the others; nothing without an owning timeline. A
  // null context stands for the timeline's classic object's.
  void addBlock(const uint8_t* data, int32_t end, int32_t baseOffset, int32_t version,
                SecurityContext* context);
  uint32_t readEventFlags(SParser& reader) const;
  // Queues the handlers of the events (a key press: of the key code) on the
  // target list, or on the player's initialize list for initialize events,
  // its alternate list with the flag, its main list otherwise. True when a
  // record matched, also when the chosen player list does not exist.
  bool runEvent(uint32_t events, int32_t keyCode, bool alternate, ActionList* target);
  // With an event index: load (0) or unload (2). With -1: the actions start
  // a record of a load or unload handler.
  bool isLoadOrUnloadAction(const uint8_t* actions, int32_t eventIndex);
  uint32_t allEventFlags() const;

  Block* firstBlock() const { return m_first; }
  Block* lastBlock() const { return m_last; }
  ScriptThread* timeline() const { return m_timeline; }
  void setTimeline(ScriptThread* timeline) { m_timeline = timeline; }
  SecurityContext* securityContext() const { return m_securityContext; }
  int32_t version() const { return m_version; }

 private:
  struct Record;
  // Calls fn(record) for each record of the block until its end or corrupt data.
  template <class Fn>
  void walkRecords(const Block& block, Fn&& fn);
  ActionList* playerList(uint32_t events, bool alternate) const;

  DisplayRoles* m_host;
  Block* m_first = nullptr;
  Block* m_last = nullptr;
  ScriptThread* m_timeline = nullptr;
  SecurityContext* m_securityContext = nullptr;
  Block m_embedded;
  bool m_embeddedUsed = false;
  int32_t m_version = 0;
  // Blocks after the embedded one.
  std::vector<std::unique_ptr<Block>> m_moreBlocks;
};

}  // namespace player
