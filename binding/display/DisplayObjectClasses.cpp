#include "binding/display/DisplayObjectClasses.h"

#include <optional>

#include "player/core/DisplayProperties.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "library/player/playerAbc/display/Stage.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplaySeams.h"
#include "binding/loading/ApplicationDomainClasses.h"
#include "binding/loading/LoaderClasses.h"
#include "binding/loading/LoaderInfoClasses.h"
#include "player/core/PlayerMovies.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityScopes.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The bytes the sampler counts for a bound node.
constexpr uint64_t kBoundNodeBytes = 144;

// Indexes that a 3D object serves from its 3D transform state.
bool isThreeDIndex(int32_t index) {
  switch (index) {
    case DisplayObject::kX:
    case DisplayObject::kY:
    case DisplayObject::kWidth:
    case DisplayObject::kHeight:
    case DisplayObject::kRotation:
    case DisplayObject::kZ:
    case DisplayObject::kRotationX:
    case DisplayObject::kRotationY:
    case DisplayObject::kRotationZ:
      return true;
    default:
      return false;
  }
}

bool isThreeDScale(int32_t index) {
  return index == DisplayObject::kScaleX || index == DisplayObject::kScaleY ||
         index == DisplayObject::kScaleZ;
}

String* classNameOf(AvmCore* core, Traits* traits) {
  const Multiname name(traits->ns(), traits->name());
  return name.format(core);
}

// A node that roots a movie's content: a loaded movie's root, the stage,
// or a bitmap object of loaded image content.
bool rootsContent(DisplayScriptSeams& seams, player::SObject* node) {
  switch (node->kind()) {
    case player::kLoadedMovieRoot:
    case player::kStageCharacter:
      return true;
    case player::kBitmapObjectCharacter: {
      const int32_t code = seams.loadedContentCode(node);
      return code == 2 || code == 16 || code == 32;
    }
    default:
      return false;
  }
}

// The movie whose content a root object shows: a load's content keeps its
// movie; any other root shows the movie its timeline plays.
player::ScriptPlayer* movieOfRoot(const DisplayObject* root) {
  if (player::ScriptPlayer* loaded = LoaderObject::keptContentMovie(root)) return loaded;
  player::ScriptThread* timeline = root->coreObject() ? root->coreObject()->timeline() : nullptr;
  return timeline ? timeline->movie() : nullptr;
}

}  // namespace

// ---- construction ----

DisplayObject::DisplayObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {
  if (auto* context = static_cast<PlayerCodeContext*>(core()->currentCodeContext()))
    gc::writeBarrier(&m_securityContext, context->securityContext);
  checkInstantiable(kClassId);
  PlayerAvmCore* c = playerCore();
  if (player::SObject* node = c->nodeAwaitingScriptObject()) {
    bindCoreObject(node);
    m_displayFlags |= kTimelinePlaced;
    c->setNodeAwaitingScriptObject(nullptr);
  }
  m_displayFlags |= kMouseEnabled | kMouseChildren;
  if (static_cast<PlayerToplevel*>(toplevel())->isInstanceOfClassId(asAtom(), p::cls::MovieClip))
    m_displayFlags |= kMovieClipInstance;
}

DisplayObject::~DisplayObject() {
  // Finalized by the collector, a node that held this object counted is
  // unreachable with it, and a weak link reads null already. Reaped at a
  // zero count, no node counts it, and the node that did may be gone (its
  // destruction let go of the count): only a destruction by the program
  // itself unbinds.
  if (m_coreObject && player::destroyedExplicitly(this) && !gc::GC::gcOf(this)->zct().reaping() &&
      m_coreObject->getScriptObject() == this)
    m_coreObject->setScriptObject(nullptr);
  m_coreObject = nullptr;
  for (ScriptObject** slot : {&m_loaderInfo, &m_accessibilityProperties, &m_blendShader})
    gc::releaseRCPointer(slot);
  gc::releaseRCPointer(&m_hitArea);
  m_securityContext = nullptr;
  gc::releaseRCPointer(&m_keptAlive);
}

void DisplayObject::bindCoreObject(player::SObject* node) {
  gc::writeBarrier(&m_coreObject, node);
  if (node) node->setScriptObject(this);
}

void DisplayObject::setDisplayFlag(uint32_t flag, bool on) {
  if (on) m_displayFlags |= flag;
  else m_displayFlags &= ~flag;
}

void DisplayObject::setSecurityContext(player::SecurityContext* context) {
  gc::writeBarrier(&m_securityContext, context);
}

void DisplayObject::setHitArea(ScriptObject* value) { gc::writeBarrierRC(&m_hitArea, value); }

void DisplayObject::keepAlive(gc::RCObject* owner) { gc::writeBarrierRC(&m_keptAlive, owner); }

bool DisplayObject::is3D() const { return m_coreObject && m_coreObject->has3DTransform(); }

PlayerAvmCore* DisplayObject::playerCore() const { return PlayerAvmCore::of(core()); }

DisplayScriptSeams& DisplayObject::seams() const { return playerCore()->displaySeams(); }

namespace {

// ofNode without a call through the procedure table, for the walks that
// ask it of every node of a path.
[[gnu::always_inline]] inline DisplayObject* displayObjectOfNode(player::SObject* node) {
  gc::RCObject* object = node ? node->getScriptObject() : nullptr;
  return object && object->familyKey() == DisplayObject::family() ? static_cast<DisplayObject*>(object)
                                                                  : nullptr;
}

}  // namespace

DisplayObject* DisplayObject::ofNode(player::SObject* node) { return displayObjectOfNode(node); }

DisplayObject* DisplayObject::rootOfMovie(PlayerAvmCore& core, player::ScriptPlayer* movie) {
  if (!movie) return nullptr;
  player::SObject* root = core.parts().movies.timelineObject(movie);
  const player::PlayerState& state = core.parts().state;
  if (!root && movie == state.rootMovie && state.displayList) root = state.displayList->root();
  return ofNode(root);
}

player::SecurityContext* DisplayObject::currentSecurityContext() const {
  return static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext();
}

void DisplayObject::throwAccessRefusal(int32_t code, const char* method, player::SecurityContext* current,
                                       player::SecurityContext* target) const {
  AvmCore* c = core();
  static_cast<PlayerToplevel*>(toplevel())
      ->throwSecurityRefusal(code, c->internLatin1(method), securityContextUrl(c, current),
                             securityContextUrl(c, target));
}

bool DisplayObject::mayInstantiate(Traits* objectTraits, Traits* checkedClass) {
  PoolObject* library = checkedClass->pool;
  Traits* base = objectTraits->base;
  while (base && base->pool != library) base = base->base;
  return base != checkedClass || objectTraits->pool == library;
}

void DisplayObject::checkInstantiable(uint32_t classId) {
  Traits* checked = static_cast<PlayerToplevel*>(toplevel())->instanceTraitsById(classId);
  if (!checked || mayInstantiate(traits(), checked)) return;
  toplevel()->throwArgumentErrorString(kCannotInstantiateError, classNameOf(core(), traits()));
}

// ---- the property protocol ----

// The 3D-only indexes of a 2D object read the core's values (0) and keep
// the object 2D; writing one makes it 3D first.
double DisplayObject::getDisplayPropertyByIndex(int32_t index) {
  if (!m_coreObject) return 0;
  if (is3D() && isThreeDIndex(index)) return get3DProperty(index);
  return playerCore()->parts().displayProperties.getDisplayProperty(m_coreObject, index);
}

double DisplayObject::getDisplayPropertyScaled(int32_t index) {
  if (!m_coreObject) return 0;
  if (is3D() && isThreeDScale(index)) return get3DScale(index);
  if (index == kScaleZ) return 1.0;
  return playerCore()->parts().displayProperties.getDisplayProperty(m_coreObject, index) / 100;
}

void DisplayObject::setDisplayPropertyByIndex(int32_t index, double value) {
  if (!m_coreObject) return;
  if (index >= kZ && index <= kRotationZ && !is3D()) getSurface3D(true);
  if (is3D() && isThreeDIndex(index)) {
    set3DProperty(index, value);
    return;
  }
  playerCore()->parts().displayProperties.setDisplayProperty(m_coreObject, index, value);
}

void DisplayObject::setDisplayPropertyScaled(int32_t index, double value) {
  if (!m_coreObject) return;
  if (index == kScaleZ && !is3D()) getSurface3D(true);
  if (is3D() && isThreeDScale(index)) {
    set3DScale(index, value);
    return;
  }
  playerCore()->parts().displayProperties.setDisplayProperty(m_coreObject, index, value * 100);
}

// ---- the natives ----

AotBool DisplayObject::visible() { return getDisplayPropertyByIndex(kVisible) != 0; }

void DisplayObject::setVisible(AotBool value) { setDisplayPropertyByIndex(kVisible, value ? 1.0 : 0.0); }

String* DisplayObject::name() {
  if (!m_coreObject) return nullptr;
  String* text = seams().nameString(*playerCore(), m_coreObject->name());
  return text ? core()->internString(text) : nullptr;
}

void DisplayObject::setName(String* value) {
  if (!value) toplevel()->throwTypeError(kNullParameterError, core()->internLatin1("name"));
  if (!m_coreObject) return;
  PlayerAvmCore* c = playerCore();
  if (hasDisplayFlag(kTimelinePlaced)) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    c->throwPlayerError(top->getClassById(p::cls::IllegalOperationError), kNamePropertyTimelinePlacedError);
  }
  const player::NameAtom name = seams().nameAtom(*c, value);
  if (name == m_coreObject->name()) return;
  m_coreObject->setName(name);
  // A name given by script is no generated one.
  m_coreObject->clearFlags(player::kAutomaticName);
}

ScriptObject* DisplayObject::parent() {
  if (!m_coreObject) return nullptr;
  player::SecurityContext* current = currentSecurityContext();
  if (!current) return nullptr;
  player::SObject* node = m_coreObject->parent();
  DisplayObject* parentObject = ofNode(node);
  if (!parentObject) return nullptr;
  player::DisplayList* list = m_coreObject->getDisplayList();
  if (list && node == list->root()) return parentObject;
  player::SecurityContext* target = parentObject->securityContext();
  if (!target) return nullptr;
  if (current->canAccess(target, 1)) return parentObject;
  AvmCore* c = core();
  toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kSecuritySandboxViolationAccessError,
                                c->internLatin1("parent"), securityContextUrl(c, current),
                                securityContextUrl(c, target));
}

ScriptObject* DisplayObject::root() {
  DisplayScriptSeams& s = seams();
  for (player::SObject* node = m_coreObject; node; node = node->parent()) {
    if (rootsContent(s, node)) return ofNode(node);
  }
  return nullptr;
}

ScriptObject* DisplayObject::stage() {
  // The core's Stage has no node of its own here; it is its own stage.
  if (playerCore()->stage() == this) return this;
  if (!m_coreObject) return nullptr;
  player::DisplayList* list = m_coreObject->getDisplayList();
  player::SObject* stageNode = list ? list->root() : nullptr;
  if (!stageNode) return nullptr;
  for (player::SObject* node = m_coreObject; node; node = node->parent()) {
    if (node != stageNode) continue;
    // A root that carries the root movie's timeline holds the document
    // class's object, not the Stage: the stage is then the core's.
    DisplayObject* rootObject = displayObjectOfNode(stageNode);
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    if (rootObject && top->isInstanceOfClassId(rootObject->asAtom(), p::cls::Stage)) return rootObject;
    return playerCore()->stage();
  }
  return nullptr;
}

ScriptObject* DisplayObject::loaderInfo() { return rootLoaderInfo(nullptr); }

ScriptObject* DisplayObject::rootLoaderInfo(DomainEnv* domainEnv) {
  auto* rootObject = static_cast<DisplayObject*>(root());
  if (!rootObject) return nullptr;
  player::ScriptPlayer* movie = movieOfRoot(rootObject);
  if (movie && movie->hasLoader) {
    // A loader that let the movie go (unloaded or replaced) answers for it no more.
    LoaderObject* loader = LoaderObject::ofContentMovie(movie);
    return loader ? loader->contentLoaderInfo() : nullptr;
  }
  return rootObject->ownLoaderInfo(domainEnv);
}

ScriptObject* DisplayObject::ownLoaderInfo(DomainEnv* domainEnv) {
  if (m_loaderInfo) return m_loaderInfo;
  PlayerAvmCore* c = playerCore();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::ScriptPlayer* movie = movieOfRoot(this);
  PlayerCodeContext* context = top->currentCodeContext();
  if (domainEnv) context = new (gc()) PlayerCodeContext(movie, c->movieSecurityContext(movie), domainEnv);
  // Made under that context: the LoaderInfo's creator and its domain are
  // the movie's. What the making throws reaches the caller, and nothing
  // is cached then.
  std::optional<CodeContextScope> scope;
  if (context) scope.emplace(c, context);
  auto* info = static_cast<LoaderInfoObject*>(c->constructNative(top, top->getClassById(p::cls::LoaderInfo)));
  auto* domains = static_cast<ApplicationDomainClass*>(top->getClassById(p::cls::ApplicationDomain));
  auto* domain = static_cast<ApplicationDomainObject*>(domains->currentDomain());
  info->attach(movie ? movie->getHandle() : nullptr, nullptr, this, domain, movie != nullptr);
  gc::writeBarrierRC(&m_loaderInfo, static_cast<ScriptObject*>(info));
  return info;
}

ScriptObject* DisplayObject::mask() {
  if (!m_coreObject) return nullptr;
  player::SObject* partner = m_coreObject->props().maskPartner;
  return partner && partner->hasFlag(player::kIsMask) ? ofNode(partner) : nullptr;
}

void DisplayObject::setMask(ScriptObject* value) {
  if (!m_coreObject) return;
  auto* mask = static_cast<DisplayObject*>(value);
  player::SObject::setMask(m_coreObject, mask ? mask->coreObject() : nullptr);
}

namespace {

// Whether code of each context may reach the other's objects. An object
// whose context is not known yet (the stage before the root movie's header)
// sets no boundary. The player's local-file notice stays off for the pair
// of checks.
bool accessibleBothWays(CorePlayer& corePlayer, const player::SecurityContext* a,
                        const player::SecurityContext* b, int32_t report) {
  const player::LocalFileNoticeScope notice(&corePlayer, 0);
  return a->canAccess(b, report) && b->canAccess(a, report);
}

// The common case, one context for the whole path, costs no call.
inline bool mutuallyAccessible(CorePlayer& corePlayer, const player::SecurityContext* a,
                               const player::SecurityContext* b, int32_t report) {
  return a == b || !a || !b || accessibleBothWays(corePlayer, a, b, report);
}

}  // namespace

gc::GCWeakRef* DisplayObject::weakSelf() {
  if (!m_weakSelf) gc::writeBarrier(&m_weakSelf, gc::GC::getWeakRef(this));
  return m_weakSelf;
}

void DisplayObject::buildPropagationPath(EventPropagationPath* path) {
  auto* self = static_cast<DisplayObject*>(targetObject() ? targetObject() : this);
  player::SObject* start = self->coreObject();
  if (!start) {
    // The Stage has no node where the stage root carries the root movie's
    // timeline: its own events reach it alone.
    if (self == playerCore()->stage()) path->appendWeak(self->weakSelf());
    return;
  }
  CorePlayer& corePlayer = playerCore()->parts().player;
  player::SecurityContext* context = self->securityContext();
  // The outermost node the event may reach: the stage's root when the
  // object is on the stage, else the last ancestor whose code and the
  // object's may reach each other (silently asked).
  // The stage is found once: it walks the whole chain.
  ScriptObject* stageObject = self->stage();
  player::DisplayList* list = start->getDisplayList();
  player::SObject* limit = stageObject ? list->root() : nullptr;
  if (!limit) {
    limit = start;
    for (player::SObject* up = limit->parent(); up; up = up->parent()) {
      DisplayObject* object = displayObjectOfNode(up);
      if (!object || !mutuallyAccessible(corePlayer, object->securityContext(), context, 0)) break;
      limit = up;
    }
  }
  for (player::SObject* node = start; node; node = node->parent()) {
    DisplayObject* object = displayObjectOfNode(node);
    if (!object || !mutuallyAccessible(corePlayer, object->securityContext(), context, 1)) return;
    path->appendWeak(object->weakSelf());
    if (node != limit) continue;
    // A stage root that carries the root movie's timeline holds the
    // document's object; the Stage, which has no node of its own, stands
    // above it and hears the event last.
    auto* stage = static_cast<DisplayObject*>(list && node == list->root() ? stageObject : nullptr);
    if (stage && stage != object && mutuallyAccessible(corePlayer, stage->securityContext(), context, 1))
      path->appendWeak(stage->weakSelf());
    return;
  }
}

player::DisplayList* DisplayObject::displayList() {
  return m_coreObject ? m_coreObject->getDisplayList() : nullptr;
}

uint64_t DisplayObject::byteSize() const {
  return EventDispatcherObject::byteSize() + (m_coreObject ? kBoundNodeBytes : 0);
}

// ---- clean-up after an unlink ----

void DisplayObject::clearTimelineName(player::SObject* node) {
  if (node->hasFlag(player::kAutomaticName)) return;
  DisplayObject* parentObject = ofNode(node->parent());
  if (!parentObject) return;
  PlayerAvmCore* c = parentObject->playerCore();
  String* name = parentObject->seams().nameString(*c, node->name());
  if (!name) return;
  auto* top = static_cast<PlayerToplevel*>(parentObject->toplevel());
  const Utf8StringCopy text(name);
  runProtected(
      c,
      [&] {
        const Atom held = top->getPublicProperty(parentObject->asAtom(), text.c_str());
        if (!atomIsNullOrUndefined(held))
          top->setPublicProperty(parentObject->asAtom(), text.c_str(), kNullObjectAtom);
      },
      [](Exception*) {});
}

// ---- class objects ----

Atom constructUnlessPlayerOnly(ClassClosure* classObject, bool playerOnly, int32_t argc, Atom* argv) {
  if (playerOnly && !PlayerAvmCore::of(classObject->core())->nodeAwaitingScriptObject())
    throwCannotInstantiate(classObject);
  return classObject->ClassClosure::construct(argc, argv);
}

Atom DisplayObjectClassBase::construct(int32_t argc, Atom* argv) {
  return constructUnlessPlayerOnly(this, m_playerOnly, argc, argv);
}

ScriptObject* DisplayObjectClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<DisplayObject>(ivtable, ivtable, prototype);
}

Atom DisplayObjectClass::construct(int32_t, Atom*) { throwCannotInstantiate(this); }

String* securityContextUrl(AvmCore* core, const player::SecurityContext* context) {
  return core->newStringFromUtf8Z(context ? context->urlText() : "");
}

}  // namespace velmora
