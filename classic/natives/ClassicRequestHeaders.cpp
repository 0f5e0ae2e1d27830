// Reads a classic header array into name and value texts for player/url's
// builder (see the header).
#include "classic/natives/ClassicRequestHeaders.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "classic/calls/ScriptConversions.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"

namespace classic {

namespace {

// A script's "length" is any 32-bit value; a header list is short.
constexpr int32_t kMaxHeaderElements = 1 << 16;

struct FreeText {
  void operator()(char* text) const { gc::freeIfNotNull(text); }
};
using OwnedText = std::unique_ptr<char, FreeText>;

// New text of a string element; null for any other kind and empty text.
OwnedText elementText(ScriptObject* headers, int32_t index) {
  HeldAtom element;
  headers->getElement(index, element.atom);
  if (!isStringKind(element.atom)) return nullptr;
  return OwnedText(ScriptAtom::toEncodedTextCopy(element.atom));
}

}  // namespace

char* buildRequestHeaderText(const char* contentType, ScriptObject* headers, net::RequestHeaderErrors* errors,
                             net::CHTTPHeaderFilter* filter, bool* contentTypeSet) {
  std::vector<OwnedText> texts;
  std::vector<net::RequestHeaderPair> pairs;
  if (headers) {
    const int32_t count = std::min(headers->getLength(), kMaxHeaderElements);
    for (int32_t i = 0; i + 1 < count; i += 2) {
      OwnedText name = elementText(headers, i);
      OwnedText value = elementText(headers, i + 1);
      if (!name || !value) continue;
      pairs.push_back({name.get(), value.get()});
      texts.push_back(std::move(name));
      texts.push_back(std::move(value));
    }
  }
  return net::buildRequestHeaderText(contentType, pairs, errors, filter, contentTypeSet);
}

}  // namespace classic
