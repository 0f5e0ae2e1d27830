// The scopes over the player's security words.
#include "player/security/SecurityScopes.h"

#include "player/security/PlayerSecurity.h"
#include "player/security/SecurityContextTable.h"
#include "player/display/DisplayRoles.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"

namespace player {

// Swaps the player's security words for the lifetime of a stack object and puts the old values
// back afterwards. The context scopes funnel into enter, which either saves the current and
// effective pair and replaces it or leaves the player untouched; leave undoes just what enter did.
// The remaining scopes save one word in their constructor and write it back in their destructor.
// The saved values live in the scopes themselves, so nested scopes must end in reverse order.
SecurityContextScope::SecurityContextScope(PlayerSecurity* player, SecurityContext* context)
    : m_player(player) {
  enter(context);
}

SecurityContextScope::SecurityContextScope(PlayerSecurity* player, ListedScriptThread* timeline)
    : m_player(player) {
  if (player && timeline) enter(player->movies().scriptObjectContext(timeline));
}

SecurityContextScope::SecurityContextScope(DisplayRoles* host, SecurityContext* context)
    : m_player(host ? host->focusRole().securityPlayer() : nullptr) {
  enter(context);
}

void SecurityContextScope::enter(SecurityContext* context) {
  // One scope holds one saved pair, so a second enter before leave is ignored; otherwise the first
  // pair would be lost.
  if (!m_player || !context || m_entered) return;
  m_player->securityContexts().checkThread();
  SecurityContext* current = m_player->currentContext();
  if ((context->isDynamic() && current) || context == current) return;
  SecurityContext* effective = context;
  if (context->isCopy() && !m_player->copiesCountAsOrdinary() && current &&
      current->getSecurityDomain(SecurityContext::kCurrentDomain) ==
          context->getSecurityDomain(SecurityContext::kCurrentDomain)) {
    // For a copy in the domain of the current context, version 7 and up keeps the current context.
    // At version 6 or below the copy becomes current, while the old current context becomes the
    // effective one.
    if (current->version() > 6) return;
    effective = current;
  }
  m_savedCurrent = current;
  m_savedEffective = m_player->effectiveContext();
  m_player->setCurrentContext(context);
  m_player->setCurrentContext2(effective);
  m_entered = true;
}

void SecurityContextScope::leave() {
  if (!m_entered) return;
  // This runs before the restore because the grants to clear are those of the contexts in force
  // now, not of the saved pair.
  if (m_clearGrant) {
    if (SecurityContext* current = m_player->currentContext()) current->setAccessGranted(false);
    if (SecurityContext* effective = m_player->effectiveContext()) effective->setAccessGranted(false);
    m_clearGrant = false;
  }
  m_player->setCurrentContext(m_savedCurrent);
  m_player->setCurrentContext2(m_savedEffective);
  m_savedCurrent = m_savedEffective = nullptr;
  // Resetting the mark makes the destructor's leave do nothing after an explicit one.
  m_entered = false;
}

SecurityContextClearScope::SecurityContextClearScope(PlayerSecurity* player) : m_player(player) {
  if (!m_player) return;
  m_savedCurrent = m_player->currentContext();
  // With no current context, a SecurityContextScope opened inside can enter a dynamic context,
  // which enter otherwise ignores.
  m_player->setCurrentContext(nullptr);
}

SecurityContextClearScope::SecurityContextClearScope(DisplayRoles* host)
    : SecurityContextClearScope(host ? host->focusRole().securityPlayer() : nullptr) {}

SecurityContextClearScope::~SecurityContextClearScope() {
  if (m_player) m_player->setCurrentContext(m_savedCurrent);
}

// The player must not be null here, since the initializer already reads the old byte from it.
SecurityReportScope::SecurityReportScope(PlayerSecurity* player, uint8_t value)
    : m_saved(player->reportViolations()), m_player(player) {
  m_player->setReportViolations(value);
}

SecurityReportScope::~SecurityReportScope() { m_player->setReportViolations(m_saved); }

LocalFileNoticeScope::LocalFileNoticeScope(PlayerSecurity* player, uint8_t value)
    : m_saved(player->localFileNoticeAllowed()), m_player(player) {
  m_player->setLocalFileNoticeAllowed(value);
}

LocalFileNoticeScope::~LocalFileNoticeScope() { m_player->setLocalFileNoticeAllowed(m_saved); }

PlayerUIScope::PlayerUIScope(PlayerSecurity* player)
    : m_scope(player, player ? player->securityContexts().getPlayerUIContext() : nullptr) {}

}  // namespace player
