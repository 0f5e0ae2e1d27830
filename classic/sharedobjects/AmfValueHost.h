// AmfValueHost: what the AMF0 codec needs of the classic player to make and
// recognise values: objects, arrays, dates and XML documents, the global
// constructors it runs on what it read, the registered classes and the
// movie version of the running code. The codec holds one by reference.
// ClassicAmfHost serves it from the classic calls and global objects.
//
// Invariant: every object handed back is new and uncounted (the caller
// stores it into an owned atom at once); nothing here raises.
#pragma once

#include <cstdint>
#include <string>

#include "classic/values/ScriptAtom.h"

namespace classic {

class ClassicCalls;
class ClassicGlobalObjects;
class ClassicGlobals;
class ScriptObject;

class AmfValueHost {
 public:
  virtual ~AmfValueHost() = default;
  virtual ClassicPlayerServices& services() = 0;
  // The movie version of the running code (how read text is decoded).
  virtual int32_t movieVersion() = 0;
  virtual void nameAtom(ScriptAtom& out, const char* text) = 0;
  // A new empty object with no class yet.
  virtual ScriptObject* newPlainObject() = 0;
  virtual ScriptObject* newArray() = 0;
  // A new Date by the global "Date" class, holding the time value.
  virtual ScriptObject* newDate(double t) = 0;
  // Runs the global constructor of that name ("Object", "XML") on the object.
  virtual void runGlobalConstructor(const char* className, ScriptObject* object) = 0;
  // The constructor registered under the class name for the current
  // security context; null when none is.
  virtual ScriptObject* registeredClass(const char* className) = 0;
  // Calls the constructor with the object as its receiver, no arguments;
  // the result is dropped.
  virtual void callConstructor(ScriptObject* constructor, ScriptObject* object) = 0;
  // XML documents: the kind test, the text of one, the parse of text into one.
  virtual bool isXMLDocument(ScriptObject*) { return false; }
  virtual bool xmlText(ScriptObject*, std::string&) { return false; }
  virtual void parseXML(ScriptObject*, const char*) {}
  // Objects of the newer virtual machine (marker 17).
  virtual bool isVelmoraObject(ScriptObject*) { return false; }
};

// The host of a classic player: objects by its global objects, registered
// classes by its registry, calls by its classic calls. XML documents wait
// for the classic XML classes.
class ClassicAmfHost : public AmfValueHost {
 public:
  ClassicAmfHost(ClassicCalls& calls, ClassicGlobalObjects& objects, ClassicGlobals& registry)
      : m_calls(calls), m_objects(objects), m_registry(registry) {}
  ClassicPlayerServices& services() override;
  int32_t movieVersion() override;
  void nameAtom(ScriptAtom& out, const char* text) override;
  ScriptObject* newPlainObject() override;
  ScriptObject* newArray() override;
  ScriptObject* newDate(double t) override;
  void runGlobalConstructor(const char* className, ScriptObject* object) override;
  ScriptObject* registeredClass(const char* className) override;
  void callConstructor(ScriptObject* constructor, ScriptObject* object) override;

 private:
  ClassicCalls& m_calls;
  ClassicGlobalObjects& m_objects;
  ClassicGlobals& m_registry;
};

}  // namespace classic
