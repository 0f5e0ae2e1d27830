// The native halves of plumo.text.engine.TextJustifier (player class 212),
// SpaceJustifier (321) and EastAsianJustifier (322): the settings, their
// checks, and the layout core's justifier record (text/engine/lines),
// built on the first request and kept.
//
// Invariants: a record, once built, reflects the settings of that moment
// and no setter touches it; the object owns it and frees it with itself.
// The spacings keep 0 <= minimum <= optimum <= maximum for ordinary
// numbers (a NaN passes every check, as comparisons of doubles do).
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "text/engine/core/Status.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace cts {
struct Justifier;
}  // namespace cts

namespace velmora {

class PlayerToplevel;
class String;

// The raiser of a failed layout status on a top level: Error 1000 or 2161.
class ToplevelLayoutErrors final : public cts::LayoutErrorRaiser {
 public:
  explicit ToplevelLayoutErrors(PlayerToplevel* toplevel) : m_toplevel(toplevel) {}
  void raiseError(int32_t errorId) override;

 private:
  PlayerToplevel* m_toplevel;
};

class TextJustifierObject : public PlayerScriptObject {
 public:
  TextJustifierObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}
  ~TextJustifierObject() override;

  // The record of the line composer, built with the caller's memory
  // services on the first call (a failure raised through errors); null for
  // a plain TextJustifier.
  virtual cts::Justifier* justifierRecord(cts::MemoryServices& memory, cts::LayoutErrorRaiser& errors);

  // ---- natives ----
  String* locale() { return m_locale; }
  // TypeError #2007 ("locale") for null, ArgumentError #2004 for fewer
  // than two characters; any longer text is stored interned.
  void setLocale(String* value);
  String* lineJustification();
  void setLineJustification(String* value);

 protected:
  // The kept record, or the one made stored with its mode set.
  cts::Justifier* keep(cts::Justifier* record);
  cts::Justifier* m_record = nullptr;

 private:
  String* m_locale = nullptr;  // counted
  int32_t m_lineJustification = 0;
};

class SpaceJustifierObject final : public TextJustifierObject {
 public:
  SpaceJustifierObject(VTable* ivtable, ScriptObject* prototype) : TextJustifierObject(ivtable, prototype) {}

  cts::Justifier* justifierRecord(cts::MemoryServices& memory, cts::LayoutErrorRaiser& errors) override;

  // ---- natives ----
  AotBool letterSpacing() { return m_letterSpacing; }
  void setLetterSpacing(AotBool value) { m_letterSpacing = value != 0; }
  double minimumSpacing() { return m_minimumSpacing; }
  // ArgumentError #2004 below 0 or above the optimum.
  void setMinimumSpacing(double value);
  double optimumSpacing() { return m_optimumSpacing; }
  // ArgumentError #2004 below the minimum or above the maximum.
  void setOptimumSpacing(double value);
  double maximumSpacing() { return m_maximumSpacing; }
  // ArgumentError #2004 below the optimum.
  void setMaximumSpacing(double value);
  // The three spacings of source, unchecked; TypeError #2007 ("source")
  // for null.
  void cloneSpacing(ScriptObject* source);

 private:
  bool m_letterSpacing = false;
  double m_minimumSpacing = 0.5;
  double m_optimumSpacing = 1.0;
  double m_maximumSpacing = 1.5;
};

class EastAsianJustifierObject final : public TextJustifierObject {
 public:
  EastAsianJustifierObject(VTable* ivtable, ScriptObject* prototype)
      : TextJustifierObject(ivtable, prototype) {}

  cts::Justifier* justifierRecord(cts::MemoryServices& memory, cts::LayoutErrorRaiser& errors) override;

  // ---- natives ----
  String* justificationStyle();
  void setJustificationStyle(String* value);

 private:
  int32_t m_justificationStyle = 0;
};

class TextJustifierClass final : public PlayerClassClosure {
 public:
  explicit TextJustifierClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class SpaceJustifierClass final : public PlayerClassClosure {
 public:
  explicit SpaceJustifierClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class EastAsianJustifierClass final : public PlayerClassClosure {
 public:
  explicit EastAsianJustifierClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
