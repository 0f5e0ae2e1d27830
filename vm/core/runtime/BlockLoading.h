// Loading byte-code blocks into a domain: parse a block into a pool, bind
// the pool to a domain environment through an AbcEnv, make one script
// environment per script, publish each script's names, and run the main
// (last) script's initializer with its global object.
//
// Invariants: a name already defined in a table keeps its first definition
// (a later block never replaces it); a script's initializer runs at most
// once, since its global object is stored in its environment before it runs
// (for the main script of a new toplevel, as the toplevel is built);
// whatever a main script throws, the core's exception-frame, method-frame
// and call-stack chains are back as they were before handlePool when the
// exception leaves it.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"
#include "vm/core/errors/ErrorMessages.h"

namespace velmora {

class AbcEnv;
class AvmCore;
class CodeContext;
class Domain;
class DomainEnv;
class Namespace;
class PoolObject;
class ScriptBufferImpl;
class ScriptMethodEnv;
class ScriptObject;
class Toplevel;
class Traits;
struct AotBinding;

// Parses the block into a pool of the domain.
[[nodiscard]] PoolObject* parseActionBlock(AvmCore* core, ScriptBufferImpl* code, Toplevel* toplevel,
                                           Domain* domain, const AotBinding* binding, uint32_t api);

// Publishes every binding of the script traits under env: names whose
// namespace has no prefix in the block's private table, the others in the
// domain's table. A name that already has a definition is skipped.
void exportDefinitions(AvmCore* core, Traits* scriptTraits, ScriptMethodEnv* env);

// The set-up every script gets, the main script of a new toplevel
// included: bindings, the script VTable over the toplevel's Object VTable,
// the scope chain with dxns as default XML namespace, the initializer
// environment (stored as the VTable's), and the script's names exported.
ScriptMethodEnv* setUpScript(AvmCore* core, Toplevel* toplevel, AbcEnv* abcEnv, Traits* scriptTraits,
                             Namespace* dxns);

// setUpScript with the caller's public namespace, then the initializer's
// declaring traits resolved with the toplevel.
ScriptMethodEnv* initScript(AvmCore* core, Toplevel* toplevel, AbcEnv* abcEnv, Traits* scriptTraits);

// Binds the pool to a domain environment (a new one over the builtin domain
// when null) and makes every script's environment; without a toplevel one
// is made and returned through it. The main script's environment.
ScriptMethodEnv* preparePool(AvmCore* core, PoolObject* pool, DomainEnv* domainEnv, Toplevel*& toplevel,
                             CodeContext* codeContext);

// preparePool, then the main script's initializer run with the global
// object inside an exception frame; its exception passes through unchanged.
Atom handlePool(AvmCore* core, PoolObject* pool, DomainEnv* domainEnv, Toplevel*& toplevel,
                CodeContext* codeContext);

// The global object of a script environment: a plain object of the script's
// VTable (linked first, when it is not yet) whose delegate is the toplevel's
// Object prototype, null while that class does not exist (the hook that
// ScriptMethodEnv::initGlobal calls).
ScriptObject* newScriptGlobalObject(ScriptMethodEnv* env);

}  // namespace velmora
