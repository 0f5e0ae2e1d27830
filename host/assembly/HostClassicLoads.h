// HostClassicLoads: the assembled player's request side as the classic
// send-and-load (id 301) and URL permission (id 15) natives see it
// (classic/natives/ClassicLoadHost.h). A data request becomes one of the
// player's URL requests under the running code's context: queued at once,
// or, when it carries custom headers or multipart parts, once the URL
// stream decision allows them (a refusal is the target's "onData" with
// undefined); a permission question is the same decision, answered on the
// receiver's "onResolveSuccess" or "onResolveFailure" inside its context.
// A movie-clip loader's load is a URL request carrying the loader's record
// (net's MovieClipLoader, the listener rooted while the record lives), which
// the stream that serves the load takes; its events reach the listener
// through the classic request targets.
//
// Invariant: lives inside the classic request side; a decision that
// completes after the side went finds its host gone through the shared
// cell and does nothing but free its request. The receiver of a question
// is held by a weak handle, so an object collected before the answer hears
// nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "classic/natives/ClassicLoadHost.h"

class CorePlayer;

namespace player {
class ScriptThread;
class SecurityCallbackData;
class SecurityContext;
struct URLRequest;
}  // namespace player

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
  void submitClipLoad(classic::ClassicClipLoad& load) override;
  void submitUnload(const std::string& target, uint32_t flags) override;
  std::optional<std::string> timelinePath(player::ScriptThread* timeline, char separator) override;
  std::optional<std::string> resolveLoadTarget(const char* text, player::ScriptThread* from,
                                               uint32_t* flags) override;
  player::ScriptThread* findTargetTimeline(const char* path, player::ScriptThread* from) override;
  bool mayAccessRoot() override;
  std::pair<double, double> loadProgress(player::ScriptThread* timeline) override;

 private:
  using Callback = void (HostClassicLoads::*)(player::SecurityCallbackData*, bool);
  // A decision record for the running code's URL whose verdict goes to the
  // callback while this host lives.
  player::SecurityCallbackData* newDecision(player::SecurityContext* context, const char* url,
                                            Callback callback, bool flag0, bool flag1);
  // The three verdicts: a data request's, a question's, a clip load's.
  void loadDecisionCallback(player::SecurityCallbackData* record, bool allowed);
  void resolveDecisionCallback(player::SecurityCallbackData* record, bool allowed);
  void startStreamCallback(player::SecurityCallbackData* record, bool allowed);
  // Queues the request now, or once a decision that can only start it came.
  void startRequest(player::URLRequest* request, bool afterPolicy);
  classic::ScriptObject* startObject(player::ScriptThread* from);

  CorePlayer& m_player;
  classic::TargetPaths& m_paths;
  std::shared_ptr<HostClassicLoads*> m_cell;  // this, null once gone
};

}  // namespace host
