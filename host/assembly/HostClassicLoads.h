// HostClassicLoads: the assembled player's request side as the classic
// send-and-load (id 301) and URL permission (id 15) natives see it
// (classic/natives/ClassicLoadHost.h). A data request becomes one of the
// player's URL requests under the running code's context: queued at once,
// or, when it carries custom headers or multipart parts, once the URL
// stream decision allows them (a refusal is the target's "onData" with
// undefined); a permission question is the same decision, answered on the
// receiver's "onResolveSuccess" or "onResolveFailure" inside its context.
//
// Invariant: lives inside the classic request side; a decision that
// completes after the side went finds its host gone through the shared
// cell and does nothing but free its request. The receiver of a question
// is held by a weak handle, so an object collected before the answer hears
// nothing.
#pragma once

#include <memory>

#include "classic/natives/ClassicLoadHost.h"

class CorePlayer;

namespace classic {
class ClassicCalls;
class TargetPaths;
}  // namespace classic

namespace host {

class HostClassicLoads final : public classic::ClassicLoadHost {
 public:
  HostClassicLoads(CorePlayer& player, classic::TargetPaths& paths);
  ~HostClassicLoads() override;
  HostClassicLoads(const HostClassicLoads&) = delete;
  HostClassicLoads& operator=(const HostClassicLoads&) = delete;

  void submitDataRequest(classic::ClassicDataRequest& request) override;
  void decodeVariables(classic::ScriptObject* object, const char* text) override;
  void resolveUrl(classic::ScriptObject* object, const char* url) override;

 private:
  CorePlayer& m_player;
  classic::TargetPaths& m_paths;
  std::shared_ptr<HostClassicLoads*> m_cell;  // this, null once gone
};

}  // namespace host
