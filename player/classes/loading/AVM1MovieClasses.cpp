// AVM1Movie's native half: the core's list of classic movies and the
// script object of a classic movie's node (see the header).
#include "player/classes/loading/AVM1MovieClasses.h"

#include "library/player/playerAbc.h"
#include "player/classes/core/PlayerAvmCore.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/display/SObject.h"

namespace velmora {

AVM1MovieObject::AVM1MovieObject(VTable* ivtable, ScriptObject* prototype)
    : DisplayObject(ivtable, prototype) {
  AVM1MovieObject*& head = playerCore()->classicMovieList();
  m_nextClassicMovie = head;
  if (head) head->m_previousClassicMovie = this;
  head = this;
}

AVM1MovieObject::~AVM1MovieObject() {
  if (m_previousClassicMovie) m_previousClassicMovie->m_nextClassicMovie = m_nextClassicMovie;
  else playerCore()->classicMovieList() = m_nextClassicMovie;
  if (m_nextClassicMovie) m_nextClassicMovie->m_previousClassicMovie = m_previousClassicMovie;
  m_nextClassicMovie = m_previousClassicMovie = nullptr;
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

AVM1MovieObject* makeClassicMovieObject(PlayerToplevel* toplevel, player::SObject* node) {
  PlayerAvmCore* core = toplevel->playerCore();
  AwaitingNode awaiting(core, node);
  auto* made = static_cast<AVM1MovieObject*>(
      core->constructNative(toplevel, toplevel->getClassById(abc::player::cls::AVM1Movie)));
  node->setWeakScriptObject(made);
  return made;
}

}  // namespace velmora
