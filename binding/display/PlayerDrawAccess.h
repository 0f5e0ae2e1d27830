// The player's own draw-access decision for BitmapData.draw: whose content
// a display object shows, and whether the running code's context may read
// it.
//
// A node's content is that of its script object's context when it has one
// (given to it, else its maker's), else that of the movie of its timeline;
// a node with neither passes. A
// video object passes without a context unless a NetStream is attached
// whose server did not grant sample access: that one is refused (#2123).
// No domain policy
// objects exist, so every domain decision is left open, and content of a
// context other than the caller's is read only where the context's access
// check allows it.
#pragma once

#include <string>

#include "player/display/DrawAccess.h"

namespace velmora {

class PlayerAvmCore;

class PlayerDrawAccess final : public player::DrawAccessPolicy {
 public:
  explicit PlayerDrawAccess(PlayerAvmCore& core) : m_core(core) {}

  Content contentOf(player::SObject* object, player::SecurityContext* caller) override;
  int32_t domainDecision(player::SecurityContext* caller, player::SObject* object) override;
  int32_t checkAccess(player::SecurityContext* caller, player::SecurityContext* content) override;
  std::string contextUrl(player::SecurityContext* context) override;

 private:
  PlayerAvmCore& m_core;
};

}  // namespace velmora
