// EmbeddingSettings: what the page that embeds the player set for its
// content: whether the content may script the page around the player
// (allowScriptAccess) and how far it may reach the network
// (allowNetworking). The host sets them before the root movie plays; the
// security rules and the script classes read them, by number and by the
// name that error texts and the host page's calls carry.
//
// Invariant: a value outside a setting's range reads as that setting's
// default name ("" for script access, "all" for networking).
#pragma once

#include <cstdint>

namespace player {

class EmbeddingSettings {
 public:
  // 0 unset, 1 always, 2 never, 3 sameDomain.
  int32_t allowScriptAccess() const { return m_allowScriptAccess; }
  void setAllowScriptAccess(int32_t value) { m_allowScriptAccess = value; }
  const char* allowScriptAccessName() const {
    static constexpr const char* kNames[] = {"", "always", "never", "sameDomain"};
    return m_allowScriptAccess >= 0 && m_allowScriptAccess < 4 ? kNames[m_allowScriptAccess] : "";
  }

  // 0 all, 1 internal, 2 none.
  int32_t allowNetworking() const { return m_allowNetworking; }
  void setAllowNetworking(int32_t value) { m_allowNetworking = value; }
  const char* allowNetworkingName() const {
    static constexpr const char* kNames[] = {"all", "internal", "none"};
    return m_allowNetworking >= 0 && m_allowNetworking < 3 ? kNames[m_allowNetworking] : "all";
  }

 private:
  int32_t m_allowScriptAccess = 0;
  int32_t m_allowNetworking = 0;
};

}  // namespace player
