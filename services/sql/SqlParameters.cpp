// The parameter checks and binds of a script statement; see SqlParameters.h.
#include "services/sql/SqlParameters.h"

#include <cstdio>

namespace services::sql {

namespace {

std::string utf8OfParameterName(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    // A high and low surrogate pair is joined into one code point, and the ++i consumes the low
    // half. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as the four bytes F0
    // 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// "'a'", "'a' and 'b'", "'a', 'b' and 'c'": the quoted names of a message.
std::string quotedNameList(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += (i + 1 == names.size()) ? " and " : ", ";
    text += "'" + names[i] + "'";
  }
  return text;
}

void failWithDetail(SqlOperationOutcome& outcome, int32_t detailId, std::string message,
                    std::vector<std::string> arguments) {
  outcome.resultCode = SQLITE_ERROR;
  outcome.detailId = detailId;
  outcome.message = std::move(message);
  outcome.arguments = std::move(arguments);
}

// The count and name check; true when the list may be bound.
bool checkSqlParameters(sqlite3_stmt* statement, SqlParameterList* list, SqlOperationOutcome& outcome,
                        SqlParameterIndexes* knownIndexes) {
  const int n = sqlite3_bind_parameter_count(statement);
  const int c = list ? int(list->size()) : 0;
  // A statement without parameters passes whatever the list holds, and a named entry is then
  // caught by the name check below. A missing list counts as 0 values, so it fails here when the
  // statement does expect some.
  if (n != 0 && c != n) {
    char head[160];
    std::snprintf(head, sizeof head,
                  "Mismatch in parameter count. Found %d in SQL specified and %d value(s) set in parameters "
                  "property.\n",
                  n, c);
    std::string message = head;
    std::vector<std::string> arguments{std::to_string(n), std::to_string(c)};
    std::vector<std::string> names;
    // Engine indexes run from 1 to n. A plain "?" has no name and is skipped: for ":a" and "?"
    // with one value set, the arguments are "2", "1" and ":a".
    for (int i = 1; i <= n; ++i)
      if (const char* name = sqlite3_bind_parameter_name(statement, i)) names.push_back(name);
    if (!names.empty()) message += "Expecting values for " + quotedNameList(names);
    arguments.insert(arguments.end(), names.begin(), names.end());
    failWithDetail(outcome, 1004, std::move(message), std::move(arguments));
    return false;
  }
  if (!list) return true;
  std::vector<std::string> unknown;
  for (SqlParameter& entry : *list) {
    if (!entry.name) {
      // Turns the script's position 0 into the engine's index 1. This changes the entry in place,
      // so a list may pass through here only once.
      entry.index += 1;
      continue;
    }
    entry.index = parameterIndexOf(statement, *entry.name, knownIndexes);
    // The loop goes on after an unknown name so that the message can list all of them. Nothing has
    // been bound yet at this point.
    if (entry.index == 0) unknown.push_back(utf8OfParameterName(*entry.name));
  }
  if (unknown.empty()) return true;
  std::string message = quotedNameList(unknown) +
                        " parameter name(s) found in parameters property but not in the SQL specified.";
  failWithDetail(outcome, 1003, std::move(message), unknown);
  return false;
}

int bindOneParameter(sqlite3_stmt* statement, const SqlParameter& entry) {
  const int at = entry.index;
  // The kind selects which alternative of the variant is read. std::get throws when the two
  // disagree, so whoever fills an entry must set both together.
  switch (entry.kind) {
    case SqlParameterKind::Integer:
    case SqlParameterKind::Boolean:
      return sqlite3_bind_int(statement, at, std::get<int32_t>(entry.value));
    case SqlParameterKind::Double:
      return sqlite3_bind_double(statement, at, std::get<double>(entry.value));
    case SqlParameterKind::Text:
    case SqlParameterKind::Xml:
    case SqlParameterKind::XmlList: {
      // By its byte count, so a NUL inside the text is kept with the rest.
      const std::u16string& text = std::get<std::u16string>(entry.value);
      return sqlite3_bind_text16(statement, at, text.data(), int(text.size() * sizeof(char16_t)),
                                 SQLITE_TRANSIENT);
    }
    case SqlParameterKind::Blob: {
      const std::vector<uint8_t>& bytes = std::get<std::vector<uint8_t>>(entry.value);
      return sqlite3_bind_blob(statement, at, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case SqlParameterKind::Date: {
      const SqlDateFields& f = std::get<SqlDateFields>(entry.value);
      return bindDate(statement, at, f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond);
    }
    case SqlParameterKind::Null:
      break;
  }
  return sqlite3_bind_null(statement, at);
}

}  // namespace

int SqlParameterIndexes::find(std::u16string_view name) const {
  for (const auto& [known, index] : m_entries)
    if (known == name) return index;
  // 0 can stand for "not seen" because the engine's parameter indexes start at 1.
  return 0;
}

void SqlParameterIndexes::add(std::u16string_view name, int index) { m_entries.emplace_back(name, index); }

int parameterIndexOf(sqlite3_stmt* statement, std::u16string_view name, SqlParameterIndexes* knownIndexes) {
  if (knownIndexes)
    if (const int known = knownIndexes->find(name)) return known;
  const int index = sqlite3_bind_parameter_index(statement, utf8OfParameterName(name).c_str());
  // Only a found name is stored, and only after find has missed it, so this path adds no
  // duplicates. An unknown name is looked up in the engine again each time.
  if (index != 0 && knownIndexes) knownIndexes->add(name, index);
  return index;
}

void bindSqlParameters(DialectConnection* connection, sqlite3_stmt* statement,
                       std::optional<SqlParameterList>& parameters, bool wantDetails,
                       SqlOperationOutcome& outcome, SqlParameterIndexes* knownIndexes) {
  // Starts from a clean success, so a failure left from an earlier run cannot show through the
  // early returns.
  outcome = SqlOperationOutcome{};
  SqlParameterList* list = parameters ? &*parameters : nullptr;
  if (!checkSqlParameters(statement, list, outcome, knownIndexes)) {
    parameters.reset();
    return;
  }
  // Without a list this line is reached only when the statement has no parameters, since the count
  // check has refused the other case.
  if (!list) return;
  int rc = SQLITE_OK;
  for (const SqlParameter& entry : *list) {
    rc = bindOneParameter(statement, entry);
    // Stops at the first failed bind. The entries before it stay bound on the statement.
    if (rc != SQLITE_OK) break;
  }
  // `list` points into `parameters` and dangles from here on.
  parameters.reset();
  // Must be set before collectErrorDetails, which reads it and returns at once when it is 0.
  outcome.resultCode = rc;
  outcome.collectErrorDetails(connection, wantDetails);
}

}  // namespace services::sql
