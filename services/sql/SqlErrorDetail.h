// The error details of a failure: the detail id and the texts its message
// names (a table, a column, a token), derived from what the engine reports
// after a failed prepare or step: the extended result code and the message,
// matched against the installed engine's message patterns.
//
// Invariant: a message no pattern matches has id -1 and no arguments, so an
// unknown failure never carries a detail it does not have.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace services::sql {

struct SqlErrorDetail {
  int32_t id = -1;
  std::optional<std::vector<std::string>> arguments;  // nothing when the detail has no arguments
};

// One pattern of the installed engine's messages: `pattern` is the message
// with "%s" for each captured text; `pinned` is the text of the engine's
// own format string that the pattern is written from (null: the message is
// the system's own), which the tests find in the installed library.
struct SqlErrorPattern {
  int32_t id;
  int32_t extendedCode;  // 0: any code
  const char* pattern;
  const char* pinned;
  const char* arguments;  // the captures kept, by index ("02"); null: all; "c": the columns of a key
};

std::span<const SqlErrorPattern> sqlErrorPatterns();

SqlErrorDetail deriveSqlErrorDetail(int32_t extendedCode, std::string_view message);

}  // namespace services::sql
