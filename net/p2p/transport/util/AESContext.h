// AES block encryption for packet and message protection: one context is
// keyed once for one direction, and offers the single-block operation and
// CBC over whole blocks. Padding, IV choice and authentication are the
// callers' business.
//
// Invariant: every operation on a context that is not keyed for its
// direction, or given a null pointer, returns false without touching its
// outputs (the IV included). The destructor wipes the key schedule.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

using EVP_CIPHER_CTX = struct evp_cipher_ctx_st;  // libcrypto's

namespace RTMFPUtil {

class IAESContext : public Object {
 public:
  virtual bool isDecryptor() = 0;
  virtual bool setKey(const void* key, int keySize, int direction) = 0;
  virtual bool encryptBlock(const void* input, void* output) = 0;
  virtual bool decryptBlock(const void* input, void* output) = 0;
  virtual bool cbcEncrypt(void* iv, const void* input, uint32_t blockCount, void* output) = 0;
  virtual bool cbcDecrypt(void* iv, const void* input, uint32_t blockCount, void* output) = 0;
};

class AESContext : public IAESContext {
 public:
  // Key size selectors of setKey.
  enum KeySize : int { kKey128 = 0, kKey192 = 1, kKey256 = 2 };
  // Directions of setKey: any value but kEncrypt keys for decryption.
  enum Direction : int { kEncrypt = 0, kDecrypt = 1 };
  static constexpr uint32_t kBlockSize = 16;

  AESContext();
  ~AESContext() override;

  // True also for a context never keyed.
  bool isDecryptor() override { return !m_encrypting; }
  // A null key or an unknown selector fails and keeps the earlier key.
  bool setKey(const void* key, int keySize, int direction) override;
  bool encryptBlock(const void* input, void* output) override;
  bool decryptBlock(const void* input, void* output) override;
  // The IV is read and left holding the last ciphertext block, so that
  // consecutive calls continue one stream. Encryption may work in place;
  // decryption's output must not overlap its input.
  bool cbcEncrypt(void* iv, const void* input, uint32_t blockCount, void* output) override;
  bool cbcDecrypt(void* iv, const void* input, uint32_t blockCount, void* output) override;

 private:
  bool readyFor(bool encrypting) const { return m_keyed && m_encrypting == encrypting; }
  bool crypt(bool encrypting, void* iv, const void* input, uint32_t blockCount, void* output);

  // CBC over the key with no padding; a single block is CBC from a zero IV.
  // Null until keyed.
  EVP_CIPHER_CTX* m_cipher = nullptr;
  bool m_encrypting = false;
  bool m_keyed = false;
};

}  // namespace RTMFPUtil
