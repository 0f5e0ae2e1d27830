// FSCommandClass: the class object of plumo.system.FSCommand, whose static
// native carries out the package function fscommand: a command and an
// argument text for the program that hosts the player, sent as a player URL
// request "FSCommand:" + command with the argument as its target.
//
// Invariant: a command outside the five exempt ones is sent only when the
// calling content may script its host (SecurityError #2149 otherwise); a
// command or argument holding a NUL character is dropped, never cut short.
#pragma once

#include <string_view>

#include "binding/core/PlayerClassClosure.h"

namespace velmora {

class FSCommandClass final : public StaticClassClosure {
 public:
  using StaticClassClosure::StaticClassClosure;

  // The commands that need no host-access permission (exact comparison).
  static bool isExemptCommand(std::string_view command);

  void _fscommand(String* command, String* args);
};

}  // namespace velmora
