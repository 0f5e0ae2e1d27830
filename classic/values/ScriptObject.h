// ScriptObject: the classic (ActionScript 1 and 2) object's variable fields
// that name lookups read, its security contexts and its strong handle; and
// ThreadScriptObject, the classic object of a timeline. The variable store
// fills the record array and the index table; this type only finds records.
//
// Invariant: the last-found record, when set, is a record of the array;
// records beyond recordsInUse are free; an index table, when present,
// indexes every live record. A strong handle resolves to its object until
// the object is destroyed, then to nothing; a timeline object answers its
// timeline until the timeline goes.
#pragma once

#include <cstdint>

#include "classic/values/ScriptProperty.h"
#include "gc/collector/GCObject.h"
#include "player/movie/ScriptThread.h"

namespace player {
class SecurityContext;
}

namespace classic {

class ScriptObject;

// What a timeline atom (tag 3) points at: the object while it exists.
class ScriptObjectStrongHandle : public gc::GCTracedObject {
 public:
  explicit ScriptObjectStrongHandle(ScriptObject* object) : m_object(object) {}
  ScriptObject* getObject() const { return m_object; }

 private:
  friend class ScriptObject;
  ScriptObject* m_object;
};

class ScriptObject : public gc::RCObject {
 public:
  ScriptObject() { startCounting(); }
  // Its handle resolves to nothing from here on.
  ~ScriptObject() override;

  // The timeline of a timeline's object; null for every other object.
  virtual player::ScriptThread* getScriptThread() const { return nullptr; }
  // The object's handle, made on first use.
  ScriptObjectStrongHandle* strongHandle();
  void setSecurityContext(player::SecurityContext* context) { m_securityContext = context; }

  // The record named by the atom (exact match), or null; a record found is
  // remembered so the next lookup of the same name needs no hashing.
  ScriptProperty* lookupRecord(const ScriptAtom& name);
  // The override context when set, else the object's own.
  player::SecurityContext* securityContext() const {
    return m_overrideSecurityContext ? m_overrideSecurityContext : m_securityContext;
  }
  bool hasSecurityContext() const { return m_securityContext != nullptr; }

  ScriptProperty* m_lastFound = nullptr;
  ScriptVarIndexNameHashTable* m_indexTable = nullptr;
  ScriptProperty* m_records = nullptr;
  int32_t m_recordsInUse = 0;
  int32_t m_recordCapacity = 0;
  player::SecurityContext* m_securityContext = nullptr;
  player::SecurityContext* m_overrideSecurityContext = nullptr;
  ScriptObjectStrongHandle* m_strongHandle = nullptr;
};

// The classic object of a timeline (movie clip or movie), made by
// ScriptAtom::initHandle and held counted by the timeline.
class ThreadScriptObject : public ScriptObject, public player::ScriptThreadObjectLink {
 public:
  explicit ThreadScriptObject(player::ScriptThread* thread) : m_thread(thread) {}
  ~ThreadScriptObject() override {
    if (m_thread) m_thread->forgetScriptObject();
  }
  player::ScriptThread* getScriptThread() const override { return m_thread; }
  void detachScriptThread() override { m_thread = nullptr; }

 private:
  player::ScriptThread* m_thread;
};

}  // namespace classic
