// The transport's crypto primitives against OpenSSL's libcrypto on the
// shapes a session meets: AES-128-CBC and HMAC-SHA-256 (key set once) of a
// 1,200-byte packet, and one 2048-bit modular exponentiation with a
// full-length exponent, as a Diffie-Hellman public value costs. The end of
// the run prints the time ratios (below 1: the project is faster).
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

#include "bench/RatioReporter.h"
#include "gc/heap/GCHeap.h"
#include "net/p2p/transport/util/AESContext.h"
#include "net/p2p/transport/util/DiffieHellmanContext.h"
#include "net/p2p/transport/util/HMACSHA256Context.h"

namespace {

constexpr size_t kPacketSize = 1200;  // whole AES blocks
constexpr size_t kPrimeSize = 256;

std::vector<uint8_t> randomBytes(size_t count, uint32_t seed) {
  std::mt19937 engine(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = uint8_t(engine());
  return bytes;
}

const std::vector<uint8_t> kPacket = randomBytes(kPacketSize, 1);
const std::vector<uint8_t> kKey = randomBytes(32, 2);
const std::vector<uint8_t> kIv = randomBytes(16, 3);
const std::vector<uint8_t> kExponent = randomBytes(kPrimeSize, 4);

// The 2048-bit MODP prime, taken from libcrypto for both sides.
std::vector<uint8_t> modp2048() {
  BIGNUM* prime = BN_get_rfc3526_prime_2048(nullptr);
  std::vector<uint8_t> bytes(BN_num_bytes(prime));
  BN_bn2bin(prime, bytes.data());
  BN_free(prime);
  return bytes;
}

void BM_AESCBCEncrypt(benchmark::State& state) {
  RTMFPUtil::AESContext context;
  context.setKey(kKey.data(), RTMFPUtil::AESContext::kKey128, RTMFPUtil::AESContext::kEncrypt);
  std::vector<uint8_t> out(kPacketSize);
  for (auto _ : state) {
    uint8_t iv[16];
    std::copy(kIv.begin(), kIv.end(), iv);
    context.cbcEncrypt(iv, kPacket.data(), kPacketSize / 16, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kPacketSize);
}

void BM_LibcryptoAESCBCEncrypt(benchmark::State& state) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, kKey.data(), kIv.data());
  EVP_CIPHER_CTX_set_padding(context, 0);
  std::vector<uint8_t> out(kPacketSize);
  for (auto _ : state) {
    int written = 0;
    EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, kIv.data());
    EVP_EncryptUpdate(context, out.data(), &written, kPacket.data(), int(kPacketSize));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(context);
  state.SetBytesProcessed(state.iterations() * kPacketSize);
}

void BM_HMACSHA256(benchmark::State& state) {
  RTMFPUtil::HMACSHA256Context context;
  context.setKey(kKey.data(), uint32_t(kKey.size()));
  uint8_t tag[32];
  for (auto _ : state) {
    context.restart();
    context.update(kPacket.data(), uint32_t(kPacketSize));
    context.finish(tag);
    benchmark::DoNotOptimize(tag);
  }
  state.SetBytesProcessed(state.iterations() * kPacketSize);
}

void BM_LibcryptoHMACSHA256(benchmark::State& state) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX* context = EVP_MAC_CTX_new(mac);
  char digest[] = "SHA256";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                         OSSL_PARAM_construct_end()};
  EVP_MAC_init(context, kKey.data(), kKey.size(), params);
  uint8_t tag[32];
  for (auto _ : state) {
    size_t length = 0;
    EVP_MAC_init(context, nullptr, 0, nullptr);  // the same key, a new message
    EVP_MAC_update(context, kPacket.data(), kPacketSize);
    EVP_MAC_final(context, tag, &length, sizeof tag);
    benchmark::DoNotOptimize(tag);
  }
  EVP_MAC_CTX_free(context);
  EVP_MAC_free(mac);
  state.SetBytesProcessed(state.iterations() * kPacketSize);
}

// Setting the key again drops the cached value, so each iteration computes
// g^x mod p afresh.
void BM_DHPublicKey(benchmark::State& state) {
  const std::vector<uint8_t> prime = modp2048();
  RTMFPUtil::DiffieHellmanContext context;
  context.setGenerator(2);
  context.setPrime(prime.data(), uint32_t(prime.size()));
  for (auto _ : state) {
    context.setPrivateKey(kExponent.data(), uint32_t(kExponent.size()));
    benchmark::DoNotOptimize(context.publicKey(nullptr));
  }
}

// What libcrypto's key generation does: a constant-time exponentiation of
// the generator, read from and written to bytes.
void BM_LibcryptoModExp(benchmark::State& state) {
  BIGNUM* prime = BN_get_rfc3526_prime_2048(nullptr);
  BIGNUM* generator = BN_new();
  BN_set_word(generator, 2);
  BIGNUM* result = BN_new();
  BN_CTX* scratch = BN_CTX_new();
  std::vector<uint8_t> out(kPrimeSize);
  for (auto _ : state) {
    BIGNUM* exponent = BN_bin2bn(kExponent.data(), int(kExponent.size()), nullptr);
    BN_set_flags(exponent, BN_FLG_CONSTTIME);
    BN_mod_exp(result, generator, exponent, prime, scratch);
    BN_bn2bin(result, out.data());
    BN_clear_free(exponent);
    benchmark::DoNotOptimize(out.data());
  }
  BN_CTX_free(scratch);
  BN_free(result);
  BN_free(generator);
  BN_free(prime);
}

BENCHMARK(BM_AESCBCEncrypt);
BENCHMARK(BM_LibcryptoAESCBCEncrypt);
BENCHMARK(BM_HMACSHA256);
BENCHMARK(BM_LibcryptoHMACSHA256);
BENCHMARK(BM_DHPublicKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibcryptoModExp)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The byte buffers of the Diffie-Hellman context live in the heap's
  // non-collected allocator.
  gc::HeapConfig config;
  gc::heapConfigDefaults(config);
  (void)gc::heapCreate(config);  // a benchmark process has no heap yet
  bench::RatioReporter reporter("crypto time over libcrypto time:",
                                {{"BM_AESCBCEncrypt", "BM_LibcryptoAESCBCEncrypt"},
                                 {"BM_HMACSHA256", "BM_LibcryptoHMACSHA256"},
                                 {"BM_DHPublicKey", "BM_LibcryptoModExp"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  gc::heapDestroy();
  benchmark::Shutdown();
  return 0;
}
