// CoreLcdAccessor: the registry and message operations on a local-connection
// area, held through the player's LcdSharedHeader.
//
// The registry is a run of NUL-terminated strings ended by an empty one. A
// registration is the name, "::" with the receiver kind digit and "::" with
// "1" plus the registrant's sandbox type; a name without the two "::"
// strings is a registration without kind or sandbox. Names compare ASCII
// case-insensitively. A lookup made for a sandbox does not see a
// localWithFile registration from remote or localWithNetwork, nor those two
// from localWithFile; everything else is visible.
//
// Invariant: every scan stops at the registry's end and every length is cut
// to the slot, whatever another movie wrote; a registration is written only
// when it and the new end mark fit.
#pragma once

#include "net/media/local/ILcdAccessor.h"
#include "net/media/local/LocalConnectionArea.h"
#include "player/movie/PlayerRecords.h"

namespace net {

class CoreLcdAccessor : public virtual ILcdAccessor {
 public:
  // Attaches the area; with initialise (and an area) writes a fresh header
  // and an empty registry.
  void setMemory(uint8_t* memory, bool initialise);
  // An area whose mark is 1.
  bool isValid() const { return m_header.isValid(); }
  uint8_t* memory() const { return m_header.block(); }

  int32_t receiverKind(std::string_view name, int32_t sandbox) override;
  std::vector<std::string_view> listNames(std::string_view prefix, std::string_view suffix) override;
  bool unregisterName(std::string_view name, int32_t sandbox) override;
  bool registerName(std::string_view name, int32_t sandbox, int32_t registrantSandbox, char kind) override;
  bool pendingTarget(std::span<char> buffer) override;
  // Busy: 0. Otherwise the message goes into the slot with the lock time;
  // an unreadable target: 1; nobody listening for the sender: cleared, 2;
  // a sender above version 8 that expected another kind: 2 (cleared for a
  // sender above version 10); else 1. A message longer than the slot is
  // never written: 2.
  int32_t postMessage(std::span<const uint8_t> message, int32_t senderVersion, int32_t expectedKind,
                      int32_t senderSandbox) override;
  bool clearMessage() override;
  // A pending message older than staleTimeout ticks at the lock time goes,
  // with every registration of its target name.
  bool expireStaleMessage() override;
  bool takeMessage(std::span<const uint8_t>& message) override;

  // Whether a registration made by the registrant's sandbox is visible to
  // a lookup for the sandbox.
  static bool visible(int32_t registrant, int32_t lookup);
  // ASCII case-insensitive equality, the rule of every name.
  static bool sameName(std::string_view a, std::string_view b);

 private:
  struct Entry;
  bool findEntry(std::string_view name, int32_t sandbox, Entry& found) const;
  size_t endMark() const;
  uint32_t word(size_t offset) const;
  void setWord(size_t offset, uint32_t value);
  // The pending message's bytes, cut to the slot.
  std::span<const uint8_t> pending() const;

  player::LcdSharedHeader m_header;
};

}  // namespace net
