// The player's answers to the loading classes' security questions (see
// LoadingSecurity.h).
#include "binding/loading/LoadingSecurity.h"

#include "binding/core/PlayerAvmCore.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"

namespace velmora {

namespace {

// Null for a null context, so the callers below test only the domain they get back. The exact
// domain can differ from the current one that defaultSecurityDomain reads.
player::SecurityDomain* exactDomainOf(player::SecurityContext* context) {
  return context ? context->getSecurityDomain(player::SecurityContext::kExactDomain) : nullptr;
}

}  // namespace

LoadingSecurity& LoadingSecurity::of(PlayerAvmCore* core, LoadingSecurity& own) {
  // The operations are asked anew on each call; own is the fallback when they return null, and the
  // returned reference then lives only as long as the caller's own object.
  LoadingSecurity* given = core->operations().loadingSecurity(*core);
  return given ? *given : own;
}

bool PlayerLoadingSecurity::mayScript(player::SecurityContext* caller, player::SecurityContext* target) {
  return caller && target && caller->canAccess(target, 0);
}

int32_t PlayerLoadingSecurity::checkAccess(player::SecurityContext* caller, player::SecurityContext* target) {
  // A missing side is refused before either context is touched; otherwise the context's result
  // code goes back unchanged, for the caller to compare with kAccessAllowed.
  if (!caller || !target) return player::SecurityContext::kAccessRefused;
  return caller->checkAccess(target);
}

const void* PlayerLoadingSecurity::defaultSecurityDomain(player::SecurityContext* context) {
  return context ? context->getSecurityDomain(player::SecurityContext::kCurrentDomain) : nullptr;
}

int32_t PlayerLoadingSecurity::sandboxKind(player::SecurityContext* context) {
  // A null context counts as remote, so it can never pass a test for the local trusted kind.
  return context ? context->sandboxType() : kSandboxRemote;
}

std::string PlayerLoadingSecurity::url(player::SecurityContext* context) {
  return context ? std::string(context->urlText()) : std::string();
}

int32_t PlayerLoadingSecurity::movieVersion(player::SecurityContext* context) {
  return context ? context->version() : 0;
}

bool PlayerLoadingSecurity::createdForContent(player::SecurityContext* context) {
  return context && context->isCopy();
}

bool PlayerLoadingSecurity::isDynamic(player::SecurityContext* context) {
  return context && context->isDynamic();
}

const void* PlayerLoadingSecurity::scriptSecurityDomain(player::SecurityContext* context) {
  return exactDomainOf(context);
}

// The script security domain's two slots: the environment, then its top
// level (the context table clears both when the player goes).
LoadingSecurity::ContentDomain PlayerLoadingSecurity::contentDomain(player::SecurityContext* context) {
  player::SecurityDomain* domain = exactDomainOf(context);
  if (!domain) return {};
  // The casts rely on the slot order that rememberContentDomain writes: 0 the environment, 1 the
  // top level.
  return {static_cast<DomainEnv*>(domain->scriptRef(0)), static_cast<PlayerToplevel*>(domain->scriptRef(1))};
}

// The pair is kept on the exact domain, not on the context, so every context that shares the
// domain reads back the same pair. A default ContentDomain writes null into both slots.
void PlayerLoadingSecurity::rememberContentDomain(player::SecurityContext* context,
                                                  const ContentDomain& remembered) {
  player::SecurityDomain* domain = exactDomainOf(context);
  if (!domain) return;
  domain->setScriptRef(0, remembered.env);
  domain->setScriptRef(1, remembered.toplevel);
}

}  // namespace velmora
