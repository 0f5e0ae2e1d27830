// Shared pieces of the crypto adapter's tests: a seeded random source that
// records what it hands out (so a test knows every private key) and can be
// told to fail, the tests' own default key, options read back from bytes,
// and adapters made with them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "net/p2p/transport/BasicCryptoAdapter.h"
#include "net/p2p/transport/CryptoOptions.h"
#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/Vlu.h"
#include "net/p2p/transport/util/tests/CryptoTools.h"

namespace RTMFP::test {

using RTMFPUtil::test::Bytes;
using RTMFPUtil::test::hexOf;

class SeededRandom : public RTMFPUtil::IRandomNumberGenerator {
 public:
  explicit SeededRandom(uint32_t seed) : m_engine(seed) {}
  bool getRandomBytes(void* buffer, uint32_t length) override {
    if (failing) return false;
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = uint8_t(m_engine());
    draws.emplace_back(bytes, bytes + length);
    return true;
  }
  bool failing = false;
  std::vector<Bytes> draws;

 private:
  std::mt19937 m_engine;
};

// The tests' default key: any 16 bytes both sides share.
inline const uint8_t* testDefaultKey() {
  static const uint8_t key[16] = {'t', 'e', 's', 't', ' ', 'h', 'a', 'n',
                                  'd', 's', 'h', 'a', 'k', 'e', ' ', 'k'};
  return key;
}

struct ReadOption {
  bool marker;
  uint64_t type;
  Bytes value;
};

inline std::vector<ReadOption> optionsOf(const uint8_t* bytes, uint32_t length) {
  std::vector<ReadOption> options;
  OptionReader reader(bytes, length);
  Option option;
  while (reader.next(&option) == OptionReader::kOption) {
    options.push_back({option.marker, option.type, Bytes(option.value, option.value + option.valueLength)});
  }
  return options;
}
inline std::vector<ReadOption> optionsOf(const Bytes& bytes) {
  return optionsOf(bytes.data(), uint32_t(bytes.size()));
}

// An option list written by hand: (type, value) pairs, a type of -1 a marker.
inline Bytes optionList(const std::vector<std::pair<int, Bytes>>& options) {
  RTMFPUtil::Data data;
  for (const auto& [type, value] : options) {
    if (type < 0) {
      data.appendBytes("", 1);
    } else {
      RTMFPUtil::appendOption(uint64_t(type), value.data(), uint32_t(value.size()), &data);
    }
  }
  return Bytes(data.bytes(), data.bytes() + data.length());
}

// Takes a buffer from the memory hooks into bytes and frees it.
inline Bytes takeBuffer(uint8_t* buffer, uint32_t length) {
  Bytes bytes(buffer, buffer + length);
  rtmfpFree(buffer);
  return bytes;
}

class CryptoAdapterTest : public RTMFPUtil::test::UtilTest {
 protected:
  std::unique_ptr<BasicCryptoAdapter> makeAdapter(bool ephemeral, uint32_t seed, const char* host = nullptr,
                                                  const KeyingSettings& settings = KeyingSettings()) {
    randoms.push_back(new SeededRandom(seed));
    auto adapter =
        std::make_unique<BasicCryptoAdapter>(ephemeral, host, randoms.back(), testDefaultKey(), settings);
    return adapter;
  }
  void TearDown() override {
    for (SeededRandom* random : randoms) random->release();
    randoms.clear();
    UtilTest::TearDown();
  }
  Bytes certificateOf(BasicCryptoAdapter& adapter) {
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    EXPECT_TRUE(adapter.getNearEncodedCertificate(nullptr, 0, &bytes, &length));
    return takeBuffer(bytes, length);
  }
  // The far certificate as the other adapter decodes it.
  CryptoCert* farCertificate(BasicCryptoAdapter& reader, BasicCryptoAdapter& owner) {
    const Bytes bytes = certificateOf(owner);
    return reader.decodeCertificate(bytes.data(), uint32_t(bytes.size()));
  }

  std::vector<SeededRandom*> randoms;
};

}  // namespace RTMFP::test
