// The three callouts' answers that depend on their arguments, and the load
// check that asks them.
#include "player/security/SecurityDecisionCallout.h"

#include <strings.h>

#include <algorithm>
#include <string_view>

#include "player/core/SettingsManager.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDomain.h"

namespace player {

namespace {

// Answers policy questions from the sandbox kinds of the contexts or domains passed in, and keeps
// no state between calls. A load starts in checkMovieLoad, which asks the loaded content's callout
// and then the loading content's, and stops at the first error id. The application answers first
// test that the context or domain is application content; otherwise most of them leave the
// question to the general rules by returning none, false or the undecided value. Names are read
// from the host at each call.
bool isLocalSandbox(int32_t kind) {
  return kind == kSandboxLocalWithFile || kind == kSandboxLocalWithNetwork;
}

bool isApplicationContent(const SecurityContext* context) {
  return context && context->sandboxType() == kSandboxApplication;
}

}  // namespace

int32_t LocalFileSecurityDecisionCallout::canBeLoadedDecision(SecurityContext* loading,
                                                              SecurityContext* loaded) {
  // A missing context raises no objection here, unlike in the application callout, which refuses a
  // null loader.
  if (!loading || !loaded) return 0;
  const int32_t a = loading->sandboxType(), b = loaded->sandboxType();
  // Only the mixed pair is refused: local-with-file loading local-with-network, or the reverse,
  // gives 2140. Two equal kinds, or any other kind on either side, give 0.
  return a != b && isLocalSandbox(a) && isLocalSandbox(b) ? kLocalSandboxLoadError : 0;
}

int32_t ApplicationFileSecurityDecisionCallout::canBeLoadedDecision(SecurityContext* loading,
                                                                    SecurityContext* /*loaded*/) {
  // A null loader counts as remote and is therefore refused with the error id.
  const int32_t kind = loading ? loading->sandboxType() : kSandboxRemote;
  return kind == kSandboxRuntime || kind == kSandboxApplication ? 0 : kLocalSandboxLoadError;
}

int32_t ApplicationFileSecurityDecisionCallout::accessFromDecision(SecurityDomain* accessor,
                                                                   SecurityDomain* /*target*/) {
  // 0 means undecided, not refused, so the general rule still runs for other accessors.
  return accessor && accessor->sandboxType() == kSandboxApplication ? 1 : 0;
}

int32_t ApplicationFileSecurityDecisionCallout::accessTargetDecision(SecurityDomain* accessor,
                                                                     SecurityDomain* /*target*/) {
  // A null accessor counts as remote. 5 is a refusal, so the general rule cannot grant access to
  // application content afterwards.
  const int32_t kind = accessor ? accessor->sandboxType() : kSandboxRemote;
  return kind == kSandboxRuntime || kind == kSandboxApplication ? 1 : 5;
}

int32_t ApplicationFileSecurityDecisionCallout::urlMatchDecision(const SecurityDomain* domain,
                                                                 const char* url, bool /*exact*/) {
  if (!domain || domain->sandboxType() != kSandboxApplication) return 2;
  // The scheme is compared without regard to case and includes the colon: "APP:/a.swf" matches,
  // "apple:" does not. A null URL is a definite no match.
  return url && strncasecmp(url, "app:", 4) == 0 ? 1 : 0;
}

std::optional<std::string> ApplicationFileSecurityDecisionCallout::applicationName(SecurityContext* context,
                                                                                   int index) const {
  if (!isApplicationContent(context) || !m_table) return std::nullopt;
  return m_table->host().applicationName(index);
}

std::optional<std::string> ApplicationFileSecurityDecisionCallout::connectionDomainName(
    SecurityContext* context) {
  return applicationName(context, 0);
}

std::optional<std::string> ApplicationFileSecurityDecisionCallout::storageFolderName(SecurityContext* context,
                                                                                     const char* /*name*/) {
  return applicationName(context, 1);
}

std::optional<std::string> ApplicationFileSecurityDecisionCallout::storageRootName(SecurityContext* context,
                                                                                   const char* /*name*/) {
  if (!isApplicationContent(context)) return std::nullopt;
  return std::string("#SharedObjects");
}

std::optional<std::string> ApplicationFileSecurityDecisionCallout::storageExtraName(
    SecurityContext* context) {
  return applicationName(context, 2);
}

bool ApplicationFileSecurityDecisionCallout::getSettingDecision(SecurityContext* context, const char* name,
                                                                SettingValue* out) {
  // On false, out is left untouched and the general settings lookup applies.
  if (!isApplicationContent(context) || !out) return false;
  const std::string_view setting = name ? name : "";
  static constexpr std::string_view kGranted[] = {"allow", "always", "defaultalways", "p2pallow",
                                                  "p2palways"};
  // A name not listed below, or a null one, still returns true with an undefined value, so
  // application content never falls back to the general settings.
  SettingValue value = SettingValue::undefined();
  if (std::find(std::begin(kGranted), std::end(kGranted), setting) != std::end(kGranted)) {
    value = SettingValue::boolean(true);
  } else if (setting == "klimit" || setting == "defaultklimit") {
    value = SettingValue::number(-2);
  } else if (setting == "windowlessDisable") {
    value = SettingValue::boolean(false);
  }
  *out = value;
  return true;
}

std::optional<std::string> MerrowRuntimeSecurityDecisionCallout::connectionDomainName(
    SecurityContext* /*context*/) {
  // A missing host, a missing string and an empty string all count as empty. With "x" and "y" the
  // name is "runtime#x.y"; with "x" alone it is "runtime#x".
  const std::string a = m_host ? m_host->runtimeIdentity(0).value_or("") : "";
  const std::string b = m_host ? m_host->runtimeIdentity(1).value_or("") : "";
  if (a.empty() && b.empty()) return std::string("runtime##runtime");
  if (b.empty()) return "runtime#" + a;
  return "runtime#" + a + "." + b;
}

int32_t checkMovieLoad(SecurityContext* loading, SecurityContext* loaded) {
  // A null context, or one without a callout, simply skips its side of the check.
  if (SecurityDecisionCallout* callout = loaded ? loaded->getDecisionCallout() : nullptr) {
    if (const int32_t error = callout->canBeLoadedDecision(loading, loaded)) return error;
  }
  if (SecurityDecisionCallout* callout = loading ? loading->getDecisionCallout() : nullptr) {
    return callout->canLoadDecision(loading, loaded);
  }
  return 0;
}

}  // namespace player
