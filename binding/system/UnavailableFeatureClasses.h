// The native halves of the classes whose features this player does not
// offer: the screen-reader bridge Accessibility and the authoring tool's
// XMLUI and CustomActions. They answer with the absent feature's value
// (false) or raise IllegalOperationError: #2014 for a feature missing on
// this platform, #2013 for one that only the authoring environment has.
//
// Invariant: every argument null check comes before the method's own
// error, so a script sees TypeError #2007 for a missing argument first.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class ArrayObject;
class AccessibilityClass final : public StaticClassClosure {
 public:
  using StaticClassClosure::StaticClassClosure;

  AotBool active() { return 0; }
  void sendEvent(ScriptObject* source, uint32_t childID, uint32_t eventType, AotBool nonHTML);
  void updateProperties();
};

class XMLUIClass final : public StaticClassClosure {
 public:
  using StaticClassClosure::StaticClassClosure;

  String* getProperty(String* name);
  void setProperty(String* name, String* value);
  void accept();
  void cancel();
};

class CustomActionsClass final : public StaticClassClosure {
 public:
  using StaticClassClosure::StaticClassClosure;

  void installActions(String* name, String* data);
  void uninstallActions(String* name);
  String* getActions(String* name);
  ArrayObject* actionsList();
};

}  // namespace velmora
