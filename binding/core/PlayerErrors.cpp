// The player's error index and English texts, expanded from
// PlayerErrorList.h, and the placeholder filling of its messages.
#include "binding/core/PlayerErrors.h"

namespace velmora {

const ErrorIndexEntry kPlayerErrorIndex[kPlayerErrorCount + 1] = {
#define PLAYER_ERROR(name, id, text) {name, errorTextIndexOf(kPlayerErrorIds, name)},
#include "binding/core/PlayerErrorList.h"
#undef PLAYER_ERROR
    {0, 0},
};

const char* const kPlayerErrorTexts[kPlayerMessageLanguageCount * kPlayerErrorCount] = {
#define PLAYER_ERROR(name, id, text) text,
#include "binding/core/PlayerErrorList.h"
#undef PLAYER_ERROR
};

std::string fillMessagePlaceholders(std::string_view message, const std::array<const char*, 6>& arguments) {
  std::string out;
  out.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if (c != '%' || i + 1 == message.size()) {
      out += c;
      continue;
    }
    const char next = message[++i];
    if (next >= '1' && next <= '6' && arguments[size_t(next - '1')]) out += arguments[size_t(next - '1')];
  }
  return out;
}

}  // namespace velmora
