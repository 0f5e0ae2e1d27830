// The core's error texts: the player's table searched first (with a
// debugger; without one every message is the bare "Error #" and the id),
// then the machine's; placeholder filling, the throw by class and id, and
// the diagnostic trace line.
#include <array>

#include "binding/core/PlayerAvmCore.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

String* PlayerAvmCore::getErrorMessage(int32_t id) {
  if (!debugger()) return AvmCore::formatErrorMessage(id);
  const int32_t language = messageLanguage();
  if (uint32_t(language) >= kPlayerMessageLanguageCount) return AvmCore::formatErrorMessage(id);
  const int32_t at = findErrorIndex(id, kPlayerErrorIndex, kPlayerErrorCount);
  if (at < 0) return AvmCore::formatErrorMessage(id);
  const char* text =
      kPlayerErrorTexts[uint32_t(language) * kPlayerErrorCount + kPlayerErrorIndex[at].textIndex];
  return newStringFromUtf8WithLength("Error #" + std::to_string(id) + ": " + text);
}

String* PlayerAvmCore::formatErrorMessage(int32_t id) {
  if (String* text = m_operations.errorMessage(*this, id)) return text;
  return getErrorMessage(id);
}

String* PlayerAvmCore::formatErrorMessage(int32_t id, const PlayerErrorArguments& arguments) {
  String* message = formatErrorMessage(id);
  if (!message) return emptyString();
  if (!debugger()) return message;
  // UTF-8 copies of the present arguments, alive while the text is filled.
  std::array<std::string, 6> copies;
  std::array<const char*, 6> texts = {};
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (!arguments[i]) continue;
    const Utf8StringCopy copy(arguments[i]);
    copies[i].assign(copy.c_str(), size_t(copy.length()));
    texts[i] = copies[i].c_str();
  }
  const Utf8StringCopy format(message);
  return newStringFromUtf8WithLength(
      fillMessagePlaceholders(std::string_view(format.c_str(), size_t(format.length())), texts));
}

void PlayerAvmCore::throwPlayerError(ClassClosure* errorClass, int32_t id,
                                     const PlayerErrorArguments& arguments) {
  throwErrorWithMessage(this, errorClass, id, formatErrorMessage(id, arguments));
}

void PlayerAvmCore::traceLine(std::string_view text) {
  // The platform's error display does nothing on this host, so the console
  // (the player's trace) is the one output.
  console().writeString(newStringFromUtf8WithLength(text)).writeChar('\n');
}

}  // namespace velmora
