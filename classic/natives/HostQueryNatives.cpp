// The host and cache query natives: whether the calling timeline's window
// has a view with the platform's client (id 1999), whether no page hosts
// the player (2198) and the shared-library cache's size limit and total
// (2401), all through ClassicWindowHost.
//
// Invariant: 2198 and 2401 act only for code whose current security
// context is privileged; everyone else gets undefined and causes nothing.
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicWindowHost.h"
#include "player/core/CrossDomainCache.h"
#include "player/security/SecurityContext.h"

namespace classic {

namespace {

// The window host of a privileged caller; null for everyone else.
ClassicWindowHost* privilegedWindowHost(ClassicNativeCall* call) {
  player::SecurityContext* context = call->player->services().currentSecurityContext();
  if (!context || !context->isPrivileged()) return nullptr;
  return call->player->host().windowHost();
}

}  // namespace

void windowViewNative(ClassicNativeCall* call) {
  if (call->methodIndex != 0 || !call->timeline) return;
  ClassicWindowHost* host = call->player->host().windowHost();
  if (host && host->windowHasViewClient(call->timeline)) ScriptAtom::setBoolean(call->result, 0);
}

void hostPageAbsentNative(ClassicNativeCall* call) {
  if (call->methodIndex != 101) return;
  ClassicWindowHost* host = privilegedWindowHost(call);
  if (!host) return;
  ScriptAtom::setBoolean(call->result, host->hostPageUrl() ? 0 : 1);
}

void crossDomainCacheNative(ClassicNativeCall* call) {
  if (call->methodIndex != 206 && call->methodIndex != 207) return;
  ClassicWindowHost* host = privilegedWindowHost(call);
  player::CrossDomainCache* cache = host ? host->crossDomainCache() : nullptr;
  if (!cache) return;
  if (call->methodIndex == 206) {
    cache->trim();
    return;
  }
  // The total is an unsigned byte count.
  ScriptAtom::setNumber(call->result, double(uint32_t(cache->totalSize())), call->player->services());
}

}  // namespace classic
