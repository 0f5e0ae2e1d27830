// Proxy's own versions of the operations its subclasses override, in the
// proxy namespace: each raises the IllegalOperationError of its operation
// (2088 to 2093, then 2105 to 2107) without looking at its arguments.
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/Proxy.h"
#include "vm/abc/MethodEnv.h"

namespace velmora::abc::player {
namespace {

// The values are the error numbers themselves, passed on unchanged. The numbering has a gap, so
// kNextNameIndex needs its explicit value: counted on from 2093 it would become 2094.
enum ProxyError : uint32_t {
  kGetProperty = 2088,
  kSetProperty = 2089,
  kCallProperty = 2090,
  kHasProperty = 2091,
  kDeleteProperty = 2092,
  kGetDescendants = 2093,
  kNextNameIndex = 2105,
  kNextName = 2106,
  kNextValue = 2107,
};

// The methods below that have a result end in this call without a return statement, so it must
// never come back to them; [[noreturn]] tells the compiler that.
[[noreturn]] void notImplemented(MethodEnv* env, ProxyError id) {
  throwErrorByName(env, mn::IllegalOperationError, id);
}

}  // namespace

Atom Methods::Proxy_plumo_proxy_getProperty(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env, kGetProperty);
}

// Neither the name nor the value is kept before the error.
void Methods::Proxy_plumo_proxy_setProperty(MethodEnv* env, ScriptObject* self, Atom, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env, kSetProperty);
}

// The argument array is not opened, so a null or empty one gives 2090 as well.
Atom Methods::Proxy_plumo_proxy_callProperty(MethodEnv* env, ScriptObject* self, Atom, ArrayObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env, kCallProperty);
}

// The question is answered with an error, not with false, so overriding getProperty alone does not
// make this one usable.
AotBool Methods::Proxy_plumo_proxy_hasProperty(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env, kHasProperty);
}

AotBool Methods::Proxy_plumo_proxy_deleteProperty(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env, kDeleteProperty);
}

Atom Methods::Proxy_plumo_proxy_getDescendants(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env, kGetDescendants);
}

// Index 0 raises too, so an enumeration fails at its first step instead of looking empty.
int32_t Methods::Proxy_plumo_proxy_nextNameIndex(MethodEnv* env, ScriptObject* self, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env, kNextNameIndex);
}

String* Methods::Proxy_plumo_proxy_nextName(MethodEnv* env, ScriptObject* self, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env, kNextName);
}

// The index is not range-checked. The number differs from that of nextName, which tells a failed
// request for a value from one for a name.
Atom Methods::Proxy_plumo_proxy_nextValue(MethodEnv* env, ScriptObject* self, int32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  notImplemented(env, kNextValue);
}

}  // namespace velmora::abc::player
