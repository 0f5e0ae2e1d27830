// The natives of Mouse and Multitouch (see MouseAndTouchClasses.h).
#include "binding/ui/MouseAndTouchClasses.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "player/core/PlayerParts.h"
#include "player/core/StageSettings.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

// The cursor names by kind, and the order the setter compares them in.
constexpr const char* kCursorNames[] = {"auto", "arrow", "button", "hand", "ibeam"};
// Each number is the index of the same name in kCursorNames, so what the setter stores the getter
// can read back: "hand" stores 3, and kCursorNames[3] is "hand". "auto" is compared last but is
// still kind 0. A new cursor has to be added to both tables.
constexpr EnumName kCursorKinds[] = {{"arrow", 1}, {"button", 2}, {"hand", 3}, {"ibeam", 4}, {"auto", 0}};

// The input modes, searched in this order.
constexpr EnumName kInputModes[] = {{"none", 0}, {"gesture", 2}, {"touchPoint", 1}};

}  // namespace

// ---- Mouse ----

player::StageSettings& MouseClass::stage() const { return PlayerAvmCore::of(core())->parts().stage; }

void MouseClass::hide() { stage().setMouseVisible(false); }

void MouseClass::show() { stage().setMouseVisible(true); }

AotBool MouseClass::supportsCursor() { return stage().supportsCursor(); }

String* MouseClass::cursor() {
  const int32_t kind = stage().cursorKind();
  // Valid kinds are 0 to 4. The size is cast to a signed type so that the comparison stays signed.
  // A kind of 5 or -1 is replaced by 0 in the stage settings, so this getter can change state.
  if (kind < 0 || kind >= int32_t(std::size(kCursorNames))) {
    stage().setCursorKind(0);
    return core()->internLatin1(kCursorNames[0]);
  }
  return core()->internLatin1(kCursorNames[kind]);
}

void MouseClass::setCursor(String* value) {
  // The name is checked before anything is stored, which is why a refused name leaves the old
  // cursor in place.
  const int32_t kind =
      static_cast<PlayerToplevel*>(toplevel())->checkEnumString(kCursorKinds, "cursor", value);
  // No view here chooses a cursor of its own: the kind is only stored.
  stage().setCursorKind(kind);
}

// ---- Multitouch ----

player::StageSettings& MultitouchClass::stage() const { return PlayerAvmCore::of(core())->parts().stage; }

String* MultitouchClass::inputMode() {
  // The table is searched by number here and by name in the setter, so one table serves both
  // directions.
  return static_cast<PlayerToplevel*>(toplevel())
      ->enumNameForNumber(kInputModes, "inputMode", stage().inputMode());
}

void MultitouchClass::setInputMode(String* value) {
  const int32_t mode =
      static_cast<PlayerToplevel*>(toplevel())->checkEnumString(kInputModes, "inputMode", value);
  // Choosing the current mode again returns early and avoids the passage through 0. The comparison
  // uses the stage's mode, so after a refusal has left 0, asking for the same mode tries the
  // platform again.
  if (mode == stage().inputMode()) return;
  // Whether the platform accepted the mode is not reported.
  stage().setInputMode(0);
  // Going from "gesture" to "touchPoint" takes the stored mode from 2 to 0 and then to 1.
  stage().setInputMode(mode);
}

AotBool MultitouchClass::supportsTouchEvents() {
  // The flags are a bit mask, so a platform may report touch and gesture input together, and each
  // query tests its own bit.
  return (stage().inputModeFlags(0) & player::StagePlatform::kTouchInput) != 0;
}

AotBool MultitouchClass::supportsGestureEvents() {
  return (stage().inputModeFlags(0) & player::StagePlatform::kGestureInput) != 0;
}

ScriptObject* MultitouchClass::supportedGestures() {
  if (!supportsGestureEvents()) return nullptr;
  // The local list owns the characters that the loop reads through c_str(), so it must outlive the
  // loop.
  const std::vector<std::string> names = stage().supportedGestures();
  if (names.empty()) return nullptr;
  Toplevel* top = toplevel();
  auto* vectorClass = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
  // The vector is created at its full length, one slot for each name, and the loop fills slots
  // that already exist.
  ObjectVectorObject* vector =
      vectorClass->newVector(top->builtinClassAt(kStringClassId), uint32_t(names.size()));
  for (uint32_t i = 0; i < names.size(); ++i)
    vector->storeElement(i, core()->newStringFromUtf8Z(names[i].c_str())->asAtom());
  return vector;
}

// A fixed limit of the player; the platform is not asked.
int32_t MultitouchClass::maxTouchPoints() { return player::StageSettings::kMaxTouchPoints; }

}  // namespace velmora
