// The rows of a statement's result made script objects on the main thread:
// one item object a row, one public property a column, each value made from
// its storage class and the declared type of the column it came from.
//
// Invariant: a column whose value cannot be made or set (a sealed item
// class, a blob that is not an object's AMF form) is reported as uncaught
// and the row's other columns are still filled; an error of the item
// class's constructor leaves to the caller.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/sql/SQLClasses.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "services/sql/DialectConnection.h"
#include "services/sql/SqlAffinity.h"
#include "services/sql/SqlResultRows.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;
namespace sql = services::sql;

namespace {

using sql::SqlAffinity;

constexpr int32_t code(SqlAffinity affinity) { return int32_t(static_cast<unsigned char>(affinity)); }

// A Date of the local time of a DATE value's calendar fields; an invalid
// Date (time NaN) for a value outside the calendar.
Atom dateOfJulianDay(PlayerToplevel* top, double julianDay) {
  const std::optional<sql::SqlDateFields> fields = sql::julianDayFields(julianDay);
  if (!fields) {
    ScriptObject* invalid = top->constructWithSignature<"n">(top->dateClass(), std::nan(""));
    return invalid ? invalid->asAtom() : kNullObjectAtom;
  }
  const sql::SqlDateFields& f = *fields;
  ScriptObject* date = top->constructWithSignature<"nnnnnnn">(
      top->dateClass(), double(f.year), double(f.month - 1), double(f.day), double(f.hour), double(f.minute),
      double(f.second), double(f.millisecond));
  return date ? date->asAtom() : kNullObjectAtom;
}

// An XML or XMLList of the text, the text itself when it does not parse.
Atom xmlOfText(PlayerToplevel* top, ClassClosure* xmlClass, String* text) {
  AvmCore* core = top->core();
  Atom made = kNullObjectAtom;
  runProtected(
      core,
      [&] {
        ScriptObject* object = text->length() == 0
                                   ? top->constructWithSignature<"a">(xmlClass, AtomArgument{kNullObjectAtom})
                                   : top->constructWithSignature<"S">(xmlClass, text);
        made = object ? object->asAtom() : text->asAtom();
      },
      [&](Exception*) { made = text->asAtom(); });
  return made;
}

Atom numberValue(PlayerToplevel* top, int32_t affinity, double value) {
  AvmCore* core = top->core();
  if (affinity == code(SqlAffinity::Date)) return dateOfJulianDay(top, value);
  if (affinity == code(SqlAffinity::Boolean)) return value != 0 ? kTrueAtom : kFalseAtom;
  const Atom number = core->doubleToAtom(value);
  if (affinity == code(SqlAffinity::Text)) return atomToString(core, number)->asAtom();
  return number;
}

Atom textValue(PlayerToplevel* top, int32_t affinity, std::u16string_view units) {
  AvmCore* core = top->core();
  String* text = core->newStringFromUtf16(units);
  if (affinity == code(SqlAffinity::Xml)) return xmlOfText(top, top->xmlClass(), text);
  if (affinity == code(SqlAffinity::XmlList)) return xmlOfText(top, top->xmlListClass(), text);
  if (affinity == code(SqlAffinity::Numeric)) {
    const double number = atomToNumber(text->asAtom());
    return std::isnan(number) ? text->asAtom() : core->doubleToAtom(number);
  }
  if (affinity == code(SqlAffinity::Date)) {
    ScriptObject* date = top->constructWithSignature<"S">(top->dateClass(), text);
    return date ? date->asAtom() : kNullObjectAtom;
  }
  if (affinity == code(SqlAffinity::Boolean)) return text->length() != 0 ? kTrueAtom : kFalseAtom;
  return text->asAtom();
}

// The object whose AMF form the blob holds (the bind writes that form).
Atom blobValue(PlayerToplevel* top, const uint8_t* bytes, size_t count) {
  auto* array =
      static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
  ByteArrayFile& file = array->file();
  if (count) file.write(bytes, uint32_t(count));
  file.position = 0;
  return array->readObject();
}

Atom columnValue(PlayerToplevel* top, const sql::RowRecord& row, int32_t column) {
  const int32_t affinity = row.columns->affinities[size_t(column)];
  const sql::RowRecord::Cell cell = row.cell(column);
  switch (cell.storageClass) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return numberValue(top, affinity, cell.number);
    case SQLITE_TEXT:
      return textValue(top, affinity, cell.text);
    case SQLITE_BLOB:
      return blobValue(top, cell.bytes, cell.byteCount);
    default:
      return kNullObjectAtom;
  }
}

// `names` holds the columns' names interned.
void fillRowObject(SQLStatementObject& statement, ScriptObject* item, const sql::RowRecord& row,
                   ArrayObject* names) {
  auto* top = static_cast<PlayerToplevel*>(statement.toplevel());
  auto* core = PlayerAvmCore::of(statement.core());
  for (int32_t column = 0; column < row.columns->count; ++column) {
    auto* name = static_cast<String*>(atomPtr(names->getUintProperty(uint32_t(column))));
    runProtected(
        core, [&] { top->setPublicProperty(item->asAtom(), name, columnValue(top, row, column)); },
        [&](Exception* exception) {
          reportUncaughtScriptError(core, exception, statement.creationSecurityContext(), top);
        });
  }
}

// A plain Object's members are dynamic, so a row's are stored in one step a
// run of up to kRoom columns, in column order (a later column of a name
// wins), with the outcome of the member stores above; the values wait on
// this frame, where the collector sees them.
void fillPlainRowObject(SQLStatementObject& statement, ScriptObject* item, const sql::RowRecord& row,
                        ArrayObject* names, AtomHashtableRunMemo* memo) {
  constexpr int32_t kRoom = 16;
  auto* top = static_cast<PlayerToplevel*>(statement.toplevel());
  auto* core = PlayerAvmCore::of(statement.core());
  Atom pairs[2 * kRoom];
  for (int32_t first = 0; first < row.columns->count; first += kRoom) {
    const int32_t end = std::min(row.columns->count, first + kRoom);
    uint32_t held = 0;
    for (int32_t column = first; column < end; ++column) {
      runProtected(
          core,
          [&] {
            const Atom value = columnValue(top, row, column);
            pairs[2 * held] = item->normalizeKey(names->getUintProperty(uint32_t(column)));
            pairs[2 * held + 1] = value;
            ++held;
          },
          [&](Exception* exception) {
            reportUncaughtScriptError(core, exception, statement.creationSecurityContext(), top);
          });
    }
    item->setByKeys(pairs, held, first == 0 ? memo : nullptr);
  }
}

}  // namespace

uint32_t SQLStatementObject::pendingRowCount() const {
  return m_pendingData ? m_pendingData->getLength() : 0;
}

void SQLStatementObject::addRows(std::vector<sql::RowRecord>& rows) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!m_pendingData) gc::writeBarrierRC(&m_pendingData, top->arrayClass()->newArray(uint32_t(rows.size())));
  const uint32_t base = m_pendingData->getLength();
  auto* itemClass = static_cast<ClassClosure*>(m_itemClass);
  Traits* plainTraits = top->objectClass()->instanceVTable()->traits;
  for (size_t i = 0; i < rows.size(); ++i) {
    ScriptObject* item = top->constructWithSignature(itemClass);
    ArrayObject* names = item ? columnNamesOf(rows[i].columns) : nullptr;
    if (item && item->traits() == plainTraits) fillPlainRowObject(*this, item, rows[i], names, &m_memberRun);
    else if (item) fillRowObject(*this, item, rows[i], names);
    m_pendingData->setUintProperty(base + uint32_t(i), item ? item->asAtom() : kNullObjectAtom);
  }
  rows.clear();
}

void SQLStatementObject::dropPendingRows() { gc::releaseRCPointer(&m_pendingData); }

// The names are interned once for all the rows of a run (UTF-8, as the
// engine gives them), not once a cell.
ArrayObject* SQLStatementObject::columnNamesOf(const sql::SQLColumnNameList* columns) {
  if (columns == m_namedColumns && m_columnNames) return m_columnNames;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ArrayObject* names = top->arrayClass()->newArray(uint32_t(columns->count));
  gc::writeBarrierRC(&m_columnNames, names);
  for (int32_t column = 0; column < columns->count; ++column)
    names->setUintProperty(uint32_t(column), core()->internUtf8(columns->names[size_t(column)])->asAtom());
  m_namedColumns = columns;
  return names;
}

void SQLStatementObject::forgetColumnNames() {
  m_namedColumns = nullptr;
  gc::releaseRCPointer(&m_columnNames);
  m_memberRun = AtomHashtableRunMemo{};
}

}  // namespace velmora
