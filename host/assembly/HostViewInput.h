// The host's side of the view's input, beside the player's own
// (PlayerViewInput, which takes the script core's events and the fields'
// pointer and keys down to the binding and the text fields): the core
// entry of a mouse down or up, and the native text editor told of the text
// a key made.
#pragma once

#include <functional>

#include "player/core/PlayerViewInput.h"

namespace host {

class TextEditController;

class HostViewInput final : public player::PlayerViewInput {
 public:
  // The player outlives the input.
  explicit HostViewInput(CorePlayer& player) : PlayerViewInput(player) {}

  // The native text editor told of the text a key made (none: no editor).
  void setTextEditor(TextEditController* editor) { m_textEditor = editor; }

  // The core entry of a mouse down or up (CoreEntry.h).
  bool enterCore(const std::function<void()>& work) override;
  // The player's side, then the native editor over the field takes what
  // the key made of the field's text.
  void textFieldChanged(player::SObject* field, bool textChanged) override;

 private:
  TextEditController* m_textEditor = nullptr;
};

}  // namespace host
