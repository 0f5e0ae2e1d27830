// The player's answers to the loading classes' security questions (see
// LoadingSecurity.h).
#include "binding/loading/LoadingSecurity.h"

#include "binding/core/PlayerAvmCore.h"
#include "player/security/SecurityContext.h"

namespace velmora {

LoadingSecurity& LoadingSecurity::of(PlayerAvmCore* core, LoadingSecurity& own) {
  LoadingSecurity* given = core->operations().loadingSecurity(*core);
  return given ? *given : own;
}

bool PlayerLoadingSecurity::mayScript(player::SecurityContext* caller, player::SecurityContext* target) {
  return caller && target && caller->canAccess(target, 0);
}

int32_t PlayerLoadingSecurity::checkAccess(player::SecurityContext* caller, player::SecurityContext* target) {
  if (!caller || !target) return player::SecurityContext::kAccessRefused;
  return caller->checkAccess(target);
}

const void* PlayerLoadingSecurity::defaultSecurityDomain(player::SecurityContext* context) {
  return context ? context->getSecurityDomain(player::SecurityContext::kCurrentDomain) : nullptr;
}

int32_t PlayerLoadingSecurity::sandboxKind(player::SecurityContext* context) {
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

}  // namespace velmora
