// The classic external interface (id 14): the bridge script, the host
// identifier, callback registration, host evaluation and invocation, the
// three text conversions and the availability query. Every outbound step
// asks the classic checker first; this platform's host answers nothing,
// so evaluations and invocations give null once their checks pass.
#include "classic/natives/ExternalInterfaceNatives.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "player/security/SecurityUrl.h"

namespace classic {

namespace {

// The entities of the bridge's XML value format, in the order method 6
// tries them.
constexpr std::array<std::pair<char, std::string_view>, 5> kEntities = {{
    {'&', "&amp;"},
    {'"', "&quot;"},
    {'\'', "&apos;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
}};

// From version 9 an empty conversion gives the empty string, before it null.
constexpr int32_t kEmptyStringVersion = 9;

enum ExternalMethod : int32_t {
  kSendBridgeScript = 0,
  kHostIdentifier = 1,
  kAddCallback = 2,
  kHostEvaluate = 3,
  kHostInvoke = 4,
  kEscapeXml = 5,
  kUnescapeXml = 6,
  kQuoteForHost = 7,
  kAvailable = 100,
};

void setTextResult(ClassicNativeCall* call, const std::string& text) {
  ClassicPlayerServices& services = call->player->services();
  ScriptAtom::setUndefined(call->result);
  ScriptAtom::initStringFromText(call->result, services, text.c_str(), services.codeVersion());
}

void convertText(ClassicNativeCall* call, std::string (*conversion)(std::string_view)) {
  std::string converted;
  if (call->argc > 0) {
    NativeText text(call->player->calls().atomToNewText(call->argv[0]));
    if (text.text) converted = conversion(text.text);
  }
  if (!converted.empty()) {
    setTextResult(call, converted);
    return;
  }
  if (call->player->services().codeVersion() >= kEmptyStringVersion)
    ScriptAtom::setString(call->result, call->player->services().emptyString());
  else ScriptAtom::setNull(call->result);
}

void hostCall(ClassicNativeCall* call, player::ExternalCallbacks* registry, bool evaluate) {
  ScriptAtom::setNull(call->result);
  if (!registry || call->argc == 0) return;
  NativeText text(call->player->calls().atomToNewText(call->argv[0]));
  if (!text.text) return;
  OutboundScriptingSecurityCheckerAS2 checker(call->player->host());
  player::SecurityContext* context = call->player->services().currentSecurityContext();
  const std::optional<std::string> answer = evaluate ? registry->callHostEvaluate(context, text.text, checker)
                                                     : registry->callHostInvoke(context, text.text, checker);
  if (answer) setTextResult(call, *answer);
}

void addCallback(ClassicNativeCall* call, player::ExternalCallbacks* registry) {
  ScriptAtom::setBoolean(call->result, 0);
  if (!registry || call->argc < 2 || call->argv[1].kind() != kAtomObject) return;
  OutboundScriptingSecurityCheckerAS2 checker(call->player->host());
  player::SecurityContext* context = call->player->services().currentSecurityContext();
  if (!checker.check(registry->player(), context)) return;
  ClassicCalls& calls = call->player->calls();
  NativeText name(calls.atomToNewText(call->argv[0]));
  if (!name.text || !*name.text) return;
  auto callback = std::make_unique<ExternalCallbackAS2>(calls, name.text, context,
                                                        objectOfAtom(call->argv[1]), call->timeline);
  ScriptAtom::setBoolean(call->result, registry->registerExternalCallback(std::move(callback)).registered);
}

}  // namespace

ExternalCallbackAS2::ExternalCallbackAS2(ClassicCalls& calls, std::string name,
                                         player::SecurityContext* context, ScriptObject* function,
                                         player::ScriptThread* timeline)
    : player::ExternalCallback(calls.services().gc(), std::move(name), context, function),
      m_calls(calls),
      m_function(function),
      m_timeline(timeline) {}

std::optional<std::string> ExternalCallbackAS2::invoke(const std::string& request) {
  ClassicPlayerServices& services = m_calls.services();
  ActionScriptStack& stack = m_calls.names().stack();
  const int32_t before = stack.size();
  {
    HeldAtom argument;
    ScriptAtom::initStringFromText(argument.atom, services, request.c_str(), services.codeVersion());
    stack.push(argument.atom);
  }
  m_calls.callScriptFunction(nullptr, m_timeline, nullptr, 1, false, m_function, 0, false);
  HeldAtom result;
  if (stack.size() > before) {
    ScriptAtom::assign(result.atom, stack.at(stack.size() - 1));
    stack.pop();
  }
  NativeText text(m_calls.atomToNewText(result.atom));
  return std::string(text.text ? text.text : "");
}

bool OutboundScriptingSecurityCheckerAS2::check(CorePlayer* player, player::SecurityContext* context) {
  return m_host.outboundScriptingAllowed(player, context);
}

bool ClassicNativeHost::outboundScriptingAllowed(CorePlayer* player, player::SecurityContext* context) {
  return player && player::checkSandboxAccess(player, context, false);
}

std::string escapeForXml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 10);
  for (const char c : text) {
    const auto* entity =
        std::find_if(kEntities.begin(), kEntities.end(), [c](const auto& e) { return e.first == c; });
    if (entity != kEntities.end()) out += entity->second;
    else out += c;
  }
  return out;
}

std::string unescapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      const auto* entity = std::find_if(kEntities.begin(), kEntities.end(), [&](const auto& e) {
        return text.substr(i, e.second.size()) == e.second;
      });
      if (entity != kEntities.end()) {
        out += entity->first;
        i += entity->second.size();
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::string quoteForHostScript(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 20);
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void classicExternalInterfaceNative(ClassicNativeCall* call) {
  player::ExternalCallbacks* registry = call->player->host().externalCallbacks();
  switch (call->methodIndex) {
    case kSendBridgeScript:
      if (registry) {
        OutboundScriptingSecurityCheckerAS2 checker(call->player->host());
        registry->sendBridgeScript(call->player->services().currentSecurityContext(), checker);
      }
      return;
    case kHostIdentifier:
      ScriptAtom::setNull(call->result);  // this platform's host gives no identifier
      return;
    case kAddCallback:
      addCallback(call, registry);
      return;
    case kHostEvaluate:
    case kHostInvoke:
      hostCall(call, registry, call->methodIndex == kHostEvaluate);
      return;
    case kEscapeXml:
      convertText(call, escapeForXml);
      return;
    case kUnescapeXml:
      convertText(call, unescapeXml);
      return;
    case kQuoteForHost:
      convertText(call, quoteForHostScript);
      return;
    case kAvailable:
      ScriptAtom::setBoolean(call->result, 0);
      return;
    default:
      return;
  }
}

}  // namespace classic
