// UrlStreamSecurity: who asked for a URL stream and under which kind of
// security rule; the stream consults it on every redirect. It is a root of
// the player's collector over its own memory, so the requester it holds stays
// alive while a stream refers to the record.
//
// Kinds: 1, a redirect needs a new security decision; 2 (movie loads and root
// content), the loaded movie's root takes the requester's context, a redirect
// to a script-like scheme fails and hosts are compared before a new decision;
// 3 (classic data loads), hosts are compared before a new decision; 4, a
// redirect to a script-like scheme fails and needs a new decision; any other
// kind lets redirects go on without a new decision.
#pragma once

#include <cstdint>

#include "gc/roots/GCRoot.h"

namespace player {
class SecurityContext;
}

namespace net {

class UrlStreamSecurity : public gc::GCRoot {
 public:
  // `gc` is the requesting player's collector.
  UrlStreamSecurity(gc::GC* gc, player::SecurityContext* requester, int32_t kind)
      : GCRoot(gc), m_requester(requester), m_kind(kind) {}

  player::SecurityContext* requester() const { return m_requester; }
  int32_t kind() const { return m_kind; }

 private:
  player::SecurityContext* m_requester;
  int32_t m_kind;
};

}  // namespace net
