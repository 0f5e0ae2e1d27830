// The scopes that change the player's security words: the current and the
// effective context, the report-violations byte and the local-file-notice
// byte. Each is a stack record that restores what it changed when it ends,
// on a normal exit and on unwinding (C++ exceptions included); scopes nest
// strictly. Nothing else changes these words.
//
// Display code enters scopes through its DisplayRoles, which names the
// player (FocusHost::securityPlayer); a host without a player enters
// nothing.
#pragma once

#include <cstdint>

#include "player/security/SecurityOf.h"

namespace player {

class PlayerSecurity;
class DisplayRoles;
struct ListedScriptThread;
class SecurityContext;

class SecurityContextScope {
 public:
  // Enters the context (nothing for null).
  SecurityContextScope(PlayerSecurity* player, SecurityContext* context);
  // Enters the context of a timeline's classic script object (nothing when
  // the timeline or its object has none).
  SecurityContextScope(PlayerSecurity* player, ListedScriptThread* timeline);
  // The same for a player named by its declaration alone (securityOf).
  SecurityContextScope(CorePlayer* player, SecurityContext* context)
      : SecurityContextScope(securityOf(player), context) {}
  SecurityContextScope(CorePlayer* player, ListedScriptThread* timeline)
      : SecurityContextScope(securityOf(player), timeline) {}
  SecurityContextScope(DisplayRoles* host, SecurityContext* context);
  ~SecurityContextScope() { leave(); }
  SecurityContextScope(const SecurityContextScope&) = delete;
  SecurityContextScope& operator=(const SecurityContextScope&) = delete;

  // Nothing for null, for a dynamic context while one is current, for the
  // current context itself, or for a copy whose domain is that of a current
  // context above version 6.
  void enter(SecurityContext* context);
  // Restores the saved pair; with the clear-grant mark, the access grant of
  // the current and the effective context is cleared first.
  void leave();
  bool entered() const { return m_entered; }
  // Marks the scope so that leaving it clears the access grant.
  void markClearGrant() { m_clearGrant = true; }

 private:
  PlayerSecurity* m_player;
  SecurityContext* m_savedCurrent = nullptr;
  SecurityContext* m_savedEffective = nullptr;
  bool m_entered = false;
  bool m_clearGrant = false;
};

// No current context for its lifetime (the effective one stays).
class SecurityContextClearScope {
 public:
  explicit SecurityContextClearScope(PlayerSecurity* player);
  explicit SecurityContextClearScope(CorePlayer* player) : SecurityContextClearScope(securityOf(player)) {}
  explicit SecurityContextClearScope(DisplayRoles* host);
  ~SecurityContextClearScope();
  SecurityContextClearScope(const SecurityContextClearScope&) = delete;
  SecurityContextClearScope& operator=(const SecurityContextClearScope&) = delete;

 private:
  PlayerSecurity* m_player;
  SecurityContext* m_savedCurrent = nullptr;
};

// The player's report-violations byte at a value for its lifetime.
class SecurityReportScope {
 public:
  SecurityReportScope(PlayerSecurity* player, uint8_t value);
  SecurityReportScope(CorePlayer* player, uint8_t value) : SecurityReportScope(securityOf(player), value) {}
  ~SecurityReportScope();
  SecurityReportScope(const SecurityReportScope&) = delete;
  SecurityReportScope& operator=(const SecurityReportScope&) = delete;

 private:
  uint8_t m_saved;
  PlayerSecurity* m_player;
};

// The player's local-file-notice byte at a value for its lifetime.
class LocalFileNoticeScope {
 public:
  LocalFileNoticeScope(PlayerSecurity* player, uint8_t value);
  LocalFileNoticeScope(CorePlayer* player, uint8_t value) : LocalFileNoticeScope(securityOf(player), value) {}
  ~LocalFileNoticeScope();
  LocalFileNoticeScope(const LocalFileNoticeScope&) = delete;
  LocalFileNoticeScope& operator=(const LocalFileNoticeScope&) = delete;

 private:
  uint8_t m_saved;
  PlayerSecurity* m_player;
};

// The player-UI context entered for its lifetime (the settings cache runs
// its reads and writes inside one).
class PlayerUIScope {
 public:
  explicit PlayerUIScope(PlayerSecurity* player);
  explicit PlayerUIScope(CorePlayer* player) : PlayerUIScope(securityOf(player)) {}
  PlayerUIScope(const PlayerUIScope&) = delete;
  PlayerUIScope& operator=(const PlayerUIScope&) = delete;

 private:
  SecurityContextScope m_scope;
};

}  // namespace player
