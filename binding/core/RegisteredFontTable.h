// RegisteredFontTable: the fonts that scripts registered with
// Font.registerFont, as the movie reader's font lookup asks for them by key
// (the font name, a space and the style word). The Font class object of a
// top level (binding/text) is the table; the core reaches it by class id.
#pragma once

namespace player {
struct CharacterDefinition;
}

namespace velmora {

class RegisteredFontTable {
 public:
  // The font character of the font registered under the key: from the
  // "embeddedCFF" list when font4 is set, else from the "embedded" one;
  // none when no font is registered there under the key.
  virtual player::CharacterDefinition* registeredFont(const char* key, bool font4) = 0;

 protected:
  ~RegisteredFontTable() = default;
};

}  // namespace velmora
