// The player's own small operations that other parts call: playback stop
// and its statistics line, the capabilities and the server string, pause,
// colour correction, navigation and local-storage decisions, the policy-file
// and diagnostic logs, the preloading of local movies, and what the
// requests part asks of the player (RequestsPlatform) with its own stream
// roads.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "player/url/UrlResolution.h"
#include "player/core/CorePlayer.h"
#include "player/core/OwnLoadStreams.h"
#include "player/core/PlayerLoadStreams.h"
#include "player/core/PlayerUtilities.h"
#include "player/display/DisplayList.h"
#include "player/core/SettingsManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/util/PlumoString.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityScopes.h"
#include "player/security/SecurityUrl.h"

using namespace player;

namespace {

// The prefixes of policy-file log lines by kind (the others log nothing).
int32_t policyPrefixId(int32_t kind) {
  // Kind 0 takes the plain prefix, 2 the warning and 3 the error. Another kind, such as 1, gives
  // 0, which logPolicyFileMessage turns into a null prefix and drops the line.
  switch (kind) {
    case 0:
      return 57;
    case 2:
      return 58;
    case 3:
      return 59;
    default:
      return 0;
  }
}

constexpr const char kPolicyFileLog[] = "policyfiles.txt";

// The "$version" variable's slot among the interned names.
constexpr int32_t kVersionNameSlot = 26;

// The player's own string table.
struct LocalizedText {
  int32_t id;
  const char* text;
};
constexpr LocalizedText kLocalizedTexts[] = {
    {57, "Policy file: "},
    {58, "Policy file warning: "},
    {59, "Policy file error: "},
};

}  // namespace

const char* CorePlayer::localizedString(int32_t id) {
  // An id missing from the table gives an empty string, not null; logPolicyFileMessage takes that
  // as nothing to log.
  for (const LocalizedText& entry : kLocalizedTexts) {
    if (entry.id == id) return entry.text;
  }
  return "";
}

PlaybackStatistics CorePlayer::playbackStatistics() const {
  PlaybackStatistics s;
  s.version = m_displayProperties.effectiveMovieVersion();
  s.actionScript3 = m_movies.usesActionScript3(m_state.rootMovie);
  s.width = m_movies.stageWidth(m_state.rootMovie);
  s.height = m_movies.stageHeight(m_state.rootMovie);
  s.expectedFps = m_movies.frameRate(m_state.rootMovie);
  m_frameClock.fillStatistics(s);
  s.url = m_movies.url(m_state.rootMovie);
  return s;
}

void CorePlayer::writePlaybackStatistics() {
  PlumoString line;
  formatPlaybackStatistics(playbackStatistics(), line);
  // The line is passed as the argument of "%s", so a percent sign in the movie's URL is not read
  // as a format. The test is there because "%s" must not receive null.
  m_glob->diagnosticLog(kPlayerStats, "%s", line.c_str() ? line.c_str() : "");
}

void CorePlayer::stopPlayback() {
  // A second stop finds playing false, so it writes no statistics, leaves the sounds alone and
  // just clears the counters.
  if (m_state.playing) {
    m_frameClock.stop();
    m_state.playing = false;
    // This comes before clearCounters below, so the line is formatted while the clock still holds
    // the counters of this run.
    if (m_glob->diagnosticCategoryEnabled(kPlayerStats)) writePlaybackStatistics();
    m_soundMix.stopPlayerSounds();
  }
  m_frameClock.clearCounters();
}

bool CorePlayer::mayNavigateTo(const char* url, SecurityContext* context, bool secondTable) {
  if (!url || !context) return false;
  net::UrlResolution resolved;
  // A relative URL is made absolute first, because the prefixes are matched against the full text.
  resolveUrlWithBase(resolved, url);
  return urlMatchesNavigationPrefixes(resolved.m_url.c_str(), context->sandboxType(), secondTable);
}

bool CorePlayer::allowsForeignLocalStorage() {
  // A qualifying current context settles the answer before any setting is read. Without a current
  // context the checks below still run, and the final decision receives null.
  if (SecurityContext* context = m_state.currentContext) {
    if (context->isPrivileged() || context->effectiveUrlProtocol() == net::kProtocolFile ||
        context->isApplicationOrRuntimeDomain()) {
      return true;
    }
  }
  if (m_glob->foreignStorage == 1) return true;
  // A foreignStorage of 2 skips the stored setting and goes to the final decision; 1 has already
  // answered yes. With 0, a true setting is enough to allow the storage.
  if (m_glob->foreignStorage != 2 && m_settingsManager->getBool("allowThirdPartyLSOAccess")) return true;
  return foreignStorageDecision(m_state.currentContext);
}

void CorePlayer::logDiagnosticMessage(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  // Longer text is cut to 511 characters and the terminator.
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  m_glob->diagnosticLog(kGpuStats, "%s", text);
}

void CorePlayer::logPolicyFileMessage(int32_t kind, int32_t messageId, int32_t toFile, ...) {
  // Kind 0 can reach the file but not the console. When neither output is wanted, the function
  // returns before it formats anything.
  const bool console = m_glob->policyFileLog && kind != 0;
  if (!console && !toFile) return;
  const int32_t prefixId = policyPrefixId(kind);
  const char* prefix = prefixId ? localizedString(prefixId) : nullptr;
  if (!prefix || !*prefix) return;
  const char* format = localizedString(messageId);
  if (!format || !*format) return;
  // The formats are the player's own string table, never content's text.
  char message[1024];
  va_list arguments;
  // The values after toFile must match, in number and type, the format that messageId selects.
  va_start(arguments, toFile);
  vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  const std::string line = std::string(prefix) + message + "\n";
  if (console) m_glob->logError(nullptr, "%s", line.c_str());
  if (toFile) {
    // Without a file manager the file line is dropped; the console has already had its copy.
    if (CoreFileManager* files = m_glob->fileManager()) writeLogFile(*files, kPolicyFileLog, line.c_str(), 0);
  }
}

void CorePlayer::runPreloadSwfs() {
  // The old flag is put back at the end, so a run nested in another does not end the outer one's
  // preloading state.
  const bool wasPreloading = m_preloadingSwfs;
  m_preloadingSwfs = true;
  std::vector<std::string> paths;
  // The swap empties the member list before any movie is made, so a call made during the loop, or
  // a later one, does not load the same entries again.
  paths.swap(m_preloadSwfs);
  CoreFileManager* files = m_glob->fileManager();
  ScriptPlayer* root = m_state.rootMovie;
  for (const std::string& entry : paths) {
    std::string path = entry.rfind("file://", 0) == 0 ? entry.substr(7) : entry;
    path = path.substr(0, path.find('?'));
    PlumoFileString file(path.c_str());
    // The file manager is tested first because isTrustedPath dereferences it. A result other than
    // 3 logs the entry as given and moves on to the next one.
    if (!files || path.empty() || m_glob->isTrustedPath(*files, file) != 3) {
      m_glob->logError(files, "PreloadSwf paths must be local trusted: %s\n", entry.c_str());
      continue;
    }
    size_t length = 0;
    uint8_t* bytes = readWholeFile(*files, file, length);
    if (!bytes) {
      m_glob->logError(files, "PreloadSwf paths did not exist: %s\n", entry.c_str());
      continue;
    }
    const std::string url = "file://" + path;
    m_movies.preloadMovie(*this, url.c_str(), bytes, length);
    // The buffer is released whether or not the preload succeeded, so the new movie must not keep
    // a pointer into it.
    gc::systemDelete(bytes);
    // Preloading makes a new root movie, so the player's own root is put back before the next
    // entry is handled.
    m_state.rootMovie = root;
  }
  m_state.rootMovie = root;
  m_preloadingSwfs = wasPreloading;
}

// The base network service drains the player's own queue.
void PlayerNetwork::processPendingUrlRequests(CorePlayer& player, bool discard) {
  player.requests().processPendingUrlRequests(discard);
}

URLStreamHostSeams CorePlayer::urlStreamHostSeams() {
  // The values are matched by position, so this order must follow that of URLStreamHostSeams.
  return {*this,    m_requests, m_currentWindow, m_scriptRun, m_state,
          m_movies, m_media,    m_classic,       m_profiler,  m_glob};
}

OwnLoadStreams::OwnLoadStreams(CorePlayer& player) : m_player(player) {}

// Defined here because destroying m_streams needs the complete PlayerLoadStreams type, which this
// file includes.
OwnLoadStreams::~OwnLoadStreams() = default;

PlayerLoadStreams& OwnLoadStreams::get() {
  // The streams are made on the first call, with the player as their owner; later calls return the
  // same object.
  if (!m_streams)
    m_streams = std::make_unique<PlayerLoadStreams>(m_player.urlStreamHostSeams(), m_player.platform(),
                                                    m_player.gc, &m_player);
  return *m_streams;
}

NameAtom CorePlayer::versionVariableName() const { return m_nameAtoms[kVersionNameSlot]; }

int32_t CorePlayer::classifyRequestUrl(const char* url, SecurityContext* requester, int32_t kind) {
  return classifyUrlProtocol(m_securityContexts, url, requester, this, kind, false);
}

bool CorePlayer::mayRunScriptingUrl(SecurityContext* requester) {
  return checkSandboxAccess(this, requester, false);
}

void CorePlayer::checkDataLoadSecurity(SecurityContext* receiving, const char* targetUrl, const char* url,
                                       std::unique_ptr<SecurityCallbackAttachment> waiting,
                                       std::function<void(SecurityCallbackData*, bool)> completion) {
  // The receiving context must not be null: its texts and its domain mode are read here, before
  // the check begins.
  auto* record = new SecurityCallbackData(
      this, receiving, std::move(completion), receiving->urlText(), targetUrl, receiving->effectiveUrlText(),
      url,
      receiving->usesExactDomain() ? SecurityCallbackData::kDomainExact : SecurityCallbackData::kDomainLoose,
      false, false);
  // The attachment goes on before the check starts, so the record already holds it if the
  // completion runs during that call.
  record->attach(std::move(waiting));
  checkUrlStreamSecurity(m_securityContexts, record);
}

void CorePlayer::runInContext(SecurityContext* context, const std::function<void()>& work) {
  // The scope needs a name: an unnamed temporary would end before work ran. It lasts until work
  // returns or throws.
  SecurityContextScope scope(this, context);
  work();
}
