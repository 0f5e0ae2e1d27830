// The host's side of the view's input, beside the player's own
// (PlayerViewInput): the core entry of a mouse down or up, the key, text
// and orientation events of the script core, and the text-field engines
// under the pointer and the keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "player/core/PlayerViewInput.h"

namespace velmora {
class PlayerScriptCoreHost;
}

namespace host {

class TextEditController;

class HostViewInput final : public player::PlayerViewInput {
 public:
  // The player and its script core host outlive the input.
  HostViewInput(CorePlayer& player, velmora::PlayerScriptCoreHost& scripts)
      : PlayerViewInput(player), m_scripts(scripts) {}

  // The native text editor told of the text a key made (none: no editor).
  void setTextEditor(TextEditController* editor) { m_textEditor = editor; }

  // The core entry of a mouse down or up (CoreEntry.h).
  bool enterCore(const std::function<void()>& work) override;
  // The key event goes to the focused object's script object, or the
  // stage's while nothing has the focus; the update a listener asked for
  // is drawn on the list the key went to.
  bool dispatchKeyboardEvent(bool down, int32_t keyCode, int32_t charCode, uint32_t keyLocation,
                             bool* prevented) override;
  // The focused field's engine at the point in the field's own twips.
  bool textFieldMouse(player::SObject* field, player::SPOINT point, int32_t kind,
                      int32_t clickCount) override;
  uint32_t textFieldAt(player::SObject* field, player::SPOINT point) override;
  bool textFieldKey(player::SObject* field, const PlumoKey& key, bool* textChanged) override;
  void textFieldChanged(player::SObject* field, bool textChanged) override;
  // A "textInput" text event to the object's script object.
  bool dispatchTextEvent(player::SObject* target, int32_t character) override;
  // The orientation events on the script core's stage.
  bool dispatchStageOrientation(bool changing, const char* before, const char* after) override;
  // A cancelable "textInput" event with the text to the node's script
  // object; whether it was prevented (false without one).
  bool dispatchTextInput(player::SObject* target, std::string_view utf8);

 private:
  velmora::PlayerScriptCoreHost& m_scripts;
  TextEditController* m_textEditor = nullptr;
};

}  // namespace host
