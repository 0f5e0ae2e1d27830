// SecurityDecisionCallout: the policy object of a local, runtime or
// application SecurityDomain. It answers the questions on which the
// sandboxes differ; the general rules ask it first and fall back to their
// own logic when it leaves a question undecided. A "remote" domain has
// none. Which class a domain gets is fixed by its kind, and a callout is
// never replaced.
//
// Answers: urlRequestDecision, urlStreamDecision, scriptRefererDecision and
// contentReadDecision 1 allowed without further checks, 0 apply the general
// rule; accessFromDecision and accessTargetDecision 0 undecided, 1 allowed,
// any other value refused; urlMatchDecision 0 no match, 1 match, 2
// undecided; canLoadDecision and canBeLoadedDecision 0 no objection or an
// error id; the four name operations a name or none (use the general one);
// getSettingDecision true when it supplied the value; setSettingDecision
// true when the write is to be dropped. Callouts keep no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gc/collector/GCObject.h"
#include "player/url/UrlResolution.h"

namespace player {

class SObject;
class SecurityContext;
class SecurityDomain;
class SecurityHost;
class SecurityContextTable;
struct SettingValue;

// "Security sandbox violation: %1 cannot load %2. Local-with-filesystem and
// local-with-networking SWF files cannot load each other."
inline constexpr int32_t kLocalSandboxLoadError = 2140;

class SecurityDecisionCallout : public gc::GCFinalizedPlainObject {
 public:
  ~SecurityDecisionCallout() override = default;

  virtual int32_t urlRequestDecision(const net::UrlResolution& url, SecurityContext* context,
                                     int32_t requestKind) = 0;
  virtual int32_t urlStreamDecision(SecurityContext* requester) = 0;
  virtual int32_t canLoadDecision(SecurityContext* loading, SecurityContext* loaded) = 0;
  virtual int32_t canBeLoadedDecision(SecurityContext* loading, SecurityContext* loaded) = 0;
  virtual int32_t scriptRefererDecision() = 0;
  virtual int32_t accessFromDecision(SecurityDomain* accessor, SecurityDomain* target) = 0;
  virtual int32_t accessTargetDecision(SecurityDomain* accessor, SecurityDomain* target) = 0;
  virtual int32_t reservedDecision8() = 0;
  virtual int32_t contentReadDecision(SecurityContext* context, SObject* object) = 0;
  virtual int32_t urlMatchDecision(const SecurityDomain* domain, const char* url, bool exact) = 0;
  virtual std::optional<std::string> connectionDomainName(SecurityContext* context) = 0;
  virtual std::optional<std::string> storageFolderName(SecurityContext* context, const char* name) = 0;
  virtual std::optional<std::string> storageRootName(SecurityContext* context, const char* name) = 0;
  virtual std::optional<std::string> storageExtraName(SecurityContext* context) = 0;
  virtual bool getSettingDecision(SecurityContext* context, const char* name, SettingValue* out) = 0;
  virtual bool setSettingDecision(SecurityContext* context, const char* name, const SettingValue& value,
                                  int32_t details) = 0;
};

// "localWithFile", "localWithNetwork" and "localTrusted".
class LocalFileSecurityDecisionCallout final : public SecurityDecisionCallout {
 public:
  int32_t urlRequestDecision(const net::UrlResolution&, SecurityContext*, int32_t) override { return 0; }
  int32_t urlStreamDecision(SecurityContext*) override { return 0; }
  int32_t canLoadDecision(SecurityContext*, SecurityContext*) override { return 0; }
  int32_t canBeLoadedDecision(SecurityContext* loading, SecurityContext* loaded) override;
  int32_t scriptRefererDecision() override { return 0; }
  int32_t accessFromDecision(SecurityDomain*, SecurityDomain*) override { return 0; }
  int32_t accessTargetDecision(SecurityDomain*, SecurityDomain*) override { return 0; }
  int32_t reservedDecision8() override { return 5; }
  int32_t contentReadDecision(SecurityContext*, SObject*) override { return 0; }
  int32_t urlMatchDecision(const SecurityDomain*, const char*, bool) override { return 2; }
  std::optional<std::string> connectionDomainName(SecurityContext*) override { return std::nullopt; }
  std::optional<std::string> storageFolderName(SecurityContext*, const char*) override {
    return std::nullopt;
  }
  std::optional<std::string> storageRootName(SecurityContext*, const char*) override { return std::nullopt; }
  std::optional<std::string> storageExtraName(SecurityContext*) override { return std::nullopt; }
  bool getSettingDecision(SecurityContext*, const char*, SettingValue*) override { return false; }
  bool setSettingDecision(SecurityContext*, const char*, const SettingValue&, int32_t) override {
    return false;
  }
};

// "application": its names come from the application object through the
// table's host (in place of the virtual-machine core the player library
// holds), asked when a name is needed: the host may be set after the
// domain was made.
class ApplicationFileSecurityDecisionCallout final : public SecurityDecisionCallout {
 public:
  explicit ApplicationFileSecurityDecisionCallout(const SecurityContextTable* table) : m_table(table) {}

  int32_t urlRequestDecision(const net::UrlResolution&, SecurityContext*, int32_t) override { return 1; }
  int32_t urlStreamDecision(SecurityContext*) override { return 1; }
  int32_t canLoadDecision(SecurityContext*, SecurityContext*) override { return 0; }
  int32_t canBeLoadedDecision(SecurityContext* loading, SecurityContext* loaded) override;
  int32_t scriptRefererDecision() override { return 1; }
  int32_t accessFromDecision(SecurityDomain* accessor, SecurityDomain* target) override;
  int32_t accessTargetDecision(SecurityDomain* accessor, SecurityDomain* target) override;
  int32_t reservedDecision8() override { return 1; }
  int32_t contentReadDecision(SecurityContext*, SObject*) override { return 1; }
  int32_t urlMatchDecision(const SecurityDomain* domain, const char* url, bool exact) override;
  std::optional<std::string> connectionDomainName(SecurityContext* context) override;
  std::optional<std::string> storageFolderName(SecurityContext* context, const char* name) override;
  std::optional<std::string> storageRootName(SecurityContext* context, const char* name) override;
  std::optional<std::string> storageExtraName(SecurityContext* context) override;
  bool getSettingDecision(SecurityContext* context, const char* name, SettingValue* out) override;
  bool setSettingDecision(SecurityContext*, const char*, const SettingValue&, int32_t) override {
    return true;
  }

 private:
  std::optional<std::string> applicationName(SecurityContext* context, int index) const;

  const SecurityContextTable* m_table;
};

// "runtime": the runtime's own content.
class MerrowRuntimeSecurityDecisionCallout final : public SecurityDecisionCallout {
 public:
  explicit MerrowRuntimeSecurityDecisionCallout(SecurityHost* host) : m_host(host) {}

  int32_t urlRequestDecision(const net::UrlResolution&, SecurityContext*, int32_t) override { return 1; }
  int32_t urlStreamDecision(SecurityContext*) override { return 1; }
  int32_t canLoadDecision(SecurityContext*, SecurityContext*) override { return 0; }
  int32_t canBeLoadedDecision(SecurityContext*, SecurityContext*) override { return 0; }
  int32_t scriptRefererDecision() override { return 1; }
  int32_t accessFromDecision(SecurityDomain*, SecurityDomain*) override { return 1; }
  int32_t accessTargetDecision(SecurityDomain*, SecurityDomain*) override { return 5; }
  int32_t reservedDecision8() override { return 1; }
  int32_t contentReadDecision(SecurityContext*, SObject*) override { return 1; }
  int32_t urlMatchDecision(const SecurityDomain*, const char*, bool) override { return 2; }
  std::optional<std::string> connectionDomainName(SecurityContext* context) override;
  std::optional<std::string> storageFolderName(SecurityContext*, const char*) override {
    return std::nullopt;
  }
  std::optional<std::string> storageRootName(SecurityContext*, const char*) override { return std::nullopt; }
  std::optional<std::string> storageExtraName(SecurityContext*) override { return std::nullopt; }
  bool getSettingDecision(SecurityContext*, const char*, SettingValue*) override { return false; }
  bool setSettingDecision(SecurityContext*, const char*, const SettingValue&, int32_t) override {
    return false;
  }

 private:
  SecurityHost* m_host;
};

// The load check of a movie whose context is known: the loaded content's
// callout is asked first (canBeLoadedDecision), then, when that has no
// objection or there is none, the loading content's (canLoadDecision). 0
// lets the load go on; any other answer is the error id the loader raises
// with the loading URL as the first text and the loaded URL as the second.
int32_t checkMovieLoad(SecurityContext* loading, SecurityContext* loaded);

}  // namespace player
