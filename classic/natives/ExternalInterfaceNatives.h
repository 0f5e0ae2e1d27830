// The classic side of the external interface (id 14): the callback a
// classic function registers for the host, the classic checker of
// outbound scripting, and the text conversions of the bridge's XML value
// format and host script strings.
//
// Invariant: the callback holds its function counted and its timeline
// uncounted; the player's list drops it when that timeline goes
// (ExternalCallbacks::removeExternalCallbacksOfTimeline).
#pragma once

#include <string>
#include <string_view>

#include "player/core/ExternalCallbacks.h"

namespace classic {

class ClassicCalls;
class ClassicNativeHost;
class ScriptObject;

class ExternalCallbackAS2 final : public player::ExternalCallback {
 public:
  ExternalCallbackAS2(ClassicCalls& calls, std::string name, player::SecurityContext* context,
                      ScriptObject* function, player::ScriptThread* timeline);

  // Calls the function on its timeline with the request as one string; the
  // text of what it answers.
  std::optional<std::string> invoke(const std::string& request) override;
  player::ScriptThread* timeline() const override { return m_timeline; }

 private:
  ClassicCalls& m_calls;
  ScriptObject* m_function;  // counted by the base
  player::ScriptThread* m_timeline;
};

// The classic checker: the host's sandbox decision for the context.
class OutboundScriptingSecurityCheckerAS2 final : public player::OutboundScriptingSecurityChecker {
 public:
  explicit OutboundScriptingSecurityCheckerAS2(ClassicNativeHost& host) : m_host(host) {}
  bool check(CorePlayer* player, player::SecurityContext* context) override;

 private:
  ClassicNativeHost& m_host;
};

// The five XML characters as their entities.
std::string escapeForXml(std::string_view text);
// The five entities, exact case, as their characters; any other "&" stays.
std::string unescapeXml(std::string_view text);
// A backslash before `"` and `\`, and line feeds and carriage returns as
// \n and \r, for a string of host script.
std::string quoteForHostScript(std::string_view text);

}  // namespace classic
