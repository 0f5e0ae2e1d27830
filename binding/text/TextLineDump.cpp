// The dump natives (see TextLineDump.h): the layout core's dump of each
// line's program, with the text block class answering the owner's
// questions, under the core lock while the font cache is asked.
#include "binding/text/TextLineDump.h"

#include <optional>
#include <string>

#include "binding/core/PlayerToplevel.h"
#include "binding/text/TextBlockClasses.h"
#include "binding/text/TextLineClasses.h"
#include "library/player/playerAbc/text/engine/TextBlock.h"
#include "text/engine/lines/LineDump.h"
#include "text/engine/services/CoreServices.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

namespace p = abc::player;

String* dumpTextLines(PlayerToplevel* toplevel, TextLineObject* first, bool wholeBlock) {
  if (!wholeBlock && (!first || !first->isValid())) return nullptr;
  cts::LineDumper dumper;
  dumper.out = "<?xml version='1.0' encoding='UTF-8'?>\n";
  AvmCore* core = toplevel->core();
  cts::CoreServicesSlot* slot = textCoreServicesOf(core);
  cts::CoreServices* services = slot ? slot->services() : nullptr;
  std::optional<cts::CoreLockScope> lock;
  if (services) {
    lock.emplace(slot->lock());
    dumper.fontCache = services->fontCache;
  }
  auto* owner = static_cast<TextBlockClass*>(toplevel->getClassById(p::cls::TextBlock));
  if (wholeBlock) {
    dumper.out += "<block>\n";
    dumper.depth = 1;
  }
  for (TextLineObject* line = first; line && line->isValid(); line = wholeBlock ? line->next() : nullptr) {
    const cts::LineIterator* iterator = line->lineIterator();
    cts::dumpLine(dumper, owner, iterator ? iterator->program() : nullptr,
                  iterator ? iterator->rotation() : 0);
  }
  if (wholeBlock) {
    dumper.depth = 0;
    dumper.out += "</block>\n";
  }
  return core->newStringFromUtf8WithLength(dumper.out);
}

}  // namespace velmora
