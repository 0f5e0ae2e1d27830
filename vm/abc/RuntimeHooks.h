// The seams between the pools, methods and environments of this folder and
// the parts of the virtual machine that come later (top level and error
// classes, domains, scope chains, vtables, script objects, the verifier).
// Each hook is one function pointer; the later part installs its function
// at start-up and tests install small fakes. Until then every hook has a
// conservative default (listed beside it).
//
// Invariant: throwError never returns; the callers rely on it (the wrapper
// throwVmError aborts the process if a hook breaks that rule).
#pragma once

#include <cstdint>

#include "vm/core/Atom.h"
#include "vm/core/ErrorMessages.h"

namespace gc {
class GC;
}

namespace velmora {

class AvmCore;
class AbcEnv;
class ClassClosure;
class Domain;
class MethodEnv;
class MethodInfo;
class Namespace;
class ScopeChain;
class ScopeTypeChain;
class ScriptMethodEnv;
class ScriptObject;
class String;
class Toplevel;
class Traits;
class VTable;

// The static description of a scope chain and the chain itself
// (vm/core/ScopeChain.h).
using ScopeTypeList = ScopeTypeChain;
using RuntimeScopeChain = ScopeChain;

// The error classes these parts raise.
enum class ErrorClass : uint8_t {
  kError,
  kTypeError,
  kReferenceError,
  kArgumentError,
  kVerifyError,
  kRangeError,
  kEvalError,
  kSecurityError,
};

// The text of an error class ("VerifyError"...).
const char* errorClassName(ErrorClass errorClass);

struct RuntimeHooks {

  // Environments. Defaults: null.
  // Allocates the activation vtable of the traits, derives its scope
  // chain from the environment's with the list and resolves it.
  VTable* (*buildActivationVTable)(MethodEnv* env, Traits* activationTraits, ScopeTypeList* list);
  ScriptObject* (*newActivationObject)(MethodEnv* env, VTable* vtable);
  ScriptObject* (*newCatchScopeObject)(MethodEnv* env, Traits* traits);

  // The QName objects of the XML classes. Reads a QName object's URI (null atom for any namespace), local name
  // and attribute flag; default false (not understood: treated as an
  // ordinary object).
  bool (*readQName)(ScriptObject* qname, Atom& uri, String*& localName, bool& attribute);
  // A new QName of the top level's QName class naming an attribute with
  // the local name; default null (toAttributeName raises Error 1001).
  ScriptObject* (*newAttributeQName)(Toplevel* toplevel, Atom localName);
};

// The process's hooks (code addresses only, no runtime state).
RuntimeHooks& runtimeHooks();
// Puts every hook back to its default.
void resetRuntimeHooks();

// Raises the error through the hook; never returns.
[[noreturn]] void throwVmError(AvmCore* core, Toplevel* toplevel, ErrorClass errorClass, int32_t id,
                               String* arg1 = nullptr, String* arg2 = nullptr, String* arg3 = nullptr);

}  // namespace velmora
