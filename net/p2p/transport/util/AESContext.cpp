// AESContext over libcrypto's AES-CBC (with AES-NI where the processor has
// it). This file holds every call into its cipher interface.
#include "net/p2p/transport/util/AESContext.h"

#include <openssl/evp.h>

#include <climits>
#include <cstring>

namespace RTMFPUtil {

AESContext::AESContext() = default;

// Freeing the cipher context wipes it, round keys included.
AESContext::~AESContext() { EVP_CIPHER_CTX_free(m_cipher); }

bool AESContext::setKey(const void* key, int keySize, int direction) {
  if (!key || keySize < kKey128 || keySize > kKey256) return false;
  static const EVP_CIPHER* (*const kCiphers[])() = {EVP_aes_128_cbc, EVP_aes_192_cbc, EVP_aes_256_cbc};
  const bool encrypting = direction == kEncrypt;
  // A new context, so that a failure keeps the earlier key.
  EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
  const uint8_t zeroIv[kBlockSize] = {};
  if (!cipher ||
      EVP_CipherInit_ex(cipher, kCiphers[keySize](), nullptr, static_cast<const unsigned char*>(key), zeroIv,
                        encrypting ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(cipher, 0) != 1) {
    EVP_CIPHER_CTX_free(cipher);
    return false;
  }
  EVP_CIPHER_CTX_free(m_cipher);
  m_cipher = cipher;
  m_encrypting = encrypting;
  m_keyed = true;
  return true;
}

bool AESContext::encryptBlock(const void* input, void* output) {
  uint8_t iv[kBlockSize] = {};
  return input && output && crypt(true, iv, input, 1, output);
}

bool AESContext::decryptBlock(const void* input, void* output) {
  uint8_t iv[kBlockSize] = {};
  return input && output && crypt(false, iv, input, 1, output);
}

bool AESContext::crypt(bool encrypting, void* iv, const void* input, uint32_t blockCount, void* output) {
  if (!readyFor(encrypting) || !iv || !input || !output) return false;
  if (blockCount == 0) return true;
  if (blockCount > uint32_t(INT_MAX) / kBlockSize) return false;
  const int bytes = int(blockCount * kBlockSize);
  // The IV for the next call: the last ciphertext block, which decryption
  // reads from its input.
  uint8_t next[kBlockSize];
  if (!encrypting) std::memcpy(next, static_cast<const uint8_t*>(input) + bytes - kBlockSize, kBlockSize);
  int written = 0;
  if (EVP_CipherInit_ex(m_cipher, nullptr, nullptr, nullptr, static_cast<const unsigned char*>(iv), -1) !=
          1 ||
      EVP_CipherUpdate(m_cipher, static_cast<unsigned char*>(output), &written,
                       static_cast<const unsigned char*>(input), bytes) != 1 ||
      written != bytes) {
    return false;
  }
  if (encrypting) std::memcpy(next, static_cast<const uint8_t*>(output) + bytes - kBlockSize, kBlockSize);
  std::memcpy(iv, next, kBlockSize);
  return true;
}

bool AESContext::cbcEncrypt(void* iv, const void* input, uint32_t blockCount, void* output) {
  return crypt(true, iv, input, blockCount, output);
}

bool AESContext::cbcDecrypt(void* iv, const void* input, uint32_t blockCount, void* output) {
  return crypt(false, iv, input, blockCount, output);
}

}  // namespace RTMFPUtil
