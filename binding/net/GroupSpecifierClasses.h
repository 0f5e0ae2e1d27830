// GroupspecClass and GroupspecObject: the native half of
// plumo.net.GroupSpecifier, whose logic is compiled script. The class
// object serves its two static natives: random hexadecimal text from the
// kernel's cryptographic generator, and the SHA-256 digest of a whole
// byte array in hexadecimal (the network layer's one SHA-256).
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/net/AvmBridgeObject.h"

namespace velmora {

class GroupspecClass final : public PlayerClassClosure {
 public:
  // The longest random text, in bytes (two digits a byte).
  static constexpr uint32_t kMaxRandomBytes = 32;

  explicit GroupspecClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // Lower-case hexadecimal of length random bytes, interned; null above
  // kMaxRandomBytes or when the kernel gives no bytes.
  String* GetCryptoRandomString(uint32_t length);
  // The 64 lower-case digits of the digest of every byte of the array,
  // whatever its position, interned.
  String* calcSHA256Digest(ScriptObject* bytes);
};

class GroupspecObject final : public AvmBridgeObject {
 public:
  using AvmBridgeObject::AvmBridgeObject;
};

}  // namespace velmora
