// The constructors of plumo.data's schema records: each stores its
// arguments in its private slots (the getters are generated slot reads).
// A table's or view's null column list and a schema result's null lists
// become new empty Arrays of their own, so no two objects share one.
// Invariant: SQLSchemaResult takes its lists as tables, views, indices,
// triggers, not in the order of its slots.
#include <initializer_list>

#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/desktop/SQLSchemas.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora::abc::player {
namespace {

// The base constructor with the receiver and the values.
void constructSchemaBase(MethodEnv* env, std::initializer_list<Atom> values) {
  Atom argv[8];
  int32_t count = 0;
  for (Atom each : values) argv[count++] = each;
  aotConstructSuper(env, argv, count);
}

// The list itself, or a new empty Array when it is null.
Atom listOrEmpty(MethodEnv* env, ArrayObject* list) {
  return list ? list->asAtom() : env->toplevel()->arrayClass()->newArray(0)->asAtom();
}

// SQLIndexSchema and SQLTriggerSchema: the base, then the table name.
void constructTableSchemaRecord(MethodEnv* env, ScriptObject* self, String* database, String* name,
                                String* sql, uint32_t tableSlot, String* table) {
  constructSchemaBase(env, {self->asAtom(), stringAtom(database), stringAtom(name), stringAtom(sql)});
  storeSlot(self, tableSlot, stringAtom(table));
}

}  // namespace

Atom Methods::SQLSchema_ctor(MethodEnv* env, ScriptObject* self, String* database, String* name,
                             String* sql) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::SQLSchema__sql, stringAtom(sql));
  storeSlot(self, slot::SQLSchema__name, stringAtom(name));
  storeSlot(self, slot::SQLSchema__db, stringAtom(database));
  return kAtomUndefined;
}

Atom Methods::SQLIndexSchema_ctor(MethodEnv* env, ScriptObject* self, String* database, String* name,
                                  String* sql, String* table) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructTableSchemaRecord(env, self, database, name, sql, slot::SQLIndexSchema__table, table);
  return kAtomUndefined;
}

Atom Methods::SQLTriggerSchema_ctor(MethodEnv* env, ScriptObject* self, String* database, String* name,
                                    String* sql, String* table) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructTableSchemaRecord(env, self, database, name, sql, slot::SQLTriggerSchema__table, table);
  return kAtomUndefined;
}

Atom Methods::SQLTableSchema_ctor(MethodEnv* env, ScriptObject* self, String* database, String* name,
                                  String* sql, ArrayObject* columns) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSchemaBase(env, {self->asAtom(), stringAtom(database), stringAtom(name), stringAtom(sql)});
  storeSlot(self, slot::SQLTableSchema__columns, listOrEmpty(env, columns));
  return kAtomUndefined;
}

Atom Methods::SQLViewSchema_ctor(MethodEnv* env, ScriptObject* self, String* database, String* name,
                                 String* sql, ArrayObject* columns) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSchemaBase(env, {self->asAtom(), stringAtom(database), stringAtom(name), stringAtom(sql),
                            columns ? columns->asAtom() : kNullObjectAtom});
  return kAtomUndefined;
}

Atom Methods::SQLColumnSchema_ctor(MethodEnv* env, ScriptObject* self, String* name, AotBool primaryKey,
                                   AotBool allowNull, AotBool autoIncrement, String* dataType,
                                   String* defaultCollationType) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::SQLColumnSchema__name, stringAtom(name));
  storeSlot(self, slot::SQLColumnSchema__primaryKey, flagAtom(primaryKey));
  storeSlot(self, slot::SQLColumnSchema__allowNull, flagAtom(allowNull));
  storeSlot(self, slot::SQLColumnSchema__autoInc, flagAtom(autoIncrement));
  storeSlot(self, slot::SQLColumnSchema__dataType, stringAtom(dataType));
  storeSlot(self, slot::SQLColumnSchema__collSeq, stringAtom(defaultCollationType));
  return kAtomUndefined;
}

Atom Methods::SQLSchemaResult_ctor(MethodEnv* env, ScriptObject* self, ArrayObject* tables,
                                   ArrayObject* views, ArrayObject* indices, ArrayObject* triggers) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  storeSlot(self, slot::SQLSchemaResult__tables, listOrEmpty(env, tables));
  storeSlot(self, slot::SQLSchemaResult__views, listOrEmpty(env, views));
  storeSlot(self, slot::SQLSchemaResult__indices, listOrEmpty(env, indices));
  storeSlot(self, slot::SQLSchemaResult__triggers, listOrEmpty(env, triggers));
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
