// AVM1MovieObject, the native half of plumo.display.AVM1Movie: the display
// object that stands for a loaded classic movie, with the function-call
// bridge between the two script layers. This player runs no classic
// movie's code, so the bridge is never available: `_interopAvailable`
// reads false and the two bridge natives do nothing (the compiled `call`
// and `addCallback` refuse with IllegalOperationError 2014).
//
// Invariant: only the player makes instances (a node awaiting its script
// object); script construction is refused by the class. Every live
// instance is on its core's list of classic movies, which holds no count
// of its members: each unlinks itself when it goes.
#pragma once

#include "binding/display/DisplayObjectClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class AVM1MovieObject final : public DisplayObject {
 public:
  // Bound to the node the core hands over; first on the core's list.
  AVM1MovieObject(VTable* ivtable, ScriptObject* prototype);
  ~AVM1MovieObject() override;

  AVM1MovieObject* nextClassicMovie() const { return m_nextClassicMovie; }
  // The core's teardown: every member leaves the list, which is empty then.
  static void forgetList(AVM1MovieObject*& head);

  // ---- the natives ----
  AotBool interopAvailable() { return 0; }
  void callAS2(String*, ScriptObject*) {}
  void setCallAS3(ScriptObject*) {}

 private:
  AVM1MovieObject** m_listHead = nullptr;  // the core's; null once it went
  AVM1MovieObject* m_nextClassicMovie = nullptr;
  AVM1MovieObject* m_previousClassicMovie = nullptr;
};

class AVM1MovieClass final : public PlainDisplayClass<AVM1MovieObject, true> {
 public:
  using PlainDisplayClass::PlainDisplayClass;
};

// The script object of a classic movie's node: a new AVM1Movie of the top
// level bound to the node, which holds it weakly, so the classic movie's
// root may go while nothing else refers to its script object. A script
// exception thrown while it is made is reported as uncaught on behalf of
// the movie's context; the result is then null and the node keeps no
// script object.
AVM1MovieObject* makeClassicMovieObject(PlayerToplevel* toplevel, player::SObject* node,
                                        player::SecurityContext* context);

}  // namespace velmora
