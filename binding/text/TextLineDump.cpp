// The dump natives (see TextLineDump.h): the layout core's dump of each
// line's program, each line answering the owner's questions, under the
// core lock while the font cache is asked.
#include "binding/text/TextLineDump.h"

#include <optional>
#include <string>

#include "binding/core/PlayerToplevel.h"
#include "binding/text/TextBlockClasses.h"
#include "binding/text/TextLineClasses.h"
#include "binding/display/ContainerClasses.h"
#include "binding/text/ContentElementClasses.h"
#include "player/display/CharacterDefinition.h"
#include "text/engine/font/Font.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "text/engine/lines/LineDump.h"
#include "text/engine/services/CoreServices.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

namespace {

// The dump's owner of one line: an embedded font's player record is the
// font character that holds it, and an inline object's display object is
// its element's holder.
class LineOwner final : public cts::LineDumpOwner {
 public:
  LineOwner(AvmCore* core, const cts::LineIterator* iterator) : m_core(core), m_iterator(iterator) {}

  // An embedded font's client data is its font character (the built-in
  // fallback's record has no name).
  bool fontRecord(const cts::ZVS_FCM_Font_* font, std::string& name, uint32_t& styleFlags) override {
    auto* record = static_cast<const player::CharacterDefinition*>(
        cts::FCM_GetClientData(const_cast<cts::ZVS_FCM_Font_*>(font)));
    if (!record || record->kind != player::kFontCharacter || !record->kindData.font.font4Name) return false;
    name = record->kindData.font.font4Name;
    styleFlags = record->kindData.font.fontFlags & 3u;
    return true;
  }
  int32_t graphicChildIndex(uint32_t, uint32_t clientWord) override {
    const Atom found = m_iterator ? m_iterator->graphicElementFor(clientWord) : kNullObjectAtom;
    if (!atomIsObject(found) || atomIsNull(found)) return -1;
    ScriptObject* holder = static_cast<GraphicElementObject*>(atomPtr(found))->getHolder();
    int32_t index = -1;
    runProtected(
        m_core,
        [&] {
          auto* parent =
              holder ? static_cast<ContainerObject*>(static_cast<DisplayObject*>(holder)->parent()) : nullptr;
          if (parent) index = parent->getChildIndex(holder);
        },
        [&](Exception*) { index = -1; });
    return index;
  }

 private:
  AvmCore* m_core;
  const cts::LineIterator* m_iterator;
};

}  // namespace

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
  if (wholeBlock) {
    dumper.out += "<block>\n";
    dumper.depth = 1;
  }
  for (TextLineObject* line = first; line && line->isValid(); line = wholeBlock ? line->next() : nullptr) {
    const cts::LineIterator* iterator = line->lineIterator();
    LineOwner owner(core, iterator);
    cts::dumpLine(dumper, &owner, iterator ? iterator->program() : nullptr,
                  iterator ? iterator->rotation() : 0);
  }
  if (wholeBlock) {
    dumper.depth = 0;
    dumper.out += "</block>\n";
  }
  return core->newStringFromUtf8WithLength(dumper.out);
}

}  // namespace velmora
