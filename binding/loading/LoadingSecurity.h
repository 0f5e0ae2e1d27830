// LoadingSecurity: the security questions the loading classes ask about two
// security contexts (the running code's and the one that owns a domain, a
// loader or its content). The player answers them with its security model
// (PlayerLoadingSecurity over player/security's SecurityContext); the
// core's operations may hand out another (tests give doubles), so the
// loading natives never reach into a context themselves.
//
// Invariant: every question tolerates null contexts and answers "refused"
// (false, 0, empty) for them.
#pragma once

#include <cstdint>
#include <string>

namespace player {
class SecurityContext;
}

namespace velmora {

class DomainEnv;
class PlayerAvmCore;
class PlayerToplevel;

class LoadingSecurity {
 public:
  // The result of an allowed access check.
  static constexpr int32_t kAccessAllowed = 1;
  // The sandbox kinds the loads test.
  static constexpr int32_t kSandboxRemote = 0;
  static constexpr int32_t kSandboxLocalTrusted = 3;

  virtual ~LoadingSecurity() = default;
  // The cross-scripting test: may code of the caller's context script
  // content of the target's?
  virtual bool mayScript(player::SecurityContext* caller, player::SecurityContext* target) = 0;
  // The access check's result code (kAccessAllowed, else a refusal code
  // that PlayerToplevel::throwSecurityRefusal turns into its error).
  virtual int32_t checkAccess(player::SecurityContext* caller, player::SecurityContext* target) = 0;
  // The context's default security domain, as an identity to compare.
  virtual const void* defaultSecurityDomain(player::SecurityContext* context) = 0;
  virtual int32_t sandboxKind(player::SecurityContext* context) = 0;
  // The context's URL as error texts name it (UTF-8).
  virtual std::string url(player::SecurityContext* context) = 0;
  // The movie version of the code the context was made for.
  virtual int32_t movieVersion(player::SecurityContext* context) = 0;
  // The flags parentAllowsChild and childAllowsParent read of the content
  // side: made for loaded content (creation) and dynamic.
  virtual bool createdForContent(player::SecurityContext* context) = 0;
  virtual bool isDynamic(player::SecurityContext* context) = 0;

  // The security domain that code of the context's movies works in when
  // they are of the script version that has application domains (the
  // exact one), as an identity to compare: the context of a URL load is
  // made before its movie's version is known, so its default may be looser.
  virtual const void* scriptSecurityDomain(player::SecurityContext* context) {
    return defaultSecurityDomain(context);
  }
  // Does loaded content of the context belong to another security domain
  // than the caller's code? The one question of where a load puts its
  // content, asked in the script security domains.
  bool ofAnotherSecurityDomain(player::SecurityContext* caller, player::SecurityContext* content) {
    return scriptSecurityDomain(content) != scriptSecurityDomain(caller);
  }
  // The application domain that the context's security domain uses for
  // content loaded into it from another security domain (its environment
  // and top level), as that script security domain remembers it; nulls while it has
  // none, and always for a model that remembers nothing.
  struct ContentDomain {
    DomainEnv* env = nullptr;
    PlayerToplevel* toplevel = nullptr;
  };
  virtual ContentDomain contentDomain(player::SecurityContext*) { return {}; }
  virtual void rememberContentDomain(player::SecurityContext*, const ContentDomain&) {}

  // The operations' answer, or the player's own in `own`.
  static LoadingSecurity& of(PlayerAvmCore* core, LoadingSecurity& own);
};

// The player's answers over its security contexts.
class PlayerLoadingSecurity final : public LoadingSecurity {
 public:
  bool mayScript(player::SecurityContext* caller, player::SecurityContext* target) override;
  int32_t checkAccess(player::SecurityContext* caller, player::SecurityContext* target) override;
  const void* defaultSecurityDomain(player::SecurityContext* context) override;
  int32_t sandboxKind(player::SecurityContext* context) override;
  std::string url(player::SecurityContext* context) override;
  int32_t movieVersion(player::SecurityContext* context) override;
  bool createdForContent(player::SecurityContext* context) override;
  bool isDynamic(player::SecurityContext* context) override;
  const void* scriptSecurityDomain(player::SecurityContext* context) override;
  ContentDomain contentDomain(player::SecurityContext* context) override;
  void rememberContentDomain(player::SecurityContext* context, const ContentDomain& domain) override;
};

}  // namespace velmora
