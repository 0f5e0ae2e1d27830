// ClassicGlobalObjects: the classic global object of each security context
// of the player, made on first use ("Object", "Function", "NaN",
// "Infinity", "Date", "System" with "capabilities", "NetConnection",
// "SharedObject", "NetStream"), the native classes (a constructor function object with
// its native code and a prototype), the class of a global constructor
// given to new objects, classic Array objects, and the classes registered
// by linkage name in each domain's table (player/security ClassNameTable). It serves the classic
// calls as their ClassicGlobals and ClassicNativeClasses.
//
// Invariants: without a current security context there is no global
// object, and none is made. A finished global object has no enumerable
// property. The builtin natives come from the native registry behind
// ClassicGlobalHost; a pair the registry does not hold leaves its property
// out. The global objects are held counted and rooted until the context is
// forgotten or this object goes.
#pragma once

#include <cstdint>
#include <vector>

#include "classic/calls/ClassicCalls.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"

namespace classic {

// The registry of builtin natives and the player's parts that the global
// object needs; the base has none.
class ClassicGlobalHost {
 public:
  virtual ~ClassicGlobalHost() = default;
  // The builtin native of (class id, method index) as a function object
  // (a constructor when asked); null when the registry holds no such pair.
  virtual ScriptObject* builtinFunction(int32_t /*classId*/, int32_t /*index*/, bool /*constructor*/) {
    return nullptr;
  }
  // Installs the global native functions ("ASnative", "ASconstructor").
  virtual void defineGlobalNatives(ScriptObject* /*global*/) {}
  // The builtin Date constructor's native code; null: none.
  virtual ScriptNativeFunction dateConstructor() { return nullptr; }
  // The player's capabilities server string is built.
  virtual void buildServerString() {}
  // The native getter of "System"."privateBytes"; null: none.
  virtual ScriptNativeFunction privateBytesGetter() { return nullptr; }
  // The classes a player defines beyond the classic globals (where no
  // class script of its own defines them), put on the global object
  // before it is finished; the base defines none.
  virtual void defineHostGlobals(ScriptObject* /*global*/) {}
};

class ClassicGlobalObjects : public ClassicGlobals, public ClassicNativeClasses {
 public:
  static constexpr uint8_t kNetConnectionKind = 15;

  ClassicGlobalObjects(ClassicCalls& calls, ClassicGlobalHost& host);
  // Lets go of every global object.
  ~ClassicGlobalObjects() override;
  ClassicGlobalObjects(const ClassicGlobalObjects&) = delete;
  ClassicGlobalObjects& operator=(const ClassicGlobalObjects&) = delete;

  // The current security context's global object; null without a context,
  // even with create; with create, built when missing.
  ScriptObject* getGlobalObject(bool create);
  ScriptObject* createGlobalObject();
  // "Date", "System" and its "capabilities", "NetConnection", "SharedObject",
  // "NetStream".
  void defineClassicGlobals(player::ScriptThread* timeline, ScriptObject* global);
  // A native class: its constructor (also as an object atom) and prototype.
  ScriptObject* makeNativeClass(ScriptAtom& outConstructorAtom, ScriptNativeFunction function,
                                int32_t nativeData, ScriptObject** outPrototype);
  // The object gets "constructor" and "__proto__" of the global constructor
  // of that name in its own context's global object; nothing when the class
  // or its prototype is missing.
  void setObjectClassAtom(ScriptObject* object, const ScriptAtom& className, bool hidden);
  void setObjectClass(ScriptObject* object, const char* className, bool hidden);
  // A new classic Array: kind 7, "length" 0, class "Array".
  ScriptObject* newArrayObject();
  // registerClass: the constructor (null: none) becomes the class of the
  // linkage name in the current context's domain. The constructor it
  // replaces loses its mark, the new one is marked with the name. False
  // without a current context or domain.
  bool registerClass(const char* linkageName, ScriptObject* constructor);
  // The context goes: its global object is let go.
  void forgetContext(player::SecurityContext* context);
  bool building() const { return m_building; }

  // --- ClassicGlobals ---
  ScriptObject* globalObject() override { return getGlobalObject(true); }
  // The class registered under the export name in the context's domain.
  ScriptObject* registeredClass(player::SecurityContext* context, const char* exportName) override;
  void contextGlobals(std::vector<ContextGlobal>& out) override;

  // --- ClassicNativeClasses ---
  ScriptObject* newObject(ClassicPlayerNames& names) override;
  ScriptObject* newArray(ClassicPlayerNames& names, std::span<const ScriptAtom> values) override;

 private:
  struct Entry {
    ScriptObject* global;  // counted
    player::SecurityContext* context;
  };
  ScriptObject* heldGlobal(const player::SecurityContext* context) const;
  void holdGlobal(player::SecurityContext* context, ScriptObject* global);
  void rootEntries();
  ScriptObject* plainObject();
  void defineCapabilities(ScriptObject* system);
  void defineNetConnection(ScriptObject* global);

  ClassicCalls& m_calls;
  ClassicGlobalHost& m_host;
  std::vector<Entry> m_globals;
  gc::GCRoot m_root;
  bool m_building = false;
};

}  // namespace classic
