// The helpers the AMF readers and writers share (see AmfSupport.h).
#include "binding/amf/AmfSupport.h"

#include <string>

#include "binding/data/DataIO.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/utils/ClassAliases.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora::amf {

// Turns stream bytes into strings and classes for the codecs and answers their questions about
// values, aliases and the running movie. The functions keep no state: they work from the top
// level, which a codec first gets from its stream here by an unchecked downcast, so that top level
// has to be a PlayerToplevel. Both string readers share one path that checks the count, fills a
// buffer and hands the text to a maker.
PlayerToplevel* playerToplevel(const DataIOBase& stream) {
  return static_cast<PlayerToplevel*>(stream.toplevel());
}

namespace {

// The domain the running code registers its aliases in; null (the top
// level's own registrations) when no code runs.
DomainEnv* aliasDomain(PlayerToplevel* top) {
  PlayerCodeContext* context = top->currentCodeContext();
  return context ? context->domainEnv : nullptr;
}

}  // namespace

// A null, zero-length or unregistered alias ends at Object, so a typed object of an unknown class
// is still read, as a plain one.
ClassClosure* classForAlias(PlayerToplevel* top, String* alias) {
  if (alias && alias->length()) {
    String* interned = top->core()->internString(alias);
    if (ClassClosure* found = top->classAliases()->classByAlias(aliasDomain(top), interned)) return found;
  }
  return top->objectClass();
}

String* aliasForTraits(PlayerToplevel* top, Traits* instanceTraits) {
  String* alias = instanceTraits ? top->classAliases()->aliasOfInstanceTraits(instanceTraits) : nullptr;
  // The result is not null even without traits, so writeValue can test its length() at once.
  return alias ? alias : top->core()->emptyString();
}

bool isExternalizable(PlayerToplevel* top, Traits* instanceTraits) {
  Traits* face = top->instanceTraitsById(kExternalizableClassId);
  return instanceTraits && face && instanceTraits->isSubtypeOf(face);
}

bool allowsVersion10Types(PlayerToplevel* top) { return top->playerCore()->effectiveMovieVersion() > 9; }

bool isFunction(Atom value) {
  return atomIsObject(value) && dynamic_cast<FunctionObject*>(static_cast<ScriptObject*>(atomPtr(value)));
}

void nestingCheck(PlayerToplevel* top) { top->core()->stackCheck(nullptr); }

// The 64-bit count leaves room for a product: 0x20000000 items of 8 bytes make 0x100000000, which
// would wrap to 0 in 32 bits.
void checkAvailable(DataInput& input, uint64_t count) {
  if (count > input.available()) input.throwEOFError();
}

namespace {

// The n bytes as a string made by make (n > 0, checked against available()).
template <class Make>
String* readUtf8(DataInput& input, uint32_t n, Make&& make) {
  checkAvailable(input, n);
  // Names and short texts need no heap buffer.
  char local[256];
  std::string large;
  char* bytes = local;
  // 256 bytes still fit the local buffer; 257 take the heap one.
  if (n > sizeof local) {
    large.resize(n);
    bytes = large.data();
  }
  input.read(bytes, n);
  // The view points into a buffer that goes when this returns, so make must not keep it.
  return make(std::string_view(bytes, n));
}

}  // namespace

String* readUtf8String(DataInput& input, uint32_t n) {
  AvmCore* core = input.toplevel()->core();
  if (n == 0) return core->emptyString();
  return readUtf8(input, n, [&](std::string_view text) { return core->newStringFromUtf8WithLength(text); });
}

// Interning gives equal names the same atom, which is what a member batch compares when it follows
// a run.
String* readUtf8Name(DataInput& input, uint32_t n) {
  AvmCore* core = input.toplevel()->core();
  if (n == 0) return core->emptyString();
  return readUtf8(input, n, [&](std::string_view text) { return core->internUtf8(text); });
}

}  // namespace velmora::amf
