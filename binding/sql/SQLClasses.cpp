// The SQL classes' native objects (see SQLClasses.h).
#include "binding/sql/SQLClasses.h"

#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "services/sql/SQLText.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"

namespace velmora {

AotBool SQLStatementObject::isSQLComplete(String* sql) const {
  if (!sql) return 0;
  const auto length = size_t(sql->length());
  std::u16string text;
  // The iterator pair widens each 8-bit character to one UTF-16 unit, so both storage forms reach
  // the check as one type; the explicit length keeps embedded zero characters.
  if (sql->is8Bit()) text.assign(sql->chars8(), sql->chars8() + length);
  else text.assign(sql->chars16(), length);
  return services::sql::isCompleteSQLText(text) ? 1 : 0;
}

ScriptObject* SQLConnectionClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // The first ivtable is for createSized itself; the second and the prototype go to the
  // constructor inherited from EventDispatcherObject.
  return ScriptObject::createSized<SQLConnectionObject>(ivtable, ivtable, prototype);
}

ScriptObject* SQLStatementClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // The extra constructor argument, the class Object, keeps the item class non-null from
  // construction on.
  return ScriptObject::createSized<SQLStatementObject>(ivtable, ivtable, prototype,
                                                       toplevel()->objectClass());
}

}  // namespace velmora
