// The SQL text test (see the header).
#include "services/sql/SQLText.h"

#include <sqlite3.h>

#include <string>

namespace services::sql {

bool isCompleteSQLText(std::u16string_view text) {
  // A terminated copy: the view need not end with a NUL, and the engine
  // stops at the first one either way.
  const std::u16string terminated(text.substr(0, text.find(u'\0')));
  return sqlite3_complete16(terminated.c_str()) > 0;
}

}  // namespace services::sql
