// Accessibility, XMLUI and CustomActions; see
// UnavailableFeatureClasses.h.
#include "binding/system/UnavailableFeatureClasses.h"

#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

// IllegalOperationError with the id and no message arguments.
[[noreturn]] void refuse(ScriptObject* classObject, int32_t id) {
  // The error class comes from the class object's own top level, so a script there can catch the
  // error by its own IllegalOperationError type.
  auto* top = static_cast<PlayerToplevel*>(classObject->toplevel());
  throwErrorWithArgs(classObject->core(), top->getClassById(abc::player::cls::IllegalOperationError), id);
}

[[noreturn]] void notAvailable(ScriptObject* classObject) { refuse(classObject, kFeatureAvailableTimeError); }
[[noreturn]] void authoringOnly(ScriptObject* classObject) {
  refuse(classObject, kFeatureUsedPlumoAuthoringError);
}

void checkNull(ScriptObject* classObject, const void* value, const char* name) {
  // The raw pointer is tested here, so one helper serves strings and objects alike.
  // checkNullArgument runs only for a null value and is handed the null atom itself; the name
  // tells the script which argument was missing.
  if (!value) static_cast<PlayerToplevel*>(classObject->toplevel())->checkNullArgument(kNullObjectAtom, name);
}

}  // namespace

void AccessibilityClass::sendEvent(ScriptObject*, uint32_t, uint32_t, AotBool) { notAvailable(this); }
void AccessibilityClass::updateProperties() { notAvailable(this); }

// No return statement is needed, since authoringOnly is marked noreturn.
String* XMLUIClass::getProperty(String*) { authoringOnly(this); }
void XMLUIClass::setProperty(String*, String*) { authoringOnly(this); }
void XMLUIClass::accept() { authoringOnly(this); }
void XMLUIClass::cancel() { authoringOnly(this); }

void CustomActionsClass::installActions(String* name, String* data) {
  // The order decides which argument is reported: with both null, the error names "name".
  checkNull(this, name, "name");
  checkNull(this, data, "data");
  authoringOnly(this);
}

void CustomActionsClass::uninstallActions(String* name) {
  checkNull(this, name, "name");
  authoringOnly(this);
}

String* CustomActionsClass::getActions(String* name) {
  // With a non-null name the check falls through, and the call still ends in the authoring error.
  checkNull(this, name, "name");
  authoringOnly(this);
}

ArrayObject* CustomActionsClass::actionsList() { authoringOnly(this); }

}  // namespace velmora
