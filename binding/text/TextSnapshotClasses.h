// TextSnapshotClass and TextSnapshotObject: the class object of
// plumo.text.TextSnapshot (player class 126) and its native instance, which
// owns one snapshot of a container's static text (player/display's
// TextSnapshot) and forwards every native to it, converting strings and
// values. Only the container's textSnapshot getter makes instances
// (natively); script construction is ArgumentError #2012.
//
// The ranges follow two conventions: getSelected and setSelected take an
// end one past the last character, getText and getTextRunInfo take the
// last character itself; the snapshot orders and clamps what it receives.
//
// Invariant: an instance holds a snapshot from the moment the getter hands
// it out; a snapshot taken never follows later changes of the container.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class SObject;
class TextSnapshot;
}  // namespace player

namespace velmora {

class ArrayObject;
class PlayerToplevel;
class String;

class TextSnapshotObject final : public PlayerScriptObject {
 public:
  // ArgumentError #2012 unless the player constructs it natively.
  TextSnapshotObject(VTable* ivtable, ScriptObject* prototype);
  ~TextSnapshotObject() override;

  player::TextSnapshot* snapshot() const { return m_snapshot; }
  void attach(player::TextSnapshot* snapshot);

  // ---- the natives ----
  int32_t charCount();
  // TypeError #2007 for a null text; -1 when nothing matches.
  int32_t findText(int32_t beginIndex, String* textToFind, AotBool caseSensitive);
  AotBool getSelected(int32_t beginIndex, int32_t endIndex);
  void setSelected(int32_t beginIndex, int32_t endIndex, AotBool select);
  String* getSelectedText(AotBool includeLineEndings);
  String* getText(int32_t beginIndex, int32_t endIndex, AotBool includeLineEndings);
  // x, y and the distance in the container's pixels; -1 when no character
  // lies under or near enough to the point.
  double hitTestTextNearPos(double x, double y, double maxDistance);
  // The colour's low 24 bits, opaque, highlight every run's selection.
  void setSelectColor(uint32_t hexColor);
  // One Object a glyph of the range: "indexInRun", "selected", "font",
  // "color", "height", the six "matrix_" numbers and, for a glyph with a
  // cell, "corner0x" to "corner3y".
  ArrayObject* getTextRunInfo(int32_t beginIndex, int32_t endIndex);

 private:
  player::TextSnapshot* m_snapshot = nullptr;
};

class TextSnapshotClass final : public PlayerClassClosure {
 public:
  explicit TextSnapshotClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

// A new TextSnapshot over the static text of the container's node, its path
// kept from the topmost ancestor; null when the node has no snapshot (no
// timeline, not a container kind, a path deeper than the snapshot allows,
// unreadable static text).
ScriptObject* newTextSnapshot(PlayerToplevel* toplevel, player::SObject* container);

}  // namespace velmora
