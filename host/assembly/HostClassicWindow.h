// HostClassicWindow: the assembled player's window, view and keyboard as
// the classic host-query, key and redraw-region natives see them
// (classic/natives/ClassicWindowHost.h): a timeline's window and its view,
// the player's hosting page (none on this host), its shared-library cache,
// its last key record and key state, its redraw-region outlines, and the
// stage's host commands, which go the way of the player's own requests, and
// the input method: the native text editor's, whose text input is the
// window's (SDL2's text input and editing in the window). The redraw-region
// switch is off, as on a shipped player; a debugging host turns it on.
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

class TextEditController;

// The input method of the window's text input as the classic natives see
// it: on while the editor takes the window's text input, turned off and on
// by script; the composition set as the window's editing sets it; no
// conversion modes ("UNKNOWN", a mode set answers false) and no
// conversion on request (false).
class EditorInputMethod final : public classic::ClassicInputMethod {
 public:
  EditorInputMethod(TextEditController& editor, CorePlayer& player) : m_editor(editor), m_player(player) {}
  bool enabled() override;
  bool setEnabled(bool on) override;
  std::string conversionMode() override { return "UNKNOWN"; }
  bool setConversionMode(const char*) override { return false; }
  bool setCompositionString(const char* text) override;
  bool doConversion() override { return false; }
  bool hasFocusedTextField() override;

 private:
  TextEditController& m_editor;
  CorePlayer& m_player;
};

class HostClassicWindow final : public classic::ClassicWindowHost {
 public:
  explicit HostClassicWindow(CorePlayer& player) : m_player(player) {}

  // The native text editor whose input method the natives reach (none:
  // no input-method view); it outlives its setting.
  void setTextEditor(TextEditController* editor);
  classic::ClassicInputMethod* inputMethod() override { return m_inputMethod ? &*m_inputMethod : nullptr; }

  bool windowHasViewClient(player::ScriptThread* timeline) override;
  std::optional<std::string> hostPageUrl() override;
  player::CrossDomainCache* crossDomainCache() override;
  const PlumoKey* lastKey() override;
  bool keyState(int32_t keyCode, int32_t selector) override;
  void showRedrawRegions(bool on, uint32_t color) override;
  void hostCommand(const char* command, const char* argument) override;
  // No menu items and no clipboard permissions on this host, and the
  // system clipboard is not written (the classic clipboard holds nothing).
  void logSecurityMessage(int32_t kind, int32_t messageId) override;
  // The focused text field is the display list's focused node with a
  // field editor.
  bool focusedFieldSelection(int32_t* start, int32_t* end) override;
  void setFocusedFieldSelection(int32_t begin, int32_t end) override;
  std::string boundFieldPath(player::SObject* node) override;

 private:
  text::RichEdit* focusedField();

  CorePlayer& m_player;
  std::optional<EditorInputMethod> m_inputMethod;
};

}  // namespace host
