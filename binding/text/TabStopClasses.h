// TabStopClass and TabStopObject: the class object of
// plumo.text.engine.TabStop (player class 209) and the native instance
// every TabStop made by script gets. The instance holds the alignment code
// (0 "start", 1 "center", 2 "end", 3 "decimal"), the position and the
// decimal alignment token; the compiled constructor stores the three
// through their setters right after creation.
//
// Invariant: a new instance reads "start", 0 and a null token until its
// constructor stores anything.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class String;

enum TabAlignmentCode : int32_t {
  kTabAlignStart = 0,
  kTabAlignCenter = 1,
  kTabAlignEnd = 2,
  kTabAlignDecimal = 3,
};

class TabStopObject final : public PlayerScriptObject {
 public:
  TabStopObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}
  ~TabStopObject() override;

  int32_t alignmentCode() const { return m_alignment; }
  // ---- the one-field getters ----
  double position() const { return m_position; }
  String* decimalAlignmentToken() const { return m_decimalAlignmentToken; }

  // ---- the setters' checks (a tab stop's change invalidates no block) ----
  String* alignment();
  // TypeError #2007 for null, ArgumentError #2008 for a word outside the four.
  void setAlignment(String* value);
  // ArgumentError #2004 below 0.
  void setPosition(double value);
  // TypeError #2007 for null; stored interned.
  void setDecimalAlignmentToken(String* value);

 private:
  int32_t m_alignment = kTabAlignStart;
  double m_position = 0;
  String* m_decimalAlignmentToken = nullptr;  // counted
};

class TabStopClass final : public PlayerClassClosure {
 public:
  explicit TabStopClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // The native instance, with room for the slots a script subclass
  // declares; the token null, the alignment "start" and the position 0.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
