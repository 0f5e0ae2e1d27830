// SecurityContextTable: the player's table of security contexts and
// domains. It finds or makes the context of every piece of loaded content
// and the domain of every origin, so that movies of one origin share one
// domain record; it also makes the player-UI, dynamic, import and copy
// contexts, and decides the sandbox kind of a URL.
//
// Invariants: the two lists hold plain elements that do not keep their
// objects alive; an object collected first unlinks its own element, and the
// table's destructor detaches every survivor (its table pointer and element
// cleared). Main thread only (checked): the table has no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "player/url/UrlResolution.h"

namespace platform {
class CompiledPattern;
}

namespace gc {
class GC;
class RCObject;
}  // namespace gc

namespace player {

class SObject;
class PlayerMovies;
class PlayerSecurity;
class ScriptPlayer;
class SecurityCallbackData;
class SecurityContext;
class SecurityDomain;
class ZVGlobals;

// What the security layer asks of its neighbours: the trust answers of the
// file manager and the settings manager (3 means trusted), the
// local-playback value, the player's local-content restriction, and the
// identity strings of the application object and of the virtual-machine
// core that the callouts name folders and connections with. The base
// trusts nothing and knows no names.
class SecurityHost {
 public:
  virtual ~SecurityHost() = default;
  virtual int32_t fileTrust(const net::UrlResolution& /*url*/) { return 0; }
  virtual int32_t settingsTrust(const net::UrlResolution& /*url*/) { return 0; }
  virtual int32_t localPlaybackValue() { return 0; }
  // Either of the player's two local-content restriction bytes is set.
  virtual bool localContentRestricted() { return false; }
  // The application object's name strings (index 0, 1, 2) and the two
  // application identity strings of the virtual-machine core (0, 1).
  virtual std::optional<std::string> applicationName(int /*index*/) { return std::nullopt; }
  virtual std::optional<std::string> runtimeIdentity(int /*index*/) { return std::nullopt; }
  // The script core's two URL hooks (the application runtime's own URLs):
  // a URL text resolved against a base (empty: none) before the player
  // resolves it, and a navigation URL rewritten before the host opens it.
  // None leaves the URL to the player.
  virtual std::optional<std::string> resolveUrlFirst(const char* /*url*/, const char* /*base*/) {
    return std::nullopt;
  }
  virtual std::optional<std::string> rewriteNavigationUrl(const char* /*url*/) { return std::nullopt; }

  // The debugger: whether one is attached, its security message (kind,
  // two URLs) and the notice of a refused load with its reason.
  virtual bool debuggerAttached() { return false; }
  virtual void securityMessage(int32_t /*kind*/, const char* /*first*/, const char* /*second*/) {}
  virtual void notifyDebuggerOfLoad(const char* /*url*/, const char* /*requesterUrl*/, int32_t /*reason*/) {}
  // The player handles a user event, or runs a request made during one.
  virtual bool userActionInProgress() { return false; }
  // The page or application hosting the player: 0 with its URL, 1 no
  // page, any other status unknown. Which picks one of the two questions.
  virtual int32_t hostPageUrl(int32_t /*which*/, std::string* /*url*/) { return 1; }
  // The platform's local-file notice; the user's answer (2: open the
  // settings). False from canShow: the player has no notice to show.
  virtual bool canShowLocalFileNotice() { return false; }
  virtual int32_t showLocalFileNotice(const char* /*accessorPath*/, const char* /*target*/, bool /*local*/) {
    return 0;
  }
  // The file manager's native path for a URL; false when it has none.
  virtual bool urlToNativePath(const char* /*url*/, std::string* /*path*/) { return false; }
  // Navigation of the player's own pages (the settings page) goes to the
  // host's navigation recorder.
  virtual void navigate(const char* /*url*/, const char* /*window*/) {}
  // The policy-file manager: takes a URL-stream record that needs policy
  // files and completes it (now or later on the main thread). A
  // synchronous record is completed now or left alone, never kept: the
  // synchronous check then abandons it. The base hands both to the
  // record's (or the context's) player's PolicyFileManager.
  virtual void checkPolicyFiles(SecurityCallbackData* record);
  virtual void loadPolicyFile(const char* url, SecurityContext* context);
  // The settings manager puts the cross-domain question to the user; the
  // answer comes back through SecurityDomain::answerUserPermission.
  virtual void askCrossDomainPermission(SecurityContext* /*requester*/, const char* /*requesterDomain*/,
                                        const char* /*targetDomain*/) {}
};

struct SecurityDomainListElt {
  SecurityDomain* domain;
  SecurityDomainListElt* prev;
  SecurityDomainListElt* next;
};
struct SecurityContextListElt {
  SecurityContext* context;
  SecurityContextListElt* prev;
  SecurityContextListElt* next;
};

// Sandbox requests of the lookups.
enum SandboxRequest : int32_t {
  kLookUpOnly = 0,           // never make a context
  kLocalWithoutNetwork = 1,  // local content that does not use the network
  kLocalWithNetwork = 2,     // local content that uses the network
};

class SecurityContextTable {
 public:
  // The arguments of getContext and findOrCreateContext.
  struct ContextRequest {
    int32_t version = 0;
    bool isAS3 = false;
    bool restricted = false;
    int32_t sandboxRequest = kLocalWithoutNetwork;
    ScriptPlayer* movie = nullptr;
    bool ownerRestricted = false;
    const void* owner = nullptr;
    bool skipSearch = false;
  };

  // The movies service answers what the table asks of a context's movie
  // (its handle, timeline object and security-domain request); without one,
  // contexts hold no movie.
  SecurityContextTable(ZVGlobals* globals, gc::GC* collector, PlayerSecurity* player = nullptr,
                       PlayerMovies* movies = nullptr);
  ~SecurityContextTable();
  SecurityContextTable(const SecurityContextTable&) = delete;
  SecurityContextTable& operator=(const SecurityContextTable&) = delete;

  // The host the table asks (null: the base host that trusts nothing).
  void setHost(SecurityHost* host) { m_host = host ? host : &m_nullHost; }
  SecurityHost& host() const { return *m_host; }
  ZVGlobals* globals() const { return m_globClass; }
  PlayerSecurity* player() const { return m_player; }
  PlayerMovies* movies() const { return m_movies; }

  bool isPlayerUIUrl(const char* url) const;
  SecurityContext* getPlayerUIContext();
  // The player-UI context when it was made, else null.
  SecurityContext* existingPlayerUIContext() const { return m_playerUIContext; }
  // The player-UI context for player-UI URLs, else findOrCreateContext.
  SecurityContext* getContext(const char* url, const ContextRequest& request);
  // An existing context for the URL, else a new dynamic one (version 5
  // when 0 is given).
  SecurityContext* getContextForUrl(const char* url, int32_t version);
  SecurityContext* getLegacyContext(const char* url);
  SecurityContext* getHostPageContext(const char* url);
  // The exact "remote" domain of an http, https or ftp origin; null for
  // any other URL.
  SecurityDomain* remoteDomainForUrl(const char* url);

  SecurityContext* findOrCreateContext(const char* url, const ContextRequest& request);
  SecurityDomain* findOrCreateDomain(const net::UrlResolution& url, int32_t kind, bool exact,
                                     ScriptPlayer* loadingMovie = nullptr, bool ownerRestricted = false,
                                     const void* owner = nullptr);
  // A child that delegates to its parent under "/[[DYNAMIC]]/" and the
  // table's counter.
  SecurityContext* makeDynamicContext(SecurityContext* parent, bool dynamic, bool isAS3, ScriptPlayer* movie);
  // The context of a library imported by the importer's content; null when
  // either URL is not of the form scheme://host/.
  SecurityContext* makeImportContext(SecurityContext* importer, const char* libraryUrl, bool dynamic,
                                     ScriptPlayer* movie);
  SecurityContext* copyContext(SecurityContext* source);

  int32_t sandboxTypeForUrl(const net::UrlResolution& url, int32_t version, int32_t request);
  bool isTrustedLocalPath(const net::UrlResolution& url);
  int32_t localPlaybackSetting();

  // A display object goes away: contexts associated with it move to their
  // movie's root display object (or to none).
  void forgetDisplayObject(SObject* object);
  // A loaded movie's main timeline lost its root object: no lookup finds
  // the movie's contexts again (a load of the same URL gets a fresh one).
  // They stay listed, so the objects that still hold them keep using them
  // and the table's teardown still detaches them.
  void remove(ScriptPlayer* movie);
  // The domain's owner, else that of the first ordinary (not a copy, not
  // ActionScript 3) context whose current domain it is.
  const void* domainOwner(const SecurityDomain* domain) const;
  // Every domain's classic global in list order, in a new collected
  // array of *count entries (null and 0 when none).
  gc::RCObject** collectClassicGlobals(int32_t* count) const;
  // Drops the classic global of every domain that is not privileged.
  void clearClassicGlobals();
  // Player teardown: the script engine's references of every domain, then
  // every context and domain detached (their movie handles released, their
  // table pointer and list element cleared), the player-UI context
  // forgotten and the import pattern freed. The destructor detaches too.
  void clearScriptRefs();
  void detachAll();

  // The local-file notice state: 0 none shown, 1 showing, 2 done.
  int32_t localFileFailState() const { return m_localFileFailState; }
  void setLocalFileFailState(int32_t state) { m_localFileFailState = state; }
  int32_t nextDynamicId() const { return m_nextDynamicId; }

  // Violation kinds of reportViolation.
  static constexpr int32_t kViolationCrossDomain = 7, kViolationNoDomain = 8, kViolationPrivileged = 9;
  // A sound load reading a local file its requester may not read.
  static constexpr int32_t kViolationLocalFile = 51;
  // To the debugger, when reporting is on and one is attached.
  void reportViolation(int32_t kind, const char* first, const char* second);
  // The local-file notice: at most one per player.
  void noteLocalFileViolation(const SecurityContext* accessor, const SecurityContext* target);
  void reportLocalFileViolation(const char* accessorUrl, const char* target, bool targetIsLocal,
                                int32_t accessorVersion, int32_t targetVersion);
  void openLocalSecuritySettings(const char* path);

  // The lists, for walks and tests.
  SecurityContextListElt* firstContext() const { return m_pFirstContext; }
  SecurityDomainListElt* firstDomain() const { return m_pFirstDomain; }

  // Main-thread check of every operation.
  void checkThread() const;

 private:
  friend class SecurityContext;
  friend class SecurityDomain;

  void appendContext(SecurityContext* context);
  void appendDomain(SecurityDomain* domain);
  void unlinkContext(SecurityContextListElt* elt);
  void unlinkDomain(SecurityDomainListElt* elt);
  SecurityContext* newContext(const net::UrlResolution& url, int32_t version, bool isAS3,
                              SecurityDomain* exact, SecurityDomain* loose, ScriptPlayer* movie);
  void attachMovie(SecurityContext* context, ScriptPlayer* movie);
  void releaseMovie(SecurityContext* context);
  SecurityContext* findContext(const char* url, const ContextRequest& request, bool mayCreate, bool* refused);
  bool importPatternEnd(const char* url, int32_t* end);

  ZVGlobals* m_globClass;
  PlayerSecurity* m_player;
  PlayerMovies* m_movies;
  gc::GC* m_gc;
  SecurityContext* m_playerUIContext = nullptr;
  SecurityDomainListElt* m_pFirstDomain = nullptr;
  SecurityDomainListElt* m_pLastDomain = nullptr;
  SecurityContextListElt* m_pFirstContext = nullptr;
  SecurityContextListElt* m_pLastContext = nullptr;
  int32_t m_localFileFailState = 0;
  int32_t m_nextDynamicId = 1;
  platform::CompiledPattern* m_pImportRegex = nullptr;
  SecurityHost m_nullHost;
  SecurityHost* m_host = &m_nullHost;
  std::thread::id m_thread;
};

}  // namespace player
