// libFuzzer target of the group specifier parse: any bytes as a specifier
// text, whole and behind "G:", through the check and the join. Nothing may
// read past the text (the address sanitizer catches it); the join must
// refuse whatever the check calls malformed, and a parse that succeeds
// must give an identity text that begins the specifier.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gc/heap/GCHeap.h"
#include "net/p2p/groups/api/GroupSpecifier.h"
#include "net/p2p/transport/BasicCryptoAdapter.h"

namespace {

// Deterministic bytes: the target checks parsing, not key quality.
class FuzzRandom : public RTMFPUtil::IRandomNumberGenerator {
 public:
  bool getRandomBytes(void* buffer, uint32_t length) override {
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = uint8_t(m_next++ * 97 + 3);
    return true;
  }

 private:
  uint32_t m_next = 1;
};

const uint8_t kGroupFuzzKey[16] = {};

RTMFP::BasicCryptoAdapter* groupFuzzAdapter() {
  static RTMFP::BasicCryptoAdapter* instance = [] {
    auto* random = new FuzzRandom;
    auto* made = new RTMFP::BasicCryptoAdapter(true, "fuzz.groups", random, kGroupFuzzKey);
    random->release();
    return made;
  }();
  return instance;
}

void parseBoth(std::string_view text) {
  const int32_t check = RTMFP::checkGroupSpecifier(text);
  const auto parsed = RTMFP::parseJoinSpecifier(text, *groupFuzzAdapter());
  if (check == RTMFP::kGroupSpecifierMalformed && parsed) std::abort();
  if (parsed && text.substr(0, parsed->identityLength) != parsed->identityText) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gc::HeapConfig config;
  config.initialBlocks = 64;
  if (!gc::heapCreate(config)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  parseBoth(raw);
  // The decoded bytes as hexadecimal digits, so that most inputs reach the
  // record walk.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "G:";
  for (size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[data[i] >> 4]);
    text.push_back(kDigits[data[i] & 0xF]);
  }
  parseBoth(text);
  return 0;
}
