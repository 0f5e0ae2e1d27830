// The classic LocalConnection natives (id 2200: 0 connect, 1 send, 2 close,
// 3 domain, 4 and 5 the isPerUser getter and setter, 6 the constructor)
// and what they need of the player, given through
// ClassicNativeHost::localConnections.
//
// Invariant: an object made by the constructor is of kind
// kLocalConnectionObjectKind with its LocalConnectionHolder as native
// data; its release callback tells every connection and queued message
// that named it, so none reaches a dead object.
#pragma once

#include <optional>
#include <string>

#include "classic/sharedobjects/AmfValueHost.h"
#include "net/media/local/LocalConnectionManager.h"

namespace player {
class SecurityContext;
}

namespace classic {

inline constexpr uint8_t kLocalConnectionObjectKind = 42;

class ClassicLocalConnections {
 public:
  virtual ~ClassicLocalConnections() = default;
  // The player's global or per-user manager, made when create is set;
  // null: none.
  virtual net::LocalConnectionManager* manager(bool perUser, bool create) = 0;
  // The player's networking permission is "none".
  virtual bool networkingNone() = 0;
  // The player's warning 102: the per-user switch is locked.
  virtual void warnPerUserLocked() = 0;
  // The AMF0 host of the messages' values.
  virtual AmfValueHost& amfHost() = 0;
  // The native file path of the context's effective URL (the player's file
  // manager); empty when it has none.
  virtual std::string filePath(player::SecurityContext* context) = 0;
};

// The domain text of a context for local connections: "localhost" for a
// file URL, else the URL's host, without its first label when it has three
// or more and not exact; none when it cannot be told.
std::optional<std::string> localConnectionDomain(player::SecurityContext* context, bool exact);

}  // namespace classic
