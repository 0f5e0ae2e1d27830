// The native side of plumo.data.SQLConnection and plumo.data.SQLStatement:
// the fields their one-field natives read, and the statement's completeness
// test of a text. The database handle, the engine statement, the attached
// connection and the state flags are set by the open and execute operations
// of the SQL classes; until those run, a connection reads as not connected
// and a statement as idle: not prepared, complete, not executing, with the
// class Object for its rows.
//
// Invariant: a statement's connection and item class are counted
// references, released when the statement is finalized; the item class is
// never null. The engine handles are owned by the operations that open
// them, never by these accessors.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velmora {

class String;

class SQLConnectionObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;

  // ---- natives ----
  // True while the engine's database handle is open; otherwise the
  // connected flag the asynchronous open sets before its handle exists.
  AotBool connected() const { return m_handle ? 1 : AotBool(m_connected); }
  // One more listener wants the update notices of the database.
  void registerUpdateNotification() { ++m_updateListeners; }

  // ---- what the SQL operations use ----
  sqlite3* handle() const { return m_handle; }
  uint32_t updateListenerCount() const { return m_updateListeners; }

 private:
  sqlite3* m_handle = nullptr;  // owned by the open operation
  uint8_t m_connected = 0;
  uint32_t m_updateListeners = 0;
};

class SQLStatementObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;
  // The item class starts as the class Object.
  SQLStatementObject(VTable* ivtable, ScriptObject* prototype, ScriptObject* objectClass);
  ~SQLStatementObject() override;

  // ---- natives ----
  ScriptObject* sqlConnection() const { return m_connection; }
  ScriptObject* itemClass() const { return m_itemClass; }
  // True while the statement holds an engine statement prepared for its text.
  AotBool prepared() const { return m_prepared ? 1 : 0; }
  // True while a run is in progress, and also while a paged result waits
  // for its next batch (the statement is not complete).
  AotBool isExecuting() const { return (m_executing || !m_complete) ? 1 : 0; }
  // Whether the engine sees one or more complete statements in the text
  // (a null text is not complete).
  AotBool isSQLComplete(String* sql) const;

 private:
  ScriptObject* m_connection = nullptr;  // counted
  ScriptObject* m_itemClass = nullptr;   // counted
  sqlite3_stmt* m_prepared = nullptr;    // owned by the execute operation
  uint8_t m_complete = 1;                // no result pending
  uint8_t m_executing = 0;
};

// The class objects: each makes instances of its type.
class SQLConnectionClass final : public PlayerClassClosure {
 public:
  explicit SQLConnectionClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class SQLStatementClass final : public PlayerClassClosure {
 public:
  explicit SQLStatementClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
