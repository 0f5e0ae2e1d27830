// InteractiveObject, the native base of every display object that takes
// input (sprites and movie clips, the stage, buttons, text fields and
// lines): tab order, the focus rectangle, the mouse flags, the classic-flag
// store that keeps button-like flags as variables of a timeline's classic
// script object, and the class-object base that decides whether script
// may construct a display class.
//
// Invariants: tabIndex is -1 (unset) or non-negative; a change event is
// dispatched only when the stored value changed; a refused call changes
// nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "binding/display/DisplayObjectClasses.h"
#include "binding/display/DisplaySeams.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/InteractiveObject.h"
#include "render/geometry/Geometry.h"

namespace velmora {

class ImeClientState;

// The classic flags by code: one routine writes them all.
enum class ClassicFlag : uint8_t { kUseHandCursor = 0, kEnabled = 1, kTrackAsMenu = 2, kTabEnabled = 3 };

// The flag's variable name ("useHandCursor", "enabled", "trackAsMenu",
// "tabEnabled").
const char* classicFlagName(ClassicFlag flag);
// Stores the Boolean as the flag's variable of the node's timeline's
// classic script object (made when missing).
void writeClassicFlag(DisplayObject* object, ClassicFlag flag, bool value);
// The variable as a Boolean, or the default when it cannot be read or is
// absent or undefined.
bool readClassicFlag(DisplayObject* object, ClassicFlag flag, bool defaultValue);

class InteractiveObject : public DisplayObject {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::InteractiveObject;

  // #2012 for a script class whose nearest player base is InteractiveObject.
  InteractiveObject(VTable* ivtable, ScriptObject* prototype);
  ~InteractiveObject() override;

  // ---- the natives ----
  // #2012 when the object's class is exactly InteractiveObject.
  void constructInteractiveObject();
  AotBool tabEnabled();
  // Writes the flag; "tabEnabledChange" (bubbles) when the value changed.
  void setTabEnabled(AotBool value);
  int32_t tabIndex();
  // -1 unsets; any other negative value is RangeError #2027; a change
  // dispatches "tabIndexChange" (bubbles).
  void setTabIndex(int32_t value);
  // Null when unset, else the Boolean.
  Atom focusRect();
  // Null or undefined unsets, true stores 1, anything else 0.
  void setFocusRect(Atom value);
  AotBool mouseEnabled() { return hasDisplayFlag(kMouseEnabled); }
  void setMouseEnabled(AotBool value) { setDisplayFlag(kMouseEnabled, value); }
  AotBool doubleClickEnabled() { return hasDisplayFlag(kDoubleClickEnabled); }
  void setDoubleClickEnabled(AotBool value) { setDisplayFlag(kDoubleClickEnabled, value); }
  ScriptObject* accessibilityImplementation() { return m_accessibilityImplementation; }
  void setAccessibilityImplementation(ScriptObject* value);

  // ---- the default context menu's natives (through the seams) ----
  String* editString(String* key);
  void setContextMenuOwner();
  AotBool isRichTextEditor();
  // The link under the event's stage position, truncated to whole pixels.
  String* textLinkAtMouse(ScriptObject* event);
  AotBool textCanCut() { return focusedTextQuery(DisplayScriptSeams::TextQuery::kCanCut); }
  AotBool textCanCopy() { return focusedTextQuery(DisplayScriptSeams::TextQuery::kCanCopy); }
  AotBool textCanPaste() { return focusedTextQuery(DisplayScriptSeams::TextQuery::kCanPaste); }
  AotBool textCanClear() { return focusedTextQuery(DisplayScriptSeams::TextQuery::kCanClear); }

  // What tabEnabled reads: Sprites and MovieClips fall back on buttonMode,
  // any other object on false; buttons and text fields answer through
  // their own classes.
  virtual bool tabEnabledValue();

  // The simple event of the type (bubbles, not cancelable) on this object.
  void dispatchChangeEvent(const char* type);

  // ---- the IME client, in slot order (TextFieldObject overrides them) ----
  // Each works on the IME state of the node's display list and its client,
  // called by name under an exception frame: a client that throws or
  // answers with a wrong type counts as one without an answer.
  // A "textInput" TextEvent (bubbles, cancelable) with the text; false
  // while an insertText runs. Whether a listener prevented its default.
  virtual bool insertText(std::u16string_view text);
  virtual void updateComposition(std::u16string_view text, int32_t selectionStart, int32_t selectionEnd);
  // The client's confirmComposition, then "textInput"; the state's client
  // is let go in every case.
  virtual void confirmComposition(std::u16string_view text, bool preserveSelection);
  // The client's Rectangle in whole pixels (edges rounded to the nearest).
  virtual bool getTextBounds(int32_t start, int32_t end, player::SRECT* out);
  virtual bool getCompositionRange(int32_t* start, int32_t* end);
  virtual bool isVerticalTextLayout();
  // The smaller and the larger of the client's anchor and active indexes.
  virtual bool getSelectionRange(int32_t* anchor, int32_t* active, bool* hasClient);
  virtual void selectRange(int32_t anchor, int32_t active);
  // A non-empty string's code units replace *out; otherwise the client is
  // let go.
  virtual bool getTextInRange(int32_t start, int32_t end, std::u16string* out);
  // The composition-start event ("imeStartComposition", an IMEEvent of its
  // type only) while a listener on the path may hear it; the object that
  // listeners left in its imeClient becomes the state's client (anything
  // else: none). Refused (false) while another start on the state runs.
  bool dispatchImeStartComposition(ImeClientState* state);

 protected:
  // Counted references kept for a subclass: InteractiveObject's slots
  // follow its native part, so a subclass can add no fields of its own.
  enum SubclassReference : uint32_t { kStageNativeWindow };
  ScriptObject* subclassReference(SubclassReference which) const { return m_references[which]; }
  void setSubclassReference(SubclassReference which, ScriptObject* object);

 private:
  ImeClientState* imeState();
  // The state's client, asked for with an IMEEvent when it has none.
  ScriptObject* imeClient(ImeClientState* state);
  // The client's method with the arguments: false when it has none or it threw.
  bool callClient(ScriptObject* client, const char* name, std::span<const Atom> arguments, Atom* result);
  // The client's getter: false when it has none or it threw.
  bool readClient(ScriptObject* client, const char* name, Atom* result);
  // The two getters as integers; false when either is missing or no integer.
  bool readClientPair(ScriptObject* client, const char* first, const char* second, int32_t* a, int32_t* b);
  bool dispatchTextInput(std::u16string_view text);
  bool focusedTextQuery(DisplayScriptSeams::TextQuery query);

  ScriptObject* m_accessibilityImplementation = nullptr;  // counted
  ScriptObject* m_references[6] = {};                     // counted, for the subclasses

 public:
  // The slots of InteractiveObject's script half (the context menu and its
  // five clipboard items) live here, at the end of the native part, so that
  // the subclasses' own fields come after them.
  static constexpr uint32_t kScriptSlotBytes = 48;
  static const uint16_t kAotSlotOffset;

 private:
  alignas(8) uint8_t m_scriptSlots[kScriptSlotBytes] = {};
};

inline constexpr uint16_t InteractiveObject::kAotSlotOffset =
    uint16_t(sizeof(InteractiveObject) - InteractiveObject::kScriptSlotBytes);

// The class-object base of the interactive classes; a set timelineOnly
// flag refuses script's new (#2012) unless a placed node awaits its script
// object.
class InteractiveObjectClassBase : public PlayerClassClosure {
 public:
  explicit InteractiveObjectClassBase(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  Atom construct(int32_t argc, Atom* argv) override;
  bool timelineOnly() const { return m_timelineOnly; }
  void setTimelineOnly(bool value) { m_timelineOnly = value; }

 private:
  bool m_timelineOnly = false;
};

// The class object of InteractiveObject, which new always refuses.
class InteractiveObjectClass final : public InteractiveObjectClassBase {
 public:
  explicit InteractiveObjectClass(VTable* cvtable) : InteractiveObjectClassBase(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  Atom construct(int32_t argc, Atom* argv) override;
};

}  // namespace velmora
