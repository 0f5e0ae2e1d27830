// The library's ordering functions.
#include "net/p2p/transport/util/Orderer.h"

#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/Sockaddr.h"

namespace RTMFPUtil {

namespace {

// Supplies the less-than and equality functions that sorted collections take in pairs. Keys arrive
// as untyped addresses and are cast to the type each function expects, so a pair must only be
// given keys of that type.
const Data* asData(const void* key) { return static_cast<const Data*>(key); }
const Sockaddr* asSockaddr(const void* key) { return static_cast<const Sockaddr*>(key); }
uint64_t storedIndex(const void* key) {
  const auto* words = static_cast<const uint32_t*>(key);
  // The shift happens in 64 bits: stored words 5 and 1 give 2^32 + 5.
  return uint64_t(words[1]) << 32 | words[0];
}

}  // namespace

bool identityEqual(const void* first, const void* second) { return first == second; }
bool addressLess(const void* first, const void* second) { return first < second; }

bool dataEqual(const void* first, const void* second) { return asData(first)->isEqual(asData(second)); }
// Different buffers can share a hash, so neither precedes the other and only `dataEqual` tells
// them apart.
bool dataHashLess(const void* first, const void* second) {
  return asData(first)->hash() < asData(second)->hash();
}

bool sockaddrEqual(const void* first, const void* second) {
  return asSockaddr(first)->isEqual(asSockaddr(second));
}
bool sockaddrHashLess(const void* first, const void* second) {
  return asSockaddr(first)->hash() < asSockaddr(second)->hash();
}

bool indexLess(const void* first, const void* second) { return storedIndex(first) < storedIndex(second); }
bool indexEqual(const void* first, const void* second) { return storedIndex(first) == storedIndex(second); }

}  // namespace RTMFPUtil
