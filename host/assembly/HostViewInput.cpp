// The host's side of the view's input (see the header).
#include "host/assembly/HostViewInput.h"

#include <climits>
#include <string>

#include "binding/core/PlayerAvmCore.h"
#include "binding/display/InteractiveObjectClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "host/display/TextEditController.h"
#include "host/shell/CoreEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "textfields/RichEdit.h"

namespace host {

bool HostViewInput::enterCore(const std::function<void()>& work) {
  return shell::enterCore(&player(), work) == shell::CoreEntryResult::kCompleted;
}

bool HostViewInput::dispatchKeyboardEvent(bool down, int32_t keyCode, int32_t charCode, uint32_t keyLocation,
                                          bool* prevented) {
  velmora::PlayerAvmCore* core = m_scripts.existingCore();
  if (!core || !inputList()) return false;
  player::SObject* focus = inputList()->focusObject();
  gc::RCObject* target = focus && focus->getScriptObject() ? focus->getScriptObject() : core->stage();
  auto* dispatcher = dynamic_cast<velmora::EventDispatcherObject*>(target);
  if (!dispatcher) return false;
  bool dispatched = false;
  // A key is the user's action while it is dispatched.
  const player::SavedFlag userEvent = player().requests().userEventScope(true);
  const bool cancelled =
      dispatcher->dispatchKeyboardEvent(core->internLatin1(down ? "keyDown" : "keyUp"), true, down,
                                        uint32_t(charCode), uint32_t(keyCode), keyLocation, &dispatched);
  if (prevented) *prevented = cancelled;
  player().renderAfterEventIfRequested(inputList());
  return dispatched;
}

namespace {

// A stage point in the field's own twips, and the field's engine.
text::RichEdit* fieldAt(CorePlayer& player, player::SObject* field, player::SPOINT* point) {
  text::RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (editor) player.globalToLocal(field, point, false);
  return editor;
}

}  // namespace

bool HostViewInput::textFieldMouse(player::SObject* field, player::SPOINT point, int32_t kind,
                                   int32_t clickCount) {
  text::RichEdit* editor = fieldAt(player(), field, &point);
  if (!editor) return false;
  // A move drags the selection only while the mouse is down.
  if (kind == kFieldMove && !mouseIsDown()) return false;
  return editor->mouseEvent(point.x, point.y, kind, clickCount);
}

uint32_t HostViewInput::textFieldAt(player::SObject* field, player::SPOINT point) {
  text::RichEdit* editor = fieldAt(player(), field, &point);
  if (!editor) return 0;
  uint32_t under = 0;
  if (!editor->findLinkAtPoint(point.x, point.y, nullptr).empty()) under |= kFieldLink;
  if (editor->images().first() && editor->imageAtPoint(point)) under |= kFieldImage;
  if (!editor->isSelectable()) under |= kFieldUnselectable;
  return under;
}

// A special key carries the player's key number, which is the engine's
// command key; any other key is a typed character.
bool HostViewInput::textFieldKey(player::SObject* field, const PlumoKey& key, bool* textChanged) {
  *textChanged = false;
  text::RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (!editor) return false;
  text::KeyEventRecord record;
  record.code = key.keyValue;
  record.isKeyCode = key.isSpecial ? 1 : 0;
  record.shift = key.isShifted;
  record.control = key.isCtrled;
  record.option = key.isAlt;
  record.command = key.isCmd;
  const std::string before = editor->getTextBytes(0, INT32_MAX);
  const bool handled = editor->keyDown(record);
  // The key's own script (a text input listener) may have taken the field.
  if ((editor = field->props().textEditor)) *textChanged = editor->getTextBytes(0, INT32_MAX) != before;
  return handled;
}

void HostViewInput::textFieldChanged(player::SObject* field, bool textChanged) {
  text::RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (!editor) return;
  if (textChanged) editor->writeEditedVariable();
  editor->host()->dispatchTextChange(field);
  // The native editor over the field takes what the key made of it.
  if (textChanged && m_textEditor) m_textEditor->fieldTextChanged();
}

bool HostViewInput::dispatchTextEvent(player::SObject* target, int32_t character) {
  auto* object = dynamic_cast<velmora::InteractiveObject*>(target ? target->getScriptObject() : nullptr);
  if (!object || character <= 0 || character > 0xFFFF) return false;
  const char16_t unit = char16_t(character);
  object->insertText(std::u16string_view(&unit, 1));
  return true;
}

bool HostViewInput::dispatchStageOrientation(bool changing, const char* before, const char* after) {
  velmora::PlayerAvmCore* core = m_scripts.existingCore();
  if (!core) return false;
  auto* stage = dynamic_cast<velmora::EventDispatcherObject*>(core->stage());
  if (!stage) return false;
  const bool prevented = stage->dispatchStageOrientationEvent(
      core->internLatin1(changing ? "orientationChanging" : "orientationChange"), false, changing,
      core->internLatin1(before), core->internLatin1(after));
  return changing && prevented;
}

// A "textInput" text event (bubbling, cancelable) with the text to the
// node's script object; whether a listener prevented it.
bool HostViewInput::dispatchTextInput(player::SObject* target, std::string_view utf8) {
  velmora::PlayerAvmCore* core = m_scripts.existingCore();
  auto* object = dynamic_cast<velmora::EventDispatcherObject*>(target ? target->getScriptObject() : nullptr);
  if (!core || !object) return false;
  return object->dispatchTextEvent(core->internLatin1("textInput"), true, true,
                                   core->newStringFromUtf8WithLength(utf8));
}

}  // namespace host
