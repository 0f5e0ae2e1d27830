// WaitingUrlRequest: a URL request that waits for its security decision,
// riding on the decision's record (SecurityCallbackData's attachment).
//
// Invariant: the request is the attachment's until a callback takes it
// out; one left when the record goes is deleted with it.
#pragma once

#include <memory>
#include <utility>

#include "player/core/UrlRequests.h"
#include "player/security/SecurityCallbackData.h"

namespace player {

struct WaitingUrlRequest final : SecurityCallbackAttachment {
  explicit WaitingUrlRequest(std::unique_ptr<URLRequest> waiting) : request(std::move(waiting)) {}
  std::unique_ptr<URLRequest> request;
};

}  // namespace player
