// AVM1Movie's native half: the core's list of classic movies and the
// script object of a classic movie's node (see the header).
#include "binding/loading/AVM1MovieClasses.h"

#include "library/player/playerAbc/display/Loaders.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "player/display/SObject.h"

namespace velmora {

AVM1MovieObject::AVM1MovieObject(VTable* ivtable, ScriptObject* prototype)
    : DisplayObject(ivtable, prototype) {
  m_listHead = &playerCore()->classicMovieList();
  m_nextClassicMovie = *m_listHead;
  if (m_nextClassicMovie) m_nextClassicMovie->m_previousClassicMovie = this;
  *m_listHead = this;
}

AVM1MovieObject::~AVM1MovieObject() {
  // The list lives in the core, which may have gone before the collector
  // finalizes this object; it forgot its members then.
  if (!m_listHead) return;
  if (m_previousClassicMovie) m_previousClassicMovie->m_nextClassicMovie = m_nextClassicMovie;
  else *m_listHead = m_nextClassicMovie;
  if (m_nextClassicMovie) m_nextClassicMovie->m_previousClassicMovie = m_previousClassicMovie;
  m_nextClassicMovie = m_previousClassicMovie = nullptr;
  m_listHead = nullptr;
}

void AVM1MovieObject::forgetList(AVM1MovieObject*& head) {
  for (AVM1MovieObject* member = head; member;) {
    AVM1MovieObject* next = member->m_nextClassicMovie;
    member->m_listHead = nullptr;
    member->m_nextClassicMovie = member->m_previousClassicMovie = nullptr;
    member = next;
  }
  head = nullptr;
}

namespace {

// Hands the node to the constructor, cleared again on every way out
// whether or not the constructor adopted it.
class AwaitingNode {
 public:
  AwaitingNode(PlayerAvmCore* core, player::SObject* node) : m_core(core) {
    core->setNodeAwaitingScriptObject(node);
  }
  ~AwaitingNode() { m_core->setNodeAwaitingScriptObject(nullptr); }
  AwaitingNode(const AwaitingNode&) = delete;
  AwaitingNode& operator=(const AwaitingNode&) = delete;

 private:
  PlayerAvmCore* m_core;
};

}  // namespace

AVM1MovieObject* makeClassicMovieObject(PlayerToplevel* toplevel, player::SObject* node,
                                        player::SecurityContext* context) {
  PlayerAvmCore* core = toplevel->playerCore();
  AVM1MovieObject* made = nullptr;
  runProtected(
      core,
      [&] {
        AwaitingNode awaiting(core, node);
        made = static_cast<AVM1MovieObject*>(
            core->constructNative(toplevel, toplevel->getClassById(abc::player::cls::AVM1Movie)));
      },
      [&](Exception* exception) {
        made = nullptr;
        reportUncaughtScriptError(core, exception, context, toplevel);
      });
  if (!made) return nullptr;
  node->setWeakScriptObject(made);
  made->setSecurityContext(context);
  return made;
}

}  // namespace velmora
