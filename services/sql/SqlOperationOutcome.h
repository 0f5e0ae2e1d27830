// The outcome of one database operation of the SQL front end: the engine's
// result code and the error detail that goes with a failure (the detail id,
// its message and the texts that fill its %1, %2 and further marks), as the
// front end hands them to the script's SQLError.
//
// Invariant: a success (result code 0) carries no detail: detail id -1, no
// message, no arguments. The front end's own details (1001 to 1011) carry
// the list's text for their id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace services::sql {

class DialectConnection;

struct SqlOperationOutcome {
  int32_t resultCode = 0;
  int32_t detailId = -1;
  std::optional<std::string> message;
  std::optional<std::vector<std::string>> arguments;

  bool failed() const { return resultCode != 0; }
  // A failure found by the front end itself: the code and one of its own
  // detail ids with the list's text (-1: no detail).
  void failWith(int32_t code, int32_t frontEndDetailId);
  // After a failed engine call on `connection`: the connection's detail id,
  // and with `wantDetails` its message and arguments. Nothing on success.
  void collectErrorDetails(DialectConnection* connection, bool wantDetails);
};

}  // namespace services::sql
