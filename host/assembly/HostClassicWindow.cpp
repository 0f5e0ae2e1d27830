// The assembled player's side of the classic host-query, key and
// redraw-region natives (see the header).
#include "host/assembly/HostClassicWindow.h"

#include "host/display/TextEditController.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerRequests.h"
#include "player/movie/ScriptThread.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/window/Window.h"
#include "textfields/RichEdit.h"

namespace host {

// The window's view is the host's stage view, which the platform shows:
// a window with a view has the platform's client behind it.
bool HostClassicWindow::windowHasViewClient(player::ScriptThread* timeline) {
  // A null timeline and a timeline without a window both answer false.
  coreplayer::Window* window = timeline ? timeline->window() : nullptr;
  return window && window->view();
}

std::optional<std::string> HostClassicWindow::hostPageUrl() {
  std::string url;
  // Any nonzero result from the player counts as no page. The answer is then nullopt, not an empty
  // string, so the two stay distinct.
  if (m_player.getHostPageUrl(&url, nullptr, 0) != 0) return std::nullopt;
  return url;
}

player::CrossDomainCache* HostClassicWindow::crossDomainCache() { return &m_player.crossDomainCache(); }

const PlumoKey* HostClassicWindow::lastKey() { return &m_player.keys().lastKey(); }

bool HostClassicWindow::keyState(int32_t keyCode, int32_t selector) {
  return m_player.keys().isKeyToggled(keyCode, selector);
}

void HostClassicWindow::showRedrawRegions(bool on, uint32_t color) {
  // Both settings are written on every call, so switching the outlines off still stores the colour
  // passed with it.
  m_player.renderSettings().showRedrawRegions(on);
  m_player.renderSettings().setRedrawRegionColor(color);
}

void HostClassicWindow::hostCommand(const char* command, const char* argument) {
  m_player.platform().handleFSCommand(command, argument);
}

void HostClassicWindow::logSecurityMessage(int32_t kind, int32_t messageId) {
  m_player.logPolicyFileMessage(kind, messageId, 0);
}

namespace {

text::RichEdit* focusedFieldOf(CorePlayer& player) {
  // Null covers three cases: no display list, no focused node, and a focused node without a text
  // editor. Both the input method and the window class look the focus up here, afresh at each
  // call.
  player::DisplayList* list = player.displayList();
  player::SObject* focus = list ? list->focusObject() : nullptr;
  return focus ? focus->props().textEditor : nullptr;
}

}  // namespace

bool EditorInputMethod::enabled() { return m_editor.inputMethodEnabled(); }

bool EditorInputMethod::setEnabled(bool on) {
  // The answer is true whatever the editor does with the switch; its state is not read back.
  m_editor.setInputMethodEnabled(on);
  return true;
}

bool EditorInputMethod::setCompositionString(const char* text) { return m_editor.setComposition(text); }

bool EditorInputMethod::hasFocusedTextField() { return focusedFieldOf(m_player) != nullptr; }

void HostClassicWindow::setTextEditor(TextEditController* editor) {
  // EditorInputMethod holds its editor by reference and cannot be pointed at another, so a change
  // of editor builds a new object. With a null editor only the reset happens, and inputMethod()
  // then answers null. A pointer inputMethod() gave out earlier is dead after this call.
  m_inputMethod.reset();
  if (editor) m_inputMethod.emplace(*editor, m_player);
}

text::RichEdit* HostClassicWindow::focusedField() { return focusedFieldOf(m_player); }

bool HostClassicWindow::focusedFieldSelection(int32_t* start, int32_t* end) {
  text::RichEdit* field = focusedField();
  // Without a focused field neither output is written, so the caller must look at the result
  // before reading them.
  if (!field) return false;
  *start = field->selection().start();
  *end = field->selection().end();
  return true;
}

void HostClassicWindow::setFocusedFieldSelection(int32_t begin, int32_t end) {
  // Does nothing when no text field has the focus.
  if (text::RichEdit* field = focusedField()) field->setSelection(begin, end, 0);
}

std::string HostClassicWindow::boundFieldPath(player::SObject* node) {
  // Works on the node it is given, which need not have the focus.
  text::RichEdit* field = node ? node->props().textEditor : nullptr;
  const char* path = field ? field->binding().path().c_str() : nullptr;
  // A std::string cannot be built from a null pointer, so a missing path becomes "". A null node,
  // a node without an editor and a null path thus all give the same answer.
  return path ? path : "";
}

}  // namespace host
