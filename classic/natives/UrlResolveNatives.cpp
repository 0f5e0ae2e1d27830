// The classic URL permission request (id 15): resolve(url) asks, for the
// receiver's own security context, whether its content may load the URL;
// the answer comes later as the receiver's "onResolveSuccess" or
// "onResolveFailure" with the URL text (ClassicLoadHost::resolveUrl).
// Nothing else answers: every other index, a missing or non-string URL, a
// receiver that is no object or has no context does nothing.
#include "classic/natives/ClassicLoadHost.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"

namespace classic {

void classicUrlResolveNative(ClassicNativeCall* call) {
  if (call->methodIndex != 0 || call->argc < 1 || !isStringKind(call->argv[0])) return;
  if (call->thisValue.kind() != kAtomObject) return;
  ScriptObject* self = objectOfAtom(call->thisValue);
  ClassicLoadHost* host = call->player->host().loads();
  if (!self || !self->securityContext() || !host) return;
  char* url = call->player->calls().atomToNewText(call->argv[0]);
  if (url) host->resolveUrl(self, url);
  gc::freeIfNotNull(url);
}

}  // namespace classic
