// The package functions navigateToURL and sendToURL of plumo.net: a fixed
// sequence of checks, each with its own error, then a request handed to the
// player at once or after the asynchronous security check.
//
// Invariant: every refusal is thrown before anything is queued; a refusal
// of the asynchronous check sends and opens nothing. Every text from the
// script goes to the player as data: no shell, no header line of its own.
#include <memory>
#include <string>
#include <string_view>

#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/PackageFunctions.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/PlayerRequestHost.h"
#include "player/core/EmbeddingSettings.h"
#include "player/core/PlayerRequests.h"
#include "player/core/UrlRequests.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityUrl.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora::abc::player {
namespace {

using ::player::SecurityContext;

String* latin1(PlayerToplevel* top, std::string_view text) { return top->core()->newStringFromLatin1(text); }
String* utf8(PlayerToplevel* top, const std::string& text) {
  return top->core()->newStringFromUtf8WithLength(text);
}
String* callerUrl(PlayerToplevel* top, SecurityContext* caller) {
  return utf8(top, caller && caller->urlText() ? caller->urlText() : "");
}

[[noreturn]] void throwIOError(PlayerToplevel* top, int32_t id, String* argument = nullptr) {
  throwErrorWithArgs(top->core(), top->getClassById(cls::IOError), id, argument);
}

// The refusal code as a SecurityError; code 1 and unknown codes return.
void checkClassification(PlayerToplevel* top, int32_t code, const char* method, SecurityContext* caller,
                         const std::string& url) {
  if (code == ::player::kUrlAllowed) return;
  top->throwSecurityRefusal(code, latin1(top, method), callerUrl(top, caller), utf8(top, url));
}

bool hasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The window that holds the movie: navigating it replaces the movie.
bool isOwnWindow(const std::string& window) {
  return window.empty() || window == "_self" || window == "_parent" || window == "_top";
}

// "asfunction:" ignoring case, in the scheme as the content spells it once
// decoded, so an escaped form is caught too.
bool isAsFunctionUrl(const std::string& url) {
  return ::player::beginsWithIgnoringCase(url.c_str(), "asfunction:") ||
         ::player::beginsWithIgnoringCase(::player::decodedSchemeText(url.c_str()).c_str(), "asfunction:");
}

}  // namespace

void Methods::sendToURL(MethodEnv* env, ScriptObject*, ScriptObject* request) {
  auto* top = static_cast<PlayerToplevel*>(env->toplevel());
  PlayerAvmCore* core = PlayerAvmCore::of(env->core());
  PlayerRequestHost fallback(core->parts());
  PlayerRequestHost& host = PlayerRequestHost::of(core, fallback);
  if (!request) top->checkNullArgument(kNullObjectAtom, "request");
  // A digest is refused before the request's URL is read (a null URL is
  // the read's own error).
  if (host.hasDigest(request)) throwIOError(top, kDigestPropertySupportedLoadError);
  SecurityContext* caller = top->currentSecurityContext();
  const ScriptRequestFields fields = host.readRequest(top, request);
  // The classification reads the text up to a NUL; the request would carry
  // more than it judged. Nothing is sent, as for any request the path drops.
  if (hasNul(fields.url)) return;
  checkClassification(top,
                      host.classifyUrl(caller, fields.url, ::player::kRequestData, fields.bodyNeedsCheck),
                      "sendToURL", caller, fields.url);
  const int32_t stream = host.openSendStream(*core, caller, request, fields);
  if (!stream) return;
  const bool hasHeaders = !fields.headers.empty();
  if (!fields.bodyNeedsCheck && !hasHeaders) {
    host.queueStream(stream);
    return;
  }
  // The host outlives the check only when it is the core's own; the
  // player's fallback is rebuilt for the verdict. A refused stream is
  // closed unsent rather than left open until the player goes.
  const ::player::PlayerParts& parts = core->parts();
  PlayerRequestHost* named = core->operations().requestHost(*core);
  host.checkRequest(caller, fields.url, fields.bodyNeedsCheck, hasHeaders,
                    [&parts, named, stream](bool allowed) {
                      PlayerRequestHost own(parts);
                      PlayerRequestHost& to = named ? *named : own;
                      if (allowed) {
                        to.queueStream(stream);
                      } else {
                        to.discardStream(stream);
                      }
                    });
}

void Methods::navigateToURL(MethodEnv* env, ScriptObject*, ScriptObject* request, String* window) {
  auto* top = static_cast<PlayerToplevel*>(env->toplevel());
  PlayerAvmCore* core = PlayerAvmCore::of(env->core());
  const ::player::PlayerParts& parts = core->parts();
  PlayerRequestHost fallback(parts);
  PlayerRequestHost& host = PlayerRequestHost::of(core, fallback);
  SecurityContext* caller = top->currentSecurityContext();
  if (!request) top->checkNullArgument(kNullObjectAtom, "request");
  if (core->parts().embedding.allowNetworking() != 0) {
    top->throwSecurityRefusal(::player::kUrlNetworkingOff, latin1(top, "navigateToURL"),
                              callerUrl(top, caller), nullptr);
  }
  const ScriptRequestFields fields = host.readRequest(top, request);
  if (fields.hasDigest) throwIOError(top, kDigestPropertySupportedLoadError);
  // The classification and the player read the text up to a NUL: they
  // would judge and open less than the script asked for.
  if (hasNul(fields.url)) throwIOError(top, kErrorOccurredNavigatingURLError, utf8(top, fields.url));
  int32_t code = host.classifyUrl(caller, fields.url, ::player::kRequestNavigation, fields.bodyNeedsCheck);
  // Whether the player carries out a user's action now: it picks the prefix
  // list and makes the request user-initiated.
  const bool userAction = parts.requests.userActionInProgress();
  if (code == ::player::kUrlAllowed && !host.mayNavigateTo(caller, fields.url, userAction)) code = 2;
  checkClassification(top, code, "navigateToURL", caller, fields.url);

  std::string windowName = "_blank";
  if (window) {
    const Utf8StringCopy copy(window);
    windowName.assign(copy.c_str(), size_t(copy.length()));
  }
  if (hasNul(windowName)) throwIOError(top, kErrorOccurredNavigatingURLError, utf8(top, fields.url));
  const std::string hostPage = host.hostPageUrl();
  if (isAsFunctionUrl(fields.url)) {
    top->throwErrorOfClass(ErrorClass::kSecurityError, kRejectingURLBecauseAsfunctionError,
                           utf8(top, fields.url));
  }
  const char* scriptAccess = core->parts().embedding.allowScriptAccessName();
  if (::player::isScriptingUrl(fields.url.c_str())) {
    if (!host.mayScriptHost(caller, false)) {
      core->throwPlayerError(
          top->builtinClassAt(kSecurityErrorClassId), kSecuritySandboxViolationEvaluateError,
          {callerUrl(top, caller), utf8(top, hostPage), latin1(top, scriptAccess), utf8(top, fields.url)});
    }
  } else if (isOwnWindow(windowName) && !host.mayScriptHost(caller, true)) {
    core->throwPlayerError(top->builtinClassAt(kSecurityErrorClassId), kSecuritySandboxViolationNavigateError,
                           {callerUrl(top, caller), utf8(top, windowName), utf8(top, hostPage),
                            latin1(top, scriptAccess), utf8(top, fields.url)});
  }

  auto made = std::make_unique<::player::URLRequest>(core->parts().requests);
  made->setUrl(fields.url.c_str());
  made->setTarget(windowName.c_str());
  if (fields.post) made->setPostData(fields.body.data(), int32_t(fields.body.size()));
  if (!fields.headers.empty()) made->setHeaders(fields.headers.c_str());
  made->securityContext = caller;
  // User-initiated on a user's action, or by the caller's own standing
  // (application and runtime content), never by the player's own context.
  made->privileged = userAction || parts.requests.privilegedFor(caller);
  const bool hasHeaders = !fields.headers.empty();
  if (fields.bodyNeedsCheck || hasHeaders) {
    PlayerRequestHost* named = core->operations().requestHost(*core);
    // The request waits in the check's closure; a refusal destroys it.
    auto waiting = std::make_shared<std::unique_ptr<::player::URLRequest>>(std::move(made));
    host.checkRequest(caller, fields.url, fields.bodyNeedsCheck, hasHeaders,
                      [&parts, named, waiting](bool allowed) {
                        if (!allowed || !*waiting) return;
                        PlayerRequestHost own(parts);
                        (named ? *named : own).startRequest(std::move(*waiting));
                      });
    return;
  }
  if (!host.startRequest(std::move(made))) {
    throwIOError(top, kErrorOccurredNavigatingURLError, utf8(top, fields.url));
  }
}

}  // namespace velmora::abc::player
