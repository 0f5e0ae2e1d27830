// PlayerSecurity: the player as the security layer sees it. It keeps the
// player's security words (the report-violations, local-file-notice and
// copy bytes) and the embedding's script-access and networking settings
// (EmbeddingSettings.h), and reaches what the layer reads of the player:
// the current and effective contexts (in the PlayerState every part
// reads), the table of contexts, the policy files, the settings manager,
// the collector, the root movie's context and the resolution of URLs for
// a requester.
//
// CorePlayer is one, so the scopes, the callback records and the URL
// checks name the player through this class and need nothing else of it.
// Invariant: the state, the table and the policy files it was made with
// outlive it (they are the player's own members); only the scopes of this
// folder change the current and effective contexts.
#pragma once

#include <cstdint>
#include <string>

#include "player/core/EmbeddingSettings.h"
#include "player/core/PlayerState.h"
#include "player/security/SecurityOf.h"

class CorePlayer;

namespace gc {
class GC;
}

namespace net {
class UrlResolution;
}

namespace player {

class PlayerMovies;

struct PolicyFileManager;
class SecurityContextTable;
class SettingsManager;
class ZVGlobals;

class PlayerSecurity {
 public:
  PlayerSecurity(const PlayerSecurity&) = delete;
  PlayerSecurity& operator=(const PlayerSecurity&) = delete;

  SecurityContext* currentContext() const { return m_state.currentContext; }
  SecurityContext* effectiveContext() const { return m_state.effectiveContext; }
  void setCurrentContext(SecurityContext* context) { m_state.currentContext = context; }
  void setCurrentContext2(SecurityContext* context) { m_state.effectiveContext = context; }

  // The table of contexts and domains, the report-violations and
  // local-file-notice bytes, and the byte that lets copy contexts count as
  // ordinary ones when a scope enters them.
  SecurityContextTable& securityContexts() { return m_table; }
  uint8_t reportViolations() const { return m_reportViolations; }
  void setReportViolations(uint8_t value) { m_reportViolations = value; }
  uint8_t localFileNoticeAllowed() const { return m_localFileNotice; }
  void setLocalFileNoticeAllowed(uint8_t value) { m_localFileNotice = value; }
  bool copiesCountAsOrdinary() const { return m_copiesCountAsOrdinary != 0; }
  void setCopiesCountAsOrdinary(bool value) { m_copiesCountAsOrdinary = value ? 1 : 0; }

  // The embedding's settings: script access 0 unset, 1 always, 2 never,
  // 3 sameDomain; networking 0 all, 1 internal, 2 none.
  EmbeddingSettings& embedding() { return m_embedding; }
  const EmbeddingSettings& embedding() const { return m_embedding; }

  // The classic-movie loading switch that Security.disableAVM1Loading sets;
  // the platform globals' override word, when not 0, decides instead.
  bool disableAVM1Loading() const { return m_disableAVM1Loading; }
  void setDisableAVM1Loading(bool value) { m_disableAVM1Loading = value; }

  PolicyFileManager& policyFileManager() { return m_policyFiles; }
  SettingsManager& settingsManager() { return *m_settingsManager; }
  gc::GC* collector() const { return m_collector; }
  bool shuttingDown() const { return m_state.shuttingDown; }
  SecurityContext* rootSecurityContext() const;
  // The player's movies service (the table's).
  PlayerMovies& movies() const;

  // The text resolved for a requester: against its effective URL, or
  // (without one, or resolving against the root movie) the root movie's.
  void resolveUrl(net::UrlResolution& out, const char* text, SecurityContext* requester, bool againstBase);
  // The text resolved against the root movie's URL (alone without one).
  void resolveUrlWithBase(net::UrlResolution& out, const char* text);
  // The level movie whose URL equals the resolved text ignoring case.
  ScriptPlayer* findLoadedMovie(const char* url, SecurityContext* requester);
  // The hosting page's URL: status 0 with the text and its host context,
  // 1 no page, others unknown (no context).
  int32_t getHostPageUrl(std::string* url, SecurityContext** hostContext, int32_t which);

 protected:
  // The table answers for the movies (its movies service).
  PlayerSecurity(PlayerState& state, SecurityContextTable& table, PolicyFileManager& policyFiles,
                 ZVGlobals* globals, gc::GC* collector)
      : m_state(state),
        m_table(table),
        m_policyFiles(policyFiles),
        m_securityGlobals(globals),
        m_collector(collector) {}
  ~PlayerSecurity() = default;

  // Made and deleted by the player's services.
  SettingsManager* m_settingsManager = nullptr;

 private:
  PlayerState& m_state;
  SecurityContextTable& m_table;
  PolicyFileManager& m_policyFiles;
  ZVGlobals* m_securityGlobals;
  gc::GC* m_collector;
  uint8_t m_reportViolations = 1;
  uint8_t m_localFileNotice = 1;
  uint8_t m_copiesCountAsOrdinary = 0;
  bool m_disableAVM1Loading = false;
  EmbeddingSettings m_embedding;
};

}  // namespace player
