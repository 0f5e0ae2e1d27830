// RuntimeCallout: what the application runtime above the assembly answers
// for the player's script core: whether the running code has a permission,
// what it records of the application (its id, its publisher's id, its
// directory) and how it maps its own URLs. The assembly's core operations
// ask it when one is given and otherwise keep the base's answers (grant
// nothing, record nothing, map nothing); host/runtime's
// SecurityManagerCallout is the one implementation.
//
// Invariant: main thread only, inside the player's core entry.
#pragma once

#include <optional>
#include <string>

#include "binding/core/PlayerAvmCore.h"

namespace host {

class RuntimeCallout {
 public:
  virtual ~RuntimeCallout() = default;
  // Returns when the running code has the capability, else throws the
  // SecurityError whose message is the capability.
  virtual void checkPermission(velmora::PlayerAvmCore& core, velmora::PlayerToplevel* toplevel,
                               const char* capability) = 0;
  virtual std::optional<std::string> runtimeRecord(velmora::PlayerAvmCore& core,
                                                   velmora::PlayerCoreOperations::RuntimeRecord which) = 0;
  virtual std::optional<std::string> mapRuntimeUrl(velmora::PlayerAvmCore& core, const char* url,
                                                   const char* base) = 0;
  // The player's two URL hooks: a relative URL against an application
  // base resolved before the player resolves it, and an application URL
  // that a navigation opens rewritten to the file URL it stands for. None
  // leaves the URL to the player.
  virtual std::optional<std::string> resolveUrlFirst(const char* url, const char* base) = 0;
  virtual std::optional<std::string> rewriteNavigationUrl(const char* url) = 0;
};

}  // namespace host
