// The built-in missing-glyph font: the layout core's last fallback, a
// complete 724-byte OpenType font (make_notdef_font.py packs it) served by an
// in-memory source over bytes that live as long as the program.
#include "text/engine/font/FontSource.h"

namespace cts {
namespace {

constexpr uint8_t kNotdefFont[] = {
#include "text/engine/font/NotdefFont.inc"
};
static_assert(sizeof(kNotdefFont) == 724);

}  // namespace

FCM_FontSource* FCM_NewBuiltinNotdefSource(MemoryServices* memory, Status& status) {
  if (status != 0) return nullptr;
  return FCM_NewMemorySource(memory, status, kNotdefFont, sizeof(kNotdefFont), 0);
}

}  // namespace cts
