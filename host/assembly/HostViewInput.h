// The host's side of the view's input, beside the player's own
// (PlayerViewInput, which enters the core for a press or release and takes
// the script core's events and the fields' pointer and keys down to the
// binding and the text fields): the native text editor told of the text a
// key made.
#pragma once

#include "player/core/PlayerViewInput.h"

namespace host {

class TextEditController;

class HostViewInput final : public player::PlayerViewInput {
 public:
  // The player outlives the input.
  explicit HostViewInput(CorePlayer& player) : PlayerViewInput(player) {}

  // The native text editor told of the text a key made (none: no editor).
  void setTextEditor(TextEditController* editor) { m_textEditor = editor; }

  // The player's side, then the native editor over the field takes what
  // the key made of the field's text.
  void textFieldChanged(player::SObject* field, bool textChanged) override;

 private:
  TextEditController* m_textEditor = nullptr;
};

}  // namespace host
