// WorkQueueRole: the display's work-queue role for a player that plays
// one movie: the main action list that a timeline's classic work (button
// actions, clip events) is queued on, and the one security context of the
// played movie, which every timeline's work is queued under. The list lives
// on the collector and the context comes from the player's table; both are
// rooted here, since neither the table's list nor the player keeps them.
// The context names its movie, so what asks for a context's movie (the
// uncaught-error flow, finding the movie's root and its LoaderInfo) finds
// the played one.
//
// Invariant: make and drop pair inside the collector's life; after drop
// the role answers none.
#pragma once

#include <memory>

#include "gc/roots/GCRoot.h"
#include "player/display/WorkQueueHost.h"

namespace player {

class ScriptPlayer;
class SecurityContextTable;

class WorkQueueRole final : public WorkQueueHost {
 public:
  // The main list on the collector.
  void makeMainList(gc::GC* collector);
  // The context of the movie's URL (a local one while it has none), its
  // version and language and its FileAttributes' network flag, from the
  // player's table. A root movie loaded into level 0 later makes the
  // context anew: the new content plays under its own. False when the
  // table refuses one (a local sandbox that another context of the URL
  // contradicts): the context stays as it was.
  bool makeMovieContext(SecurityContextTable& contexts, gc::GC* collector, ScriptPlayer* movie);
  // Its two halves: the table's context for the movie (null: none), and
  // the context taken as the played one (false for none: it stays as it was).
  static SecurityContext* findMovieContext(SecurityContextTable& contexts, ScriptPlayer* movie);
  bool takeMovieContext(gc::GC* collector, SecurityContext* context);
  // Lets both go, before the collector does.
  void drop();

  ActionList* mainActionList() override { return m_mainList; }
  SecurityContext* timelineSecurityContext(ScriptThread*) override { return m_context; }
  SecurityContext* movieContext() const { return m_context; }

 private:
  SecurityContext* m_context = nullptr;
  std::unique_ptr<gc::GCRoot> m_contextRoot;
  ActionList* m_mainList = nullptr;
  std::unique_ptr<gc::GCRoot> m_mainListRoot;
};

}  // namespace player
