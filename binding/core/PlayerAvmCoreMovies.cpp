// Movie code: a movie's byte-code block handed to the machine, the
// initialisers that wait for the end of the frame's code tags, and the
// symbol-class pairs that bind library characters to script classes.
// Every entry runs inside an exception frame and reports what escapes;
// none passes an error on to the movie reader.
#include <optional>
#include <string>

#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/SymbolClassTable.h"
#include "binding/core/UncaughtErrorReport.h"
#include "player/display/CharacterDefinition.h"
#include "player/url/UrlResolution.h"
#include "player/core/PlayerState.h"
#include "player/display/SObject.h"
#include "player/security/SecurityContext.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/ScriptBuffer.h"
#include "vm/core/debug/Profiler.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The kinds of character a symbol class may bind to: shapes, buttons,
// fonts, texts, sounds, sprites, morph shapes, edit texts, videos,
// bitmaps and binary data (8 and 11 are neither).
bool bindableKind(int32_t kind) { return kind >= 0 && kind <= 13 && kind != 8 && kind != 11; }

}  // namespace

String* PlayerAvmCore::runtimeRecordText(PlayerCoreOperations::RuntimeRecord which) {
  const std::optional<std::string> text = m_operations.runtimeRecord(*this, which);
  return text ? newStringFromUtf8Z(text->c_str()) : nullptr;
}

bool PlayerAvmCore::resolveRuntimeUrl(const char* urlText, const char* baseText, net::UrlResolution& out) {
  const std::optional<std::string> mapped =
      m_operations.mapRuntimeUrl(*this, urlText ? urlText : "", baseText ? baseText : "");
  if (!mapped) return false;
  out.resolve(mapped->c_str(), nullptr, false);
  return true;
}

std::string PlayerAvmCore::movieUrl(player::ScriptPlayer* movie) const {
  const auto found = m_movies.find(movie);
  return found == m_movies.end() ? std::string() : found->second.url;
}

PlayerToplevel* PlayerAvmCore::movieToplevel(player::ScriptPlayer* movie) const {
  const auto found = m_movies.find(movie);
  return found == m_movies.end() ? nullptr : found->second.toplevel;
}

player::SecurityContext* PlayerAvmCore::movieSecurityContext(player::ScriptPlayer* movie) const {
  const auto found = m_movies.find(movie);
  return found == m_movies.end() ? nullptr : found->second.securityContext;
}

void PlayerAvmCore::handOffAbcBlock(const uint8_t* bytes, size_t length, MovieScriptSite& site,
                                    bool queueInitialiser) {
  PlayerToplevel* toplevel = toplevelForMovie(site);
  player::ScriptPlayer* movie = site.movie();
  runProtectedEntry(
      this,
      [&] {
        // The buffer views the movie's bytes, which stay while its code can run.
        auto* buffer = new (gc()) ReadOnlyScriptBufferImpl(bytes, length);
        DomainEnv* domainEnv = movieDomainEnv(movie);
        auto* context = new (gc()) PlayerCodeContext(movie, site.securityContext(), domainEnv);
        CodeContextScope current(this, context);
        if (movie == m_parts.state.rootMovie) applyCompatibilityFlag(builtinPool());
        PoolObject* pool =
            parseActionBlock(this, buffer, toplevel, domainEnv->domain, nullptr, defaultApiVersion());
        applyCompatibilityFlag(pool);
        Toplevel* installed = toplevel;
        ScriptMethodEnv* entry = preparePool(this, pool, domainEnv, installed, context);
        if (!queueInitialiser) return;
        m_frames->initialiserContexts.add(context);
        m_frames->initialiserScripts.add(entry);
      },
      [&](Exception* exception) { reportUncaughtScriptError(this, exception, nullptr, toplevel); });
}

void PlayerAvmCore::runPendingInitialisers() {
  // Detached first: an initialiser that hands over another block queues
  // it for the next call.
  gc::PointerList<PlayerCodeContext*> contexts(gc());
  gc::PointerList<ScriptMethodEnv*> scripts(gc());
  for (uint32_t i = 0; i < m_frames->initialiserScripts.length(); ++i) {
    contexts.add(m_frames->initialiserContexts[i]);
    scripts.add(m_frames->initialiserScripts[i]);
  }
  m_frames->initialiserContexts.truncate(0);
  m_frames->initialiserScripts.truncate(0);
  for (uint32_t i = 0; i < scripts.length(); ++i) {
    ScriptMethodEnv* script = scripts[i];
    // A script already run on first use of one of its definitions is done.
    if (script->global()) continue;
    PlayerCodeContext* context = contexts[i];
    // The profiler learns whose code runs next.
    Profiler* profiler = this->profiler();
    if (profiler && profiler->enabled() && context->securityContext)
      profiler->dataEvent(context->securityContext->urlText());
    runProtectedEntry(
        this,
        [&] {
          CodeContextScope current(this, context);
          Atom argv[1] = {script->initGlobal()->asAtom()};
          script->method()->invoker()(script, 0, argv);
        },
        [&](Exception* exception) { reportUncaughtScriptError(this, exception, nullptr, nullptr); });
  }
}

void PlayerAvmCore::bindSymbolClass(MovieScriptSite& site, player::CharacterDefinition* character,
                                    const char* className) {
  PlayerToplevel* toplevel = toplevelForMovie(site);
  player::ScriptPlayer* movie = site.movie();
  player::SObject* root = site.rootNode();
  player::SecurityContext* reportContext = nullptr;
  ScriptObject* rootObject = root ? m_operations.scriptObjectOf(*this, root) : nullptr;
  if (rootObject && toplevel->isInstanceOfClassId(rootObject->asAtom(), p::cls::EventDispatcher))
    reportContext = m_operations.creationSecurityContext(rootObject);
  SymbolClassTable* table = toplevel->symbolClassTable(movie);
  if (!table) {
    table = toplevel->newSymbolClassTable(movie);
    toplevel->addMovie(movie);
  }
  runProtectedEntry(
      this,
      [&] {
        DomainEnv* domainEnv = movieDomainEnv(movie);
        String* name = newStringFromUtf8Z(className);
        // A name that no script of the domain defines is no class (1014);
        // the definition lookup alone would call it an undefined variable.
        const Multiname multiname = toplevel->parseQualifiedName(name);
        if (!domainEnv->findDefinition(multiname)) toplevel->throwReferenceErrorId(kUnknownClass, &multiname);
        ClassClosure* classObject = toplevel->findClassByName(domainEnv, name);
        if (character) {
          if (!bindableKind(character->kind)) toplevel->throwInvalidSwf(movie);
          table->bind(character, classObject);
          return;
        }
        Traits* sprite = toplevel->instanceTraitsById(p::cls::Sprite);
        if (!classObject->traits()->itraits->isSubtypeOf(sprite))
          toplevel->throwErrorOfClass(ErrorClass::kTypeError, kClassInheritSpriteLinkError,
                                      formatTraitsName(classObject->traits()->itraits));
        if (root && root->character()) table->bindCharacter(root->character(), classObject);
      },
      [&](Exception* exception) { reportUncaughtScriptError(this, exception, reportContext, toplevel); });
}

}  // namespace velmora
