// The connection's schema results: the loadSchema native that makes the
// schema operation, the SQLSchemaResult built from the entries that reach
// the main thread (tables, views, indices and triggers, tables and views
// with their SQLColumnSchema lists), the queue getSchemaResult takes the
// newest result from, and the operation's one report.
//
// Invariant: a result is queued when its first entry is converted and is
// the current one until the operation's last batch (or its completion); a
// script error while building drops the rest of its batch, never the
// entries, which are always freed.
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/sql/SQLClasses.h"
#include "binding/sql/SQLSchemaOperation.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/desktop/SQLSchemas.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace p = abc::player;
namespace sql = services::sql;

namespace {

std::optional<std::string> optionalUtf8(String* text) {
  if (!text) return std::nullopt;
  const Utf8StringCopy copy(text);
  return std::string(copy.c_str(), size_t(copy.length()));
}

// A column of the schema row as a script value: text as a String, NULL as null.
Atom schemaColumnValue(AvmCore* core, const sql::SqlSchemaEntry& entry, int32_t column) {
  if (entry.row.storageClass(column) == SQLITE_NULL) return kNullObjectAtom;
  return core->newStringFromUtf16(entry.row.text(column))->asAtom();
}

// The kinds of schema objects: the type text, the class, the list the
// object goes to (an index into the four lists) and whether it has columns.
struct SchemaKind {
  const char* type;
  uint32_t classId;
  int32_t list;  // 0 indices, 1 tables, 2 triggers, 3 views
  bool withColumns;
};
constexpr SchemaKind kSchemaKinds[] = {
    {"table", p::cls::SQLTableSchema, 1, true},
    {"trigger", p::cls::SQLTriggerSchema, 2, false},
    {"index", p::cls::SQLIndexSchema, 0, false},
    {"view", p::cls::SQLViewSchema, 3, true},
};
// The result's lists by name, in the order of SchemaKind::list.
constexpr const char* kSchemaLists[] = {"indices", "tables", "triggers", "views"};

}  // namespace

// ---- the natives ----

void SQLConnectionObject::loadSchema(String* kind, String* name, String* database, AotBool includeColumns,
                                     ScriptObject* responder) {
  sql::SqlSchemaFilter filter;
  filter.kind = optionalUtf8(kind);
  filter.name = optionalUtf8(name);
  filter.database = optionalUtf8(database).value_or("main");
  runOperation(new GetSQLSchemaOperation(*this, responder, std::move(filter), includeColumns != 0));
}

ScriptObject* SQLConnectionObject::getSchemaResult() {
  if (!m_schemaResults || m_schemaResults->getLength() == 0) return nullptr;
  const Atom last = m_schemaResults->pop();
  return atomIsObject(last) && !atomIsNull(last) ? static_cast<ScriptObject*>(atomPtr(last)) : nullptr;
}

void SQLConnectionObject::dropSchemaResults() {
  gc::releaseRCPointer(&m_schemaResults);
  gc::releaseRCPointer(&m_currentSchemaResult);
}

// ---- building the result ----

void SQLConnectionObject::beginSchemaResult() {
  if (m_currentSchemaResult) return;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ClassClosure* results = top->getClassById(p::cls::SQLSchemaResult);
  if (!results) return;
  const AtomArgument none{kNullObjectAtom};
  ScriptObject* result = top->constructWithSignature<"aaaa">(results, none, none, none, none);
  if (!result) return;
  gc::writeBarrierRC(&m_currentSchemaResult, result);
  if (!m_schemaResults) gc::writeBarrierRC(&m_schemaResults, top->arrayClass()->newArray());
  const Atom queued = result->asAtom();
  m_schemaResults->push(&queued, 1);
}

void SQLConnectionObject::makeSchemaObject(const std::string& databaseName, sql::SqlSchemaEntry& entry,
                                           ArrayObject* const lists[4]) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  const std::string type = entry.textOf(sql::SqlSchemaEntry::kType);
  for (const SchemaKind& kind : kSchemaKinds) {
    if (type != kind.type) continue;
    ClassClosure* cls = top->getClassById(kind.classId);
    ArrayObject* list = lists[kind.list];
    if (!cls || !list) return;
    String* databaseText = core()->newStringFromUtf8WithLength(databaseName);
    const AtomArgument name{schemaColumnValue(core(), entry, sql::SqlSchemaEntry::kName)};
    const AtomArgument text{schemaColumnValue(core(), entry, sql::SqlSchemaEntry::kSql)};
    Atom last = kNullObjectAtom;
    if (kind.withColumns) {
      entry.readColumns(databaseName);
      if (entry.includeColumns && entry.columns) {
        ArrayObject* columns = top->arrayClass()->newArray(uint32_t(entry.columns->size()));
        ClassClosure* columnClass = top->getClassById(p::cls::SQLColumnSchema);
        uint32_t at = 0;
        for (const sql::SqlSchemaColumn& each : *entry.columns) {
          String* dataType = each.dataType ? core()->newStringFromUtf8WithLength(*each.dataType) : nullptr;
          ScriptObject* column = top->constructWithSignature<"sbbbSs">(
              columnClass, each.name.c_str(), each.primaryKey, each.allowNull, each.autoIncrement, dataType,
              each.collation.c_str());
          columns->setUintProperty(at++, column ? column->asAtom() : kNullObjectAtom);
        }
        last = columns->asAtom();
      }
    } else {
      last = schemaColumnValue(core(), entry, sql::SqlSchemaEntry::kTableName);
    }
    ScriptObject* made =
        top->constructWithSignature<"Saaa">(cls, databaseText, name, text, AtomArgument{last});
    if (!made) return;
    const Atom value = made->asAtom();
    list->push(&value, 1);
    return;
  }
}

namespace {

// The current result's four lists, read by name.
void schemaResultLists(PlayerToplevel* top, ScriptObject* result, ArrayObject* lists[4]) {
  for (size_t i = 0; i < std::size(kSchemaLists); ++i) {
    const Atom value = top->getPublicProperty(result->asAtom(), kSchemaLists[i]);
    lists[i] = atomIsObject(value) && !atomIsNull(value)
                   ? dynamic_cast<ArrayObject*>(static_cast<ScriptObject*>(atomPtr(value)))
                   : nullptr;
  }
}

}  // namespace

void SQLConnectionObject::addSchemaRows(std::vector<sql::SqlSchemaEntry>& entries,
                                        const std::string& databaseName, bool last) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  runProtected(
      PlayerAvmCore::of(core()),
      [&] {
        beginSchemaResult();
        if (!m_currentSchemaResult) return;
        ArrayObject* lists[4] = {};
        schemaResultLists(top, m_currentSchemaResult, lists);
        for (sql::SqlSchemaEntry& entry : entries) makeSchemaObject(databaseName, entry, lists);
      },
      [&](Exception*) {});
  entries.clear();
  if (last) gc::releaseRCPointer(&m_currentSchemaResult);
}

void SQLConnectionObject::addSchemaRow(sql::SqlSchemaEntry& entry, const std::string& databaseName) {
  std::vector<sql::SqlSchemaEntry> one;
  one.push_back(std::move(entry));
  addSchemaRows(one, databaseName, false);
}

// ---- the report ----

void SQLConnectionObject::completeSchema(const sql::SqlOperationOutcome& outcome, ScriptObject* responder) {
  gc::releaseRCPointer(&m_currentSchemaResult);
  if (outcome.failed()) {
    reportError(this, outcome, "SCHEMA", isSynchronous(), responder);
    return;
  }
  if (!responder) {
    reportSuccess("SCHEMA", nullptr, 0);
    return;
  }
  ScriptObject* result = getSchemaResult();
  reportSuccess("SCHEMA", responder, result ? result->asAtom() : kNullObjectAtom);
}

}  // namespace velmora
