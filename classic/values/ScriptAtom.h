// ScriptAtom, the value of the classic object layer: one pointer-sized word
// whose low three bits are a tag (0 integer of 29 bits, 1 boxed double, 2
// constant, 3 timeline handle, 4 string, 5 name, 6 classic object, 7 bound
// variable box), and TextField, the counted box that binds a variable to the
// text fields that show it. Classic objects are opaque counted objects here.
//
// Invariants: only tags 6 and 7 are counted. `init…` operations write a word
// whose old content is not owned and add no reference; `set…`, `assign` and
// `setInObject` own what they hold and release what they replace. A tag-7
// word is read through its box, and a box never holds a box. Integers are
// kept in the signed 29-bit range; every other number, NaN and the
// infinities included, is a boxed double; negative zero is integer 0.
#pragma once

#include <cstdint>
#include <string>

#include "base/Check.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"

namespace player {
class PlumoString;
class ScriptThread;
class SecurityContext;
}  // namespace player

namespace classic {

// What the classic values need from the player: its collector, the
// security check of object access across contexts, the empty string and
// its name table.
class StringRep16;
struct ScriptAtom;
class ClassicScriptCalls;
class ClassicTextBindings;
class ClassicSharedData;
class ClassicDisplayProperties;

class ClassicPlayerServices {
 public:
  virtual ~ClassicPlayerServices() = default;
  virtual gc::GC* gc() = 0;
  // Whether the running code may hold the object (the contexts differ).
  virtual bool canAccessObject(gc::RCObject* object) = 0;
  // The one empty string that stands for every empty classic string.
  virtual StringRep16* emptyString() = 0;
  // The name atom (tag 5) of the string's text: the name the player's name
  // table already holds for that text, else the string itself, added to the
  // table (which gives it its lower-case twin).
  virtual void internStringRep16(ScriptAtom& out, StringRep16* string) = 0;

  // What the variable store reads and sets; the defaults are those of a
  // player without movies or scripts: names ignore case, code and movie are
  // of version 10, every object may be reached, nothing quits or is stale.
  // The running code may use the object (the quick same-context check, else
  // the access check of the mode).
  virtual bool objectReachable(gc::RCObject* /*object*/, int32_t /*mode*/) { return true; }
  // The active movie's version-7 rule: names compare exactly.
  virtual bool exactNames() { return false; }
  // The running code's movie version, and the active movie's.
  virtual int32_t codeVersion() { return 10; }
  virtual int32_t activeVersion() { return 10; }
  virtual bool quitRequested() { return false; }
  virtual void requestQuit() {}
  // The player's event-handler masks need recomputing at the next frame.
  virtual void markHandlerMaskStale() {}
  virtual bool handlerMaskStale() { return false; }
  virtual bool buildingGlobals() { return false; }
  // The clip-event index of a handler name ("onLoad" 0, ...), -1 for none.
  virtual int32_t eventIndexOfName(const ScriptAtom& /*name*/) { return -1; }
  // The movie version of the timeline's movie.
  virtual int32_t movieVersionOf(player::ScriptThread* /*thread*/) { return 10; }
  // The character kind of the timeline's display object, -1 without one.
  virtual int32_t characterKindOf(player::ScriptThread* /*thread*/) { return -1; }
  // Stops the running scripts (a runaway walk was cut short).
  virtual void abortScripts() {}
  // The context the player runs code under; the destroy callbacks of native
  // objects run under the object's own.
  virtual player::SecurityContext* currentSecurityContext() { return nullptr; }
  virtual void setCurrentSecurityContext(player::SecurityContext* /*context*/) {}
  // The level number of the timeline's movie (15999: the global pseudo-level).
  virtual int32_t levelOf(player::ScriptThread* /*thread*/) { return 0; }
  // The timeline's target path in dot notation ("" when it has none).
  virtual std::string targetPathOf(player::ScriptThread* /*thread*/) { return {}; }
  // The classic object the dotted path names from the root timeline, each
  // segment a timeline (never a variable); null when nothing answers.
  virtual gc::RCObject* resolveTargetPathFromRoot(const char* /*path*/) { return nullptr; }
  // The interned name of the integer's decimal text.
  virtual void indexName(ScriptAtom& out, int32_t n);
  // The override context the player gives new objects (null: none).
  virtual player::SecurityContext* currentOverrideSecurityContext() { return nullptr; }
  // The movie version of the player's current security context; 0 without one.
  virtual int32_t currentContextMovieVersion() { return 0; }
  // The movie version of the running action block; 0 while none runs.
  virtual int32_t runningContextVersion() { return 0; }
  // The player's two accessor objects of the "arguments" value; false
  // without them.
  virtual bool argumentsAccessors(ScriptAtom& /*getter*/, ScriptAtom& /*setter*/) { return false; }

  // The layers the store calls up into (see ClassicSeams.h); null: absent,
  // so no function runs, no text field is bound and shared-object data is
  // deleted as plain variables.
  virtual ClassicScriptCalls* scriptCalls() { return nullptr; }
  virtual ClassicTextBindings* textBindings() { return nullptr; }
  // No player has one yet: the store it deletes through comes with the open
  // issue "Shared objects: the store, the core shared object, remote
  // synchronisation and the classic natives".
  virtual ClassicSharedData* sharedData() { return nullptr; }
  virtual ClassicDisplayProperties* displayProperties() { return nullptr; }
};

enum AtomTag : uintptr_t {
  kAtomInteger = 0,
  kAtomNumber = 1,
  kAtomConstant = 2,
  kAtomHandle = 3,
  kAtomString = 4,
  kAtomName = 5,
  kAtomObject = 6,
  kAtomBound = 7,
};
constexpr uintptr_t kAtomTagMask = 7;
constexpr uintptr_t kAtomUndefined = 2;
constexpr uintptr_t kAtomNull = 10;
constexpr uintptr_t kAtomFalse = 18;
constexpr uintptr_t kAtomTrue = 50;
constexpr int32_t kAtomIntegerMax = 268435455;
constexpr int32_t kAtomIntegerMin = -268435456;

class TextField;

struct ScriptAtom {
  uintptr_t m_data = kAtomUndefined;

  // The word after looking through a bound box.
  uintptr_t value() const;
  // The tag, or for constants the low five bits (2, 10 or 18 for booleans).
  uintptr_t kind() const;
  bool isInteger() const { return (value() & kAtomTagMask) == kAtomInteger; }
  int32_t integerValue() const { return static_cast<int32_t>(static_cast<intptr_t>(value()) >> 3); }
  // Integer or boxed double as a double; the caller has tested the kind.
  double numberValue() const;
  bool booleanValue() const { return value() > 31 && kind() == 18; }
  void* untaggedPointer() const { return reinterpret_cast<void*>(value() & ~kAtomTagMask); }
  TextField* box() const;

  static void initCopy(ScriptAtom& out, const ScriptAtom& atom) { out.m_data = atom.m_data; }
  static void initBoolean(ScriptAtom& out, int b) { out.m_data = (b & 0xFF) ? kAtomTrue : kAtomFalse; }
  static void initNumber(ScriptAtom& out, double value, ClassicPlayerServices& player);
  static void initInt(ScriptAtom& out, int32_t value, ClassicPlayerServices& player);
  static void initObject(ScriptAtom& out, gc::RCObject* object, ClassicPlayerServices& player);
  // The timeline's handle (tag 3), making the timeline's classic object on
  // first use with the security context of its movie's object.
  static void initHandle(ScriptAtom& out, ClassicPlayerServices& player, player::ScriptThread* thread);
  // The timeline of a handle's object or of an object; null for other kinds
  // and for a handle whose object is gone.
  static player::ScriptThread* toScriptThread(const ScriptAtom& atom);
  static void initString(ScriptAtom& out, StringRep16* rep) { out.m_data = taggedWord(rep, kAtomString); }
  // A new string of the text (see newStringRep16); version 5 and below with
  // null text leave the atom as it was.
  static void initStringFromText(ScriptAtom& out, ClassicPlayerServices& player, const char* text,
                                 int version);
  // Binds an uncounted atom to the text fields of a name (plain stores).
  static void initBound(ScriptAtom& slot, ClassicPlayerServices& player, const ScriptAtom& nameAtom);

  static void setUndefined(ScriptAtom& atom);
  static void setNull(ScriptAtom& atom);
  static void setBoolean(ScriptAtom& atom, int b);
  static void setNumber(ScriptAtom& atom, double value, ClassicPlayerServices& player);
  static void setInt(ScriptAtom& atom, int32_t value, ClassicPlayerServices& player);
  // Adds a reference to the object it stores.
  static void setObject(ScriptAtom& atom, gc::RCObject* object, ClassicPlayerServices& player);

  static void setString(ScriptAtom& atom, StringRep16* rep);

  // The setters of an atom inside a collected object: the old value is
  // released, the new one stored, and while the collector marks the object
  // holding the atom is scanned again.
  // A new string of the text, decoded by the movie version.
  static void setTextBarriered(ScriptAtom& atom, ClassicPlayerServices& player, const char* text,
                               int32_t version);
  static void setStringBarriered(ScriptAtom& atom, StringRep16* rep);
  static void setPlumoStringBarriered(ScriptAtom& atom, ClassicPlayerServices& player,
                                      const player::PlumoString& text, int32_t version);
  // Null stores undefined.
  static void setObjectBarriered(ScriptAtom& atom, gc::RCObject* object, ClassicPlayerServices& player);
  static void setNumberBarriered(ScriptAtom& atom, double value, ClassicPlayerServices& player);

  // New C text of a string or name atom: UTF-8, or its own code page when
  // flagged. A zero pointer part gives new empty text; an empty string null.
  static char* toUtf8Copy(const ScriptAtom& atom);
  static char* toEncodedTextCopy(const ScriptAtom& atom);
  static bool isNonEmptyName(const ScriptAtom& atom);
  // The box's name for a bound atom (not looked through), else undefined.
  static void boundTextFields(ScriptAtom& out, const ScriptAtom& atom);

  static void assign(ScriptAtom& dst, const ScriptAtom& src);
  // Assignment into an atom inside the collected object `container`.
  static void setInObject(gc::GC* gc, const void* container, ScriptAtom& slot, const ScriptAtom& value);
  // The destructor of an atom member of a collected object.
  static void destroy(ScriptAtom& slot);
  // A name binds the slot's value to the text fields of the name through a
  // new box; anything else unbinds a bound slot, keeping its value.
  static void bindInObject(ScriptAtom& slot, ClassicPlayerServices& player, const ScriptAtom& nameAtom);

  // The word of a pointer and a tag. Storing a null or unaligned pointer is a
  // caller's fault: its low bits would be read as the tag.
  static uintptr_t taggedWord(const void* pointer, AtomTag tag) {
    auto word = reinterpret_cast<uintptr_t>(pointer);
    PLUMO_DCHECK(word != 0 && (word & kAtomTagMask) == 0);
    return word | tag;
  }
};

// The value is undefined (looked at through a bound box).
inline bool isUndefined(const ScriptAtom& atom) { return atom.value() == kAtomUndefined; }

// The bound-variable box: a variable's name (kind 5 once bound) and value.
class TextField : public gc::RCObject {
 public:
  TextField() { startCounting(); }
  ~TextField() override;

  // Stores the value (looked through when it is itself a box) when it differs.
  static void setValue(TextField* box, const ScriptAtom& atom);

  ScriptAtom m_name;
  ScriptAtom m_value;
};

}  // namespace classic
