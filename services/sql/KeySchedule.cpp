// The key schedule over OpenSSL's AES-128 (see the header).
#include "services/sql/KeySchedule.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace services::sql {

// Turns key bytes into a ready AES-128 context and encrypts single blocks with it. expandKey
// builds the state, copyFrom goes through it again, and aesEncryptBlock and sameKey only read it.
// A null context_ marks the schedule without a key, so a rebuild starts from clear and a failed
// expansion ends there.
KeySchedule::~KeySchedule() { clear(); }

void KeySchedule::clear() {
  EVP_CIPHER_CTX_free(context_);  // cleanses the expanded round keys
  context_ = nullptr;
  OPENSSL_cleanse(key_, sizeof key_);
  keyLength_ = 0;
}

bool KeySchedule::expandKey(std::span<const uint8_t> key) {
  // The span must not view this object's own key_, which is wiped here before it is read.
  clear();
  if (key.empty()) return true;
  keyLength_ = uint8_t(key.size() < kKeyBytes ? key.size() : kKeyBytes);
  for (size_t i = 0; i < kKeyBytes; ++i) key_[i] = key[i % key.size()];
  context_ = EVP_CIPHER_CTX_new();
  if (context_ == nullptr || EVP_EncryptInit_ex(context_, EVP_aes_128_ecb(), nullptr, key_, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(context_, 0) != 1) {
    clear();
    return false;
  }
  return true;
}

bool KeySchedule::copyFrom(const KeySchedule& other) {
  if (&other == this) return true;
  if (other.noKey()) {
    clear();
    return true;
  }
  // The cycled bytes expand to themselves.
  uint8_t key[kKeyBytes];
  for (size_t i = 0; i < kKeyBytes; ++i) key[i] = other.key_[i];
  const bool expanded = expandKey(key);
  OPENSSL_cleanse(key, sizeof key);
  // expandKey was given 16 bytes and recorded 16, so the source's length, such as 5, is put back.
  keyLength_ = other.keyLength_;
  return expanded;
}

bool KeySchedule::aesEncryptBlock(const uint8_t in[kBlockBytes], uint8_t out[kBlockBytes]) const {
  if (context_ == nullptr) return false;
  int length = 0;
  return EVP_EncryptUpdate(context_, out, &length, in, int(kBlockBytes)) == 1 && length == int(kBlockBytes);
}

bool KeySchedule::sameKey(const KeySchedule& other) const {
  if (noKey() || other.noKey()) return noKey() == other.noKey();
  return CRYPTO_memcmp(key_, other.key_, kKeyBytes) == 0;
}

}  // namespace services::sql
