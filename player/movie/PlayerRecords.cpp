// The key-code tables of platform keys (special keys and a US layout for
// characters) and the shared-block header words.
#include "player/movie/PlayerRecords.h"

#include <cstring>

namespace player {

namespace {

struct KeyCodePair {
  int32_t platformKey;
  int32_t code;
};

// Special keys other than the function keys 41-55.
constexpr KeyCodePair kSpecialKeys[] = {
    {1, 37},   {2, 39},  {3, 36},  {4, 35},  {5, 45},  {6, 46},   {7, 12},   {8, 8},    {13, 13},
    {14, 38},  {15, 40}, {16, 33}, {17, 34}, {18, 9},  {19, 27},  {22, 19},  {23, 20},  {24, 144},
    {25, 145}, {32, 32}, {56, 91}, {57, 92}, {58, 93}, {101, 16}, {102, 17}, {103, 15}, {104, 18},
};

// Punctuation of a US layout: each pair of characters on one key gives its code.
struct PunctuationKey {
  const char* characters;
  int32_t code;
};
constexpr PunctuationKey kPunctuation[] = {
    {"!1", 49},  {"@2", 50},  {"#3", 51},  {"$4", 52},  {"%5", 53},   {"^6", 54},  {"&7", 55},
    {"*8", 56},  {"(9", 57},  {")0", 48},  {";:", 186}, {"=+", 187},  {",<", 188}, {"-_", 189},
    {".>", 190}, {"/?", 191}, {"`~", 192}, {"[{", 219}, {"\\|", 220}, {"]}", 221}, {"'\"", 222},
};

int32_t specialKeyCode(int32_t key) {
  if (key >= 41 && key <= 55) return key - 41 + 112;
  for (const KeyCodePair& pair : kSpecialKeys) {
    if (pair.platformKey == key) return pair.code;
  }
  return -1;
}

int32_t numericPadKeyCode(int32_t key) {
  if (key >= '0' && key <= '9') return key - '0' + 96;
  constexpr const char kOperators[] = "*+,-./";
  const char* at = key > 0 && key < 128 ? std::strchr(kOperators, key) : nullptr;
  return at && *at ? static_cast<int32_t>(at - kOperators) + 106 : 0;
}

int32_t characterKeyCode(int32_t key) {
  if (key < 0x21 || key > 0x7E) return key;
  if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
  for (const PunctuationKey& entry : kPunctuation) {
    if (entry.characters[0] == key || entry.characters[1] == key) return entry.code;
  }
  return key;
}

}  // namespace

int32_t platformKeyCode(int32_t platformKey, bool special, bool numericPad) {
  if (special) return specialKeyCode(platformKey);
  if (numericPad) return numericPadKeyCode(platformKey);
  return characterKeyCode(platformKey);
}

void KeyEventRecord::init(int32_t key, uint8_t specialKey, const uint8_t (&modifierBytes)[kModifierCount],
                          int32_t givenWord) {
  platformKey = key;
  cachedKeyCode = -1;
  special = specialKey;
  std::memcpy(modifiers, modifierBytes, sizeof modifiers);
  word = givenWord;
  lastWord = 0;
}

int32_t KeyEventRecord::keyCode() {
  if (cachedKeyCode != -1) return cachedKeyCode;
  cachedKeyCode = platformKeyCode(platformKey, special != 0, modifiers[kNumericPadModifier] != 0);
  return cachedKeyCode;
}

namespace {
int32_t* headerWords(uint8_t* block) { return reinterpret_cast<int32_t*>(block); }
}  // namespace

void LcdSharedHeader::attach(uint8_t* block, bool initialise) {
  m_block = block;
  if (!initialise || !block) return;
  int32_t* words = headerWords(block);
  words[0] = 1;
  words[1] = 1;
  block[kFlagOffset] = 0;
  words[3] = 0;
  words[2] = 0;
}

bool LcdSharedHeader::isValid() const { return m_block && headerWords(m_block)[0] == 1; }

void LcdSharedHeader::copyAccessor(LcdSharedHeader& target, const LcdSharedHeader& source) {
  target.m_sharedBase = source.m_block;
  target.m_block = nullptr;
}

}  // namespace player
