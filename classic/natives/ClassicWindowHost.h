// ClassicWindowHost: the player's window, view and keyboard as the classic
// natives that ask about the host see them: the window-view test (id
// 1999), the hosting page (2198), the shared-library cache (2401), the last
// key (800), the redraw-region outlines (1021) and the host commands of the
// stage (666). The base is a player shown by nothing: no window, no
// hosting page, no cache, no key record, the redraw-region switch off, and
// host commands go nowhere.
//
// Invariant: called on the player's thread inside a core entry; nothing
// here runs script, and each answer is read at the call (nothing cached).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct PlumoKey;

namespace player {
class CrossDomainCache;
class SObject;
class ScriptThread;
class SecurityContext;
}  // namespace player

namespace classic {

struct ClassicNativeCall;
class ClassicInputMethod;

class ClassicWindowHost {
 public:
  virtual ~ClassicWindowHost() = default;

  // Whether the timeline plays in a window whose view has the platform's
  // client behind it.
  virtual bool windowHasViewClient(player::ScriptThread* /*timeline*/) { return false; }
  // The hosting page's URL as the platform reports it; none: no page.
  virtual std::optional<std::string> hostPageUrl() { return std::nullopt; }
  // The player's on-disk cache of shared libraries; null: none.
  virtual player::CrossDomainCache* crossDomainCache() { return nullptr; }

  // The player's record of the last key event; null: none, and the key
  // natives leave their results as they are.
  virtual const PlumoKey* lastKey() { return nullptr; }
  // The key's code as the player derives it (the record's cached code when
  // it has one).
  virtual int32_t lastKeyCode(const PlumoKey& key);
  // The platform's key state: down (selector 0) or toggled on (1).
  virtual bool keyState(int32_t /*keyCode*/, int32_t /*selector*/) { return false; }

  // The platform's redraw-region switch: while it is off the outlines
  // cannot be turned on or off by script. Off unless the host turns it on.
  bool redrawRegionSwitch() const { return m_redrawRegionSwitch; }
  void setRedrawRegionSwitch(bool on) { m_redrawRegionSwitch = on; }
  // Turns the player's outlines on or off and gives every window the
  // colour (ARGB).
  virtual void showRedrawRegions(bool /*on*/, uint32_t /*color*/) {}
  // Hands a host command ("FSCommand:showmenu") with its argument to the
  // platform.
  virtual void hostCommand(const char* /*command*/, const char* /*argument*/) {}

  // --- clipboard and input method (ClipboardNatives.cpp) ---
  // Whether a clipboard write is granted to any caller: the player's
  // menu-item event is being dispatched, or a permission of the platform
  // or of the player is set.
  virtual bool clipboardWriteGranted() { return false; }
  // The security context of the movie the timeline belongs to (that
  // movie's script object's); null without a timeline.
  virtual player::SecurityContext* movieContext(player::ScriptThread* timeline);
  // Puts the text (of the movie version) on the system clipboard.
  virtual void setClipboardText(const char* /*text*/, int32_t /*version*/) {}
  // Writes security log message of the class.
  virtual void logSecurityMessage(int32_t /*kind*/, int32_t /*messageId*/) {}
  // The input-method side of the player's window view; null: no view.
  virtual ClassicInputMethod* inputMethod() { return nullptr; }

  // --- selection (SelectionNatives.cpp) ---
  // The focused text field's selection start and end as stored (start may
  // lie after end); false without a focused field.
  virtual bool focusedFieldSelection(int32_t* /*start*/, int32_t* /*end*/) { return false; }
  // Selects in the focused text field (clamped to its text, scrolled to
  // the caret, redrawn); nothing without one.
  virtual void setFocusedFieldSelection(int32_t /*begin*/, int32_t /*end*/) {}
  // The full variable path ("_level0.form.name") a text field's node is
  // bound by; empty for any other node and for an unbound field.
  virtual std::string boundFieldPath(player::SObject* /*node*/) { return {}; }
  // The player's focus-state word: bit 0 while the native text input edits
  // a field, bit 1 once script moved the focus meanwhile.
  virtual uint8_t focusState() { return m_focusState; }
  virtual void setFocusState(uint8_t state) { m_focusState = state; }

 private:
  bool m_redrawRegionSwitch = false;
  uint8_t m_focusState = 0;
};

// The input-method editor of the window view's text input, as the view's
// platform client answers.
class ClassicInputMethod {
 public:
  virtual ~ClassicInputMethod() = default;
  virtual bool enabled() = 0;
  virtual bool setEnabled(bool on) = 0;
  virtual std::string conversionMode() = 0;
  virtual bool setConversionMode(const char* mode) = 0;
  virtual bool setCompositionString(const char* text) = 0;
  virtual bool doConversion() = 0;
  // Whether a text field has the keyboard focus (composition needs one).
  virtual bool hasFocusedTextField() = 0;
};

// id 1999 (HostQueryNatives.cpp): 0 the window-view test.
void windowViewNative(ClassicNativeCall* call);
// id 2198: 101 no hosting page; privileged code only.
void hostPageAbsentNative(ClassicNativeCall* call);
// id 2401: 206 enforce the size limit, 207 the total size; privileged code
// only.
void crossDomainCacheNative(ClassicNativeCall* call);
// id 800 (KeyNatives.cpp): 0 lastCharCode, 1 lastKeyCode, 2 isKeyDown, 3
// isKeyToggled, 4 isAccessible.
void keyNatives(ClassicNativeCall* call);
// id 1021: 1 the outlines on or off, with their colour.
void redrawRegionNative(ClassicNativeCall* call);
// id 666 (StageNatives.cpp): 1-12 scale mode, align, stage size, context
// menu and display state; 100-106 the full-screen source rectangle, the
// full-screen size and the presentation capability. It works on the
// display's (ClassicNativeHost::display) list and view.
void classicStageNative(ClassicNativeCall* call);
// id 1066 (ClipboardNatives.cpp): 0 setClipboard, for trusted callers.
void classicClipboardNative(ClassicNativeCall* call);
// id 13: 0/1 enabled, 2/3 conversionMode, 4 setCompositionString, 5
// doConversion, through ClassicWindowHost::inputMethod.
void classicImeNative(ClassicNativeCall* call);
// id 600 (SelectionNatives.cpp): 0-2 the focused field's selection begin,
// end and caret, 3 the focused object's target path, 4 setFocus by target
// path, bound variable or null (clears the display player's focus), 5
// setSelection.
void selectionNatives(ClassicNativeCall* call);

}  // namespace classic
