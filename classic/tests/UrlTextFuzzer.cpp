// libFuzzer entry of URL text (clang builds only): the first byte picks the
// options, the rest is a base URL and a URL separated by the first line
// feed. The URL is parsed on its own, joined to the base as a movie's
// relative load is, canonicalized as a local path, and read by the text
// rules that security decisions use; the same text is then read as
// URL-encoded variables, as loadVariables and the start-up variables bring
// it. Everything here is plain memory: no player is needed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "classic/paths/UrlVariables.h"
#include "gc/alloc/SystemMemory.h"
#include "player/url/UrlResolution.h"

namespace {

void readUrl(const std::string& text, const std::string& baseText, uint8_t mode) {
  net::UrlResolution base;
  base.resolve(baseText.c_str(), nullptr, false);
  net::UrlResolution url;
  url.resolve(text.c_str(), &base, (mode & 1) != 0);
  url.isAbsolute();
  url.comparisonHost();
  net::UrlResolution root;
  url.serverRoot(root);
  player::PlumoString out;
  url.domainName(out, nullptr, (mode & 2) != 0);
  if (mode & 4) url.convertToUtf8(true);
  net::UrlResolution copy(url);
  copy.resolvePath(text.c_str(), (mode >> 3) & 1, (mode & 0x10) != 0);

  if (char* joined = net::resolveRelativeUrl(baseText.c_str(), text.c_str(), (mode & 0x20) != 0))
    gc::systemDelete(joined);
  const char* cursor = text.c_str();
  if (char* trimmed = net::trimAndEscapeSpaces(&cursor)) gc::systemDelete(trimmed);
  player::PlumoString host;
  int32_t port = 0;
  net::parseAuthority(text.c_str(), host, port);
  net::parseHostPort(text.c_str(), host, port);
  player::PlumoString scratch;
  net::stripDefaultPort(text.c_str(), scratch);
  net::normalizeLocalUrl(text.c_str(), scratch);
  net::normalizeDotSegments(text.c_str(), scratch);
  net::pathClimbsAboveRoot(text.c_str(), (mode & 0x40) != 0);
  net::unescapeDotsAndSlashes(text.c_str(), scratch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string whole(reinterpret_cast<const char*>(data + 1), size - 1);
  // The whole input as URL-encoded variables: a body read in its own bounds.
  size_t pairs = 0;
  classic::decodeUrlVariablePairs(whole, (mode & 0x80) != 0, 5 + mode % 6, (mode & 0x40) != 0,
                                  [&](const std::string&, const std::string&) { ++pairs; });
  // URLs reach the parser as C strings: a NUL ends them.
  std::string text = whole, baseText;
  if (const size_t cut = whole.find('\n'); cut != std::string::npos) {
    baseText = whole.substr(0, cut);
    text = whole.substr(cut + 1);
  }
  text = text.c_str();
  baseText = baseText.c_str();
  readUrl(text, baseText, mode);
  return 0;
}
