// HostClassicWindow: the assembled player's window, view and keyboard as
// the classic host-query, key and redraw-region natives see them
// (classic/natives/ClassicWindowHost.h): a timeline's window and its view,
// the player's hosting page (none on this host), its shared-library cache,
// its last key record and key state, its redraw-region outlines, and the
// stage's host commands, which go the way of the player's own requests. The
// redraw-region switch is off, as on a shipped player; a debugging host
// turns it on.
//
// Invariant: lives inside the classic request side, which the player
// outlives; every answer is read from the player at the call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "classic/natives/ClassicWindowHost.h"

class CorePlayer;

namespace text {
class RichEdit;
}

namespace host {

class HostClassicWindow final : public classic::ClassicWindowHost {
 public:
  explicit HostClassicWindow(CorePlayer& player) : m_player(player) {}

  bool windowHasViewClient(player::ScriptThread* timeline) override;
  std::optional<std::string> hostPageUrl() override;
  player::CrossDomainCache* crossDomainCache() override;
  const PlumoKey* lastKey() override;
  bool keyState(int32_t keyCode, int32_t selector) override;
  void showRedrawRegions(bool on, uint32_t color) override;
  void hostCommand(const char* command, const char* argument) override;
  // No menu items and no clipboard permissions on this host, and the
  // system clipboard is not written (the classic clipboard holds nothing);
  // no input-method view.
  void logSecurityMessage(int32_t kind, int32_t messageId) override;
  // The focused text field is the display list's focused node with a
  // field editor.
  bool focusedFieldSelection(int32_t* start, int32_t* end) override;
  void setFocusedFieldSelection(int32_t begin, int32_t end) override;
  std::string boundFieldPath(player::SObject* node) override;

 private:
  text::RichEdit* focusedField();

  CorePlayer& m_player;
};

}  // namespace host
