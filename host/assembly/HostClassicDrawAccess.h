// HostClassicDrawAccess: the assembled player's draw-access decision for
// the classic bitmap data's draw (id 1100, index 8): whose content a
// display object shows, and whether the running code's context may read it.
//
// A node's content is that of its timeline's classic object when it has
// one, else that of its movie's classic object; a node with neither passes.
// No domain policy objects exist, so every domain decision is left open,
// and content of a context other than the caller's is read only where the
// context's access check allows it (no caller: refused).
#pragma once

#include <string>

#include "player/display/DrawAccess.h"

namespace classic {
class ClassicPlayerServices;
}

namespace host {

class HostClassicDrawAccess final : public player::DrawAccessPolicy {
 public:
  explicit HostClassicDrawAccess(classic::ClassicPlayerServices& services) : m_services(services) {}

  Content contentOf(player::SObject* object, player::SecurityContext* caller) override;
  int32_t domainDecision(player::SecurityContext* caller, player::SObject* object) override;
  int32_t checkAccess(player::SecurityContext* caller, player::SecurityContext* content) override;
  std::string contextUrl(player::SecurityContext* context) override;

 private:
  classic::ClassicPlayerServices& m_services;
};

}  // namespace host
