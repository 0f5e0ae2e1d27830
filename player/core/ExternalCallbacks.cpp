// The external callbacks and the outbound host calls (see the header).
#include "player/core/ExternalCallbacks.h"

#include "gc/barriers/WriteBarrier.h"
#include "player/security/SecurityContext.h"

namespace player {

namespace {

// The host-side functions that write host values in the bridge's XML value
// format: strings escaped, arrays and objects as property lists.
constexpr std::string_view kBridgeScript =
    "try { __plumo__toXML = function(value) {"
    " var type = typeof value;"
    " if (type == \"string\") return \"<string>\" + __plumo__escapeXML(value) + \"</string>\";"
    " else if (type == \"undefined\") return \"<undefined/>\";"
    " else if (type == \"number\") return \"<number>\" + value + \"</number>\";"
    " else if (value == null) return \"<null/>\";"
    " else if (type == \"boolean\") return value ? \"<true/>\" : \"<false/>\";"
    " else if (value instanceof Date) return \"<date>\" + value.getTime() + \"</date>\";"
    " else if (value instanceof Array) return __plumo__arrayToXML(value);"
    " else if (type == \"object\") return __plumo__objectToXML(value);"
    " else return \"<null/>\"; };"
    " __plumo__escapeXML = function(s) {"
    " return s.replace(/&/g, \"&amp;\").replace(/</g, \"&lt;\").replace(/>/g, \"&gt;\")"
    ".replace(/\"/g, \"&quot;\").replace(/'/g, \"&apos;\"); };"
    " __plumo__arrayToXML = function(obj) { var s = \"<array>\";"
    " for (var i = 0; i < obj.length; i++)"
    " s += \"<property id=\\\"\" + i + \"\\\">\" + __plumo__toXML(obj[i]) + \"</property>\";"
    " return s + \"</array>\"; };"
    " __plumo__objectToXML = function(obj) { var s = \"<object>\";"
    " for (var prop in obj) s += \"<property id=\\\"\" + prop + \"\\\">\" + __plumo__toXML(obj[prop]) + "
    "\"</property>\";"
    " return s + \"</object>\"; };"
    " __plumo__argumentsToXML = function(obj, index) { var s = \"<arguments>\";"
    " for (var i = index; i < obj.length; i++) s += __plumo__toXML(obj[i]);"
    " return s + \"</arguments>\"; }; } catch (e) {}";

}  // namespace

ExternalCallback::ExternalCallback(gc::GC* gc, std::string name, SecurityContext* context,
                                   const void* function)
    : gc::GCRoot(gc), m_name(std::move(name)), m_securityContext(context), m_function(function) {
  if (m_function) gc::rcIncrement(m_function);
}

ExternalCallback::~ExternalCallback() {
  const void* function = m_function;
  m_function = nullptr;
  if (function) gc::rcDecrement(function);
}

ExternalCallbacks::ExternalCallbacks(CorePlayer* player, ExternalHost* host)
    : m_player(player), m_host(host ? *host : m_emptyHost) {}

ExternalCallbacks::Registration ExternalCallbacks::registerExternalCallback(
    std::unique_ptr<ExternalCallback> callback) {
  Registration result;
  if (!callback) return result;
  ExternalCallback** link = &m_callbacks;
  while (*link && (*link)->m_name != callback->m_name) link = &(*link)->m_next;
  ExternalCallback* old = *link;
  if (old) {
    SecurityContext* fresh = callback->securityContext();
    const bool mayReplace = fresh == old->securityContext() ||
                            (fresh && old->securityContext() && fresh->canAccess(old->securityContext(), 1));
    if (!mayReplace) {
      result.keptOwner = old->securityContext();
      return result;  // the new callback goes with the unique_ptr
    }
    // The new one takes the old one's place; the old one retires.
    ExternalCallback* fresher = callback.release();
    fresher->m_next = old->m_next;
    *link = fresher;
    old->m_next = m_retired;
    m_retired = old;
    m_host.registerCallback(fresher->m_name);
    result.registered = true;
    return result;
  }
  ExternalCallback* added = callback.release();
  added->m_next = m_callbacks;
  m_callbacks = added;
  m_host.registerCallback(added->m_name);
  result.registered = true;
  return result;
}

ExternalCallback* ExternalCallbacks::lookupExternalCallback(std::string_view name) const {
  for (ExternalCallback* callback = m_callbacks; callback; callback = callback->m_next)
    if (callback->m_name == name) return callback;
  return nullptr;
}

void ExternalCallbacks::removeExternalCallbacksOfTimeline(const ScriptThread* timeline) {
  ExternalCallback** link = &m_callbacks;
  while (ExternalCallback* callback = *link) {
    if (!callback->survivesTimelineUnload() && callback->timeline() == timeline) {
      *link = callback->m_next;
      delete callback;
      continue;
    }
    link = &callback->m_next;
  }
}

void ExternalCallbacks::destroyExternalCallbacks() {
  for (ExternalCallback** head : {&m_callbacks, &m_retired})
    while (ExternalCallback* callback = *head) {
      *head = callback->m_next;
      delete callback;
    }
}

std::optional<std::string> ExternalCallbacks::callHostEvaluate(SecurityContext* context,
                                                               std::string_view script,
                                                               OutboundScriptingSecurityChecker& checker) {
  if (script.empty() || !checker.check(m_player, context)) return std::nullopt;
  return m_host.evaluateScript(script);
}

std::optional<std::string> ExternalCallbacks::callHostInvoke(SecurityContext* context,
                                                             std::string_view request,
                                                             OutboundScriptingSecurityChecker& checker) {
  if (request.empty() || !checker.check(m_player, context)) return std::nullopt;
  return m_host.invoke(request);
}

void ExternalCallbacks::sendBridgeScript(SecurityContext* context,
                                         OutboundScriptingSecurityChecker& checker) {
  if (m_bridgeScriptSent) return;
  // Marked first: a checker that raises in place of refusing still uses up
  // the one offer.
  m_bridgeScriptSent = true;
  callHostEvaluate(context, kBridgeScript, checker);
}

std::string_view ExternalCallbacks::bridgeScript() { return kBridgeScript; }

}  // namespace player
