// Hostile input: random and mutated texts through both tokenizers and the
// UTF-8 decoder. Each input sits in a buffer of exactly its size, so a read
// past the end shows under the address sanitizer; the checks here are that
// every pass ends in a result code and that decoding stays inside its room.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "player/util/TextConversions.h"
#include "player/util/XMLTokenizer.h"
#include "gc/alloc/SystemMemory.h"

namespace classic::test {
namespace {

const char* const kSeeds[] = {
    "<?xml version='1.0'?><!DOCTYPE d [<!ENTITY e 'v'>]><a b=\"&amp;&#65;&#x41;\" c='2'>t&lt;<![CDATA[x]]>"
    "<!-- c --><b/></a>",
    "<a k='&#300;&nbsp;&AMP;'>&#0x41;&#X41;&quot;</a>",
};

// Starts from one of the seeds and applies 0 to 11 edits, each replacing one byte, erasing 1 to 4
// bytes or inserting one, so most of the markup usually survives. Erasing can empty the text,
// which ends the edits early.
std::string randomText(std::mt19937& random) {
  static const char kAlphabet[] = "<>/=!?-[]&#;x'\" \n\tabAD0123456789\xC3\xA9\xE2\x82\xF0\x80\xFF";
  std::string seed = kSeeds[random() % 2];
  // The bounds are inclusive and sizeof counts the closing zero, so sizeof - 2 is the index of the
  // last real byte, 0xFF.
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
  int edits = static_cast<int>(random() % 12);
  for (int i = 0; i < edits && !seed.empty(); ++i) {
    size_t at = random() % seed.size();
    switch (random() % 3) {
      case 0:
        seed[at] = kAlphabet[pick(random)];
        break;
      case 1:
        // The position is inside the string, and erase stops at its end if fewer bytes remain than
        // asked for.
        seed.erase(at, 1 + random() % 4);
        break;
      default:
        seed.insert(at, 1, kAlphabet[pick(random)]);
        break;
    }
  }
  // The tokenizers get a pointer and no length, so a zero inside the text would end it before the
  // end of the buffer.
  for (char& c : seed)
    if (c == 0) c = ' ';
  return seed;
}

TEST(HostileInput, TokenizersAndDecoderStayInsideTheirInput) {
  // A fixed seed repeats the same rounds on every run with the same library, so a failing round
  // can be reproduced.
  std::mt19937 random(4646);
  XMLToken token;
  XMLToken16 token16;
  for (int round = 0; round < 3000; ++round) {
    std::string text = randomText(random);
    std::vector<char> exact(text.begin(), text.end());
    exact.push_back(0);
    int version = 5 + static_cast<int>(random() % 4);
    bool skipWhite = random() & 1, useCodepage = random() & 1;

    XMLTokenizer tokenizer;
    tokenizer.init(exact.data(), version, useCodepage, false, skipWhite);
    tokenizer.m_condenseWhite = random() & 1;
    if (random() & 1) tokenizer.m_sourceEncoding = kEncodingSystemCodePage;
    // nextToken returns 0 for each token and another code at the end. The step limit turns a
    // tokenizer that stops advancing into a failure instead of a hang.
    int rc = 0, steps = 0;
    while ((rc = tokenizer.nextToken(token, kDefaultXMLEntities)) == 0) ASSERT_LT(++steps, 1000);
    EXPECT_TRUE(rc <= -1 && rc >= -8) << rc;

    // The decoder reads exactly the bytes (no terminator behind them).
    std::vector<char> bytes(text.begin(), text.end());
    int64_t counted = decodeUtf8(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr, 0);
    // One unit more than the room passed to the decoder, matching the bound of size + 1 checked
    // below.
    std::vector<char16_t> units(bytes.size() + 1);
    int64_t written = decodeUtf8(bytes.data(), static_cast<int64_t>(bytes.size()), units.data(),
                                 static_cast<int64_t>(bytes.size()));
    EXPECT_LE(written, static_cast<int64_t>(bytes.size()) + 1);
    // The two passes are compared only when the counting pass gives a result other than 0.
    if (counted != 0) {
      EXPECT_EQ(counted, written);
    }

    char16_t* wide = utf8ToUtf16Copy(exact.data());
    if (!wide) continue;
    size_t length = std::char_traits<char16_t>::length(wide);
    // The copy ends right at its terminator, and the original is freed before tokenizing, so the
    // tokenizer works on this buffer alone.
    std::vector<char16_t> wideExact(wide, wide + length + 1);
    gc::systemDelete(wide);
    XMLTokenizer16 tokenizer16;
    tokenizer16.init(wideExact.data(), 0, version, useCodepage, skipWhite);
    steps = 0;
    while ((rc = tokenizer16.nextToken(token16)) == 0) {
      ASSERT_LT(++steps, 1000);
      ASSERT_GE(token16.start, 0);
      ASSERT_LE(static_cast<size_t>(token16.start + token16.length), length);
      if (token16.hasEntity && token16.kind == kXMLText) {
        // decodeEntities works in place and gets no length, so the token's units are copied out
        // and given a terminator of their own.
        std::vector<char16_t> copy(wideExact.begin() + token16.start,
                                   wideExact.begin() + token16.start + token16.length);
        copy.push_back(0);
        size_t before = copy.size();
        tokenizer16.decodeEntities(copy.data());
        EXPECT_LE(std::char_traits<char16_t>::length(copy.data()) + 1, before);
      }
    }
    EXPECT_TRUE(rc <= -1 && rc >= -8) << rc;
  }
}

TEST(HostileInput, EntityDecodingNeverOutgrowsItsInput) {
  XMLTokenizer tokenizer;
  // Edge cases of references: a control character, 55296 (0xD800, a surrogate), the last code
  // point, no digits, a lone ampersand and zero.
  const char* texts[] = {"&#1;", "&#128;", "&#65535;", "&#55296;", "&#x10FFFF;", "&#;", "&", "&#00000;"};
  for (int version : {5, 8}) {
    for (bool useCodepage : {false, true}) {
      tokenizer.init("", version, useCodepage, false, false);
      for (const char* text : texts) {
        std::vector<char> buffer(text, text + strlen(text) + 1);
        tokenizer.decodeEntities(buffer.data(), kDefaultXMLEntities);
        EXPECT_LE(strlen(buffer.data()), strlen(text)) << text;
      }
    }
  }
}

}  // namespace
}  // namespace classic::test
