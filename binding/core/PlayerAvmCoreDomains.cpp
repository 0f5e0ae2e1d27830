// Top levels per security domain and the player-wide objects. The first
// movie of a security domain that runs script makes the domain's top level
// over the builtin block, the player library's environment and an
// application domain above it; later movies of the domain share both. The
// stage, the application object, the network information object and the
// start-up object are made once per core, natively, with a code context
// current; the stage and the application object with the first movie that
// may have a stage.
//
// Invariant: the records live in rooted native memory (the core is not a
// collected object), so what they hold stays alive until teardown lets it
// go.
#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc/desktop/Clipboard.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/display/Stage.h"
#include "library/player/playerAbc/net/NetworkInfo.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/core/PlayerAvmCore.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"

namespace velmora {

namespace p = abc::player;

CodeContextScope::CodeContextScope(AvmCore* core, PlayerCodeContext* context)
    : m_core(core),
      m_record{core->currentMethodFrame,
               reinterpret_cast<uintptr_t>(context) | MethodFrameRecord::kCodeContext} {
  m_core->currentMethodFrame = &m_record;
}

CodeContextScope::~CodeContextScope() { m_core->currentMethodFrame = m_record.next; }

PlayerToplevel* PlayerAvmCore::toplevelForMovie(MovieScriptSite& site) {
  player::ScriptPlayer* movie = site.movie();
  player::SecurityContext* securityContext = site.securityContext();
  DomainScripts*& record = m_domains[site.securityDomain()];
  if (!record) record = new DomainScripts(gc());
  if (!record->toplevel) {
    // The record names the top level before the player library's scripts
    // run in it, as they may ask for the movie's environment.
    makeDomainToplevel(movie, securityContext, [&](PlayerToplevel* toplevel, DomainEnv* libraryEnv) {
      auto* applicationDomain = new (gc()) Domain(this, m_playerPool->domain);
      auto* applicationEnv = new (gc()) DomainEnv(this, applicationDomain, libraryEnv);
      record->toplevel = toplevel;
      record->libraryEnv = libraryEnv;
      record->applicationEnv = applicationEnv;
      m_movieEnvs[movie] = applicationEnv;
      m_movies[movie] = {toplevel, securityContext, site.url()};
    });
    PlayerToplevel* toplevel = record->toplevel;
    if (!stage() && site.domainMayHaveStage()) {
      createFirstStage(toplevel, new (gc()) PlayerCodeContext(movie, securityContext, record->libraryEnv));
    }
    return toplevel;
  }
  if (!m_movieEnvs.count(movie)) {
    m_movieEnvs[movie] = record->applicationEnv;
    m_movies[movie] = {record->toplevel, securityContext, site.url()};
    if (!stage() && site.domainMayHaveStage()) {
      createFirstStage(record->toplevel,
                       new (gc()) PlayerCodeContext(movie, securityContext, record->libraryEnv));
    }
  }
  return record->toplevel;
}

PlayerToplevel* PlayerAvmCore::makeDomainToplevel(
    player::ScriptPlayer* movie, player::SecurityContext* securityContext,
    const std::function<void(PlayerToplevel*, DomainEnv*)>& made) {
  CallStackEntry frame(this, sampler() ? sampler()->lookupFakeFrameName("[builtins]") : nullptr);
  auto* builtinEnv = new (gc()) DomainEnv(this, builtinDomain(), nullptr);
  auto* libraryEnv = new (gc()) DomainEnv(this, m_playerPool->domain, builtinEnv);
  auto* context = new (gc()) PlayerCodeContext(movie, securityContext, libraryEnv);
  Toplevel* prepared = nullptr;
  ScriptMethodEnv* builtinMain = preparePool(this, builtinPool(), builtinEnv, prepared, context);
  Atom argv[1] = {builtinMain->global()->asAtom()};
  builtinMain->method()->invoker()(builtinMain, 0, argv);
  auto* toplevel = static_cast<PlayerToplevel*>(prepared);
  toplevel->setOwnerMovie(movie);
  if (made) made(toplevel, libraryEnv);
  {
    PlayerLibraryInitialisation initialising(*this);
    preparePool(this, m_playerPool, libraryEnv, prepared, context);
  }
  toplevel->setPlayerDomainEnv(libraryEnv);
  // The stack overflow's error is built on the small reserve below the
  // limit: its class (and the builtin Error classes under it) is made
  // now, while the stack is plentiful, not on that reserve.
  toplevel->getClassById(p::cls::StackOverflowError);
  return toplevel;
}

DomainEnv* PlayerAvmCore::movieDomainEnv(player::ScriptPlayer* movie) const {
  const auto found = m_movieEnvs.find(movie);
  return found == m_movieEnvs.end() ? nullptr : found->second;
}

void PlayerAvmCore::releaseDomainScripts() {
  m_movieEnvs.clear();
  m_movies.clear();
  for (auto& entry : m_frameListeners) delete entry.second;
  m_frameListeners.clear();
  delete m_frames;
  m_frames = nullptr;
  for (auto& entry : m_domains) delete entry.second;
  m_domains.clear();
  delete m_objects;
  m_objects = nullptr;
}

PlayerAvmCore::PlayerObjects::~PlayerObjects() {
  gc::releaseRCPointer(&stage);
  gc::releaseRCPointer(&nativeApplication);
  gc::releaseRCPointer(&networkInfo);
  gc::releaseRCPointer(&startupObject);
  gc::releaseRCPointer(&runtimeVersion);
}

ScriptObject* PlayerAvmCore::createStage(PlayerToplevel* toplevel, PlayerCodeContext* codeContext) {
  ClassClosure* stageClass = toplevel->getClassById(p::cls::Stage);
  if (!stageClass) return nullptr;
  CodeContextScope current(this, codeContext);
  ScriptObject* stage = m_operations.constructPlayerObject(*this, toplevel, stageClass);
  m_operations.attachStage(*this, stage);
  PlayerObjects::hold(m_objects->stage, stage);
  return stage;
}

void PlayerAvmCore::createFirstStage(PlayerToplevel* toplevel, PlayerCodeContext* codeContext) {
  createStage(toplevel, codeContext);
  if (!nativeApplication())
    createNativeApplication(toplevel, internLatin1(kRuntimeVersion), kRuntimePatchLevel);
}

void PlayerAvmCore::createNativeApplication(PlayerToplevel* toplevel, String* runtimeVersion,
                                            uint32_t patchLevel) {
  CodeContextScope current(this, static_cast<PlayerCodeContext*>(toplevel->abcEnv()->codeContext));
  ClassClosure* applicationClass = toplevel->getClassById(p::cls::NativeApplication);
  if (!applicationClass) return;
  PlayerObjects::hold(m_objects->nativeApplication,
                      m_operations.constructPlayerObject(*this, toplevel, applicationClass));
  PlayerObjects::hold(m_objects->runtimeVersion, runtimeVersion);
  m_runtimePatchLevel = patchLevel;
}

ScriptObject* PlayerAvmCore::networkInfo(PlayerToplevel* toplevel) {
  if (!toplevel || m_objects->networkInfo) return m_objects->networkInfo;
  if (ClassClosure* networkInfoClass = toplevel->getClassById(p::cls::NetworkInfo))
    PlayerObjects::hold(m_objects->networkInfo, constructNative(toplevel, networkInfoClass));
  return m_objects->networkInfo;
}

void PlayerAvmCore::createStartupObject(PlayerToplevel* toplevel, PlayerCodeContext* codeContext) {
  CodeContextScope current(this, codeContext);
  PlayerObjects::hold(m_objects->startupObject, toplevel->constructWithSignature(toplevel->objectClass()));
  toplevel->getClassById(p::cls::Clipboard);
}

}  // namespace velmora
