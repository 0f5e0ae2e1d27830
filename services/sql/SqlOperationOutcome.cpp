// The outcome record of the SQL front end's operations; see
// SqlOperationOutcome.h.
#include "services/sql/SqlOperationOutcome.h"

#include "services/sql/DialectConnection.h"
#include "services/sql/SqlErrorIds.h"

namespace services::sql {

void SqlOperationOutcome::failWith(int32_t code, int32_t frontEndDetailId) {
  resultCode = code;
  detailId = frontEndDetailId;
  // Cleared along with the message below, so texts of an earlier failure cannot stay beside the
  // new detail id.
  arguments.reset();
  // An id of -1 skips the lookup, which leaves the outcome without a message.
  const char* text = frontEndDetailId > 0 ? sqlErrorIdText(frontEndDetailId) : nullptr;
  if (text) message = text;
  else message.reset();
}

void SqlOperationOutcome::collectErrorDetails(DialectConnection* connection, bool wantDetails) {
  if (resultCode == 0 || !connection) return;
  detailId = connection->getErrorDetailId();
  // Without `wantDetails` the id is still recorded, and only the message and arguments are left
  // alone.
  if (detailId == -1 || !wantDetails) return;
  std::string text = getErrorMessageCopy(connection);
  if (text.empty()) return;
  message = std::move(text);
  arguments = connection->getErrorDetailArguments();
}

}  // namespace services::sql
