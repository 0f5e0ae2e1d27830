// AESContext over mbed TLS's table-driven AES (with AES-NI where the
// processor has it). This file holds every call into its AES module.
#include "net/p2p/transport/util/AESContext.h"

namespace RTMFPUtil {

AESContext::AESContext() { mbedtls_aes_init(&m_aes); }

// mbedtls_aes_free overwrites the whole context, round keys included.
AESContext::~AESContext() { mbedtls_aes_free(&m_aes); }

bool AESContext::setKey(const void* key, int keySize, int direction) {
  if (!key || keySize < kKey128 || keySize > kKey256) return false;
  m_encrypting = direction == kEncrypt;
  const unsigned bits = 128 + 64 * unsigned(keySize);
  const auto* bytes = static_cast<const unsigned char*>(key);
  const int status = m_encrypting ? mbedtls_aes_setkey_enc(&m_aes, bytes, bits)
                                  : mbedtls_aes_setkey_dec(&m_aes, bytes, bits);
  m_keyed = status == 0;
  return m_keyed;
}

bool AESContext::encryptBlock(const void* input, void* output) {
  if (!readyFor(true) || !input || !output) return false;
  return mbedtls_aes_crypt_ecb(&m_aes, MBEDTLS_AES_ENCRYPT, static_cast<const unsigned char*>(input),
                               static_cast<unsigned char*>(output)) == 0;
}

bool AESContext::decryptBlock(const void* input, void* output) {
  if (!readyFor(false) || !input || !output) return false;
  return mbedtls_aes_crypt_ecb(&m_aes, MBEDTLS_AES_DECRYPT, static_cast<const unsigned char*>(input),
                               static_cast<unsigned char*>(output)) == 0;
}

bool AESContext::crypt(bool encrypting, void* iv, const void* input, uint32_t blockCount, void* output) {
  if (!readyFor(encrypting) || !iv || !input || !output) return false;
  if (blockCount == 0) return true;
  return mbedtls_aes_crypt_cbc(&m_aes, encrypting ? MBEDTLS_AES_ENCRYPT : MBEDTLS_AES_DECRYPT,
                               size_t(blockCount) * kBlockSize, static_cast<unsigned char*>(iv),
                               static_cast<const unsigned char*>(input),
                               static_cast<unsigned char*>(output)) == 0;
}

bool AESContext::cbcEncrypt(void* iv, const void* input, uint32_t blockCount, void* output) {
  return crypt(true, iv, input, blockCount, output);
}

bool AESContext::cbcDecrypt(void* iv, const void* input, uint32_t blockCount, void* output) {
  return crypt(false, iv, input, blockCount, output);
}

}  // namespace RTMFPUtil
