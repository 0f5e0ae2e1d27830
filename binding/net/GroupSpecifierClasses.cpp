// The group specifier's two static natives (see GroupSpecifierClasses.h).
#include "binding/net/GroupSpecifierClasses.h"

#include "binding/core/PlayerToplevel.h"
#include "binding/data/ByteArrayObject.h"
#include "net/p2p/player/GroupspecInfo.h"
#include "net/sockets/NetworkDigests.h"
#include "player/util/RandomBytes.h"

namespace velmora {

namespace {

// Two digits a byte, so 32 bytes give 64 digits; a null buffer from the conversion becomes the
// empty string.
String* internedHexText(AvmCore* core, const uint8_t* bytes, uint32_t length) {
  const player::PlumoString text = net::hexTextOfBytes(bytes, length);
  return core->internLatin1(text.c_str() ? text.c_str() : "");
}

}  // namespace

ScriptObject* GroupspecClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<GroupspecObject>(ivtable, ivtable, prototype);
}

String* GroupspecClass::GetCryptoRandomString(uint32_t length) {
  // The bound must come before the fill, as the stack buffer holds exactly the maximum: 32 passes,
  // 33 gives null.
  if (length > kMaxRandomBytes) return nullptr;
  uint8_t bytes[kMaxRandomBytes];
  // A failed fill matters only when bytes were asked for; length 0 yields the empty string either
  // way.
  if (!platform::fillCryptoRandomBytes(bytes, int32_t(length)) && length > 0) return nullptr;
  return internedHexText(core(), bytes, length);
}

String* GroupspecClass::calcSHA256Digest(ScriptObject* bytes) {
  if (!bytes) static_cast<PlayerToplevel*>(toplevel())->checkNullArgument(kNullObjectAtom, "bytes");
  ByteArrayFile& file = static_cast<ByteArrayObject*>(bytes)->file();
  uint8_t digest[32];
  // A digest that cannot be computed gives the script null, so the uninitialized buffer is never
  // turned into text.
  if (!net::computeSHA256(file.data(), file.length(), digest)) return nullptr;
  return internedHexText(core(), digest, sizeof digest);
}

}  // namespace velmora
