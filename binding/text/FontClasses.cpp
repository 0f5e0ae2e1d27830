// The Font natives (see FontClasses.h).
#include "binding/text/FontClasses.h"

#include <string>
#include <string_view>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/TextEngineVocabulary.h"
#include "binding/text/TextFontSeams.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityScopes.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

namespace p = abc::player;

// Font flags of the definition tags.
constexpr uint8_t kFont4HasData = 0x04;
constexpr uint8_t kFontHasLayout = 0x80;
// Set, the entries of the glyph offset table take four bytes; clear, two.
constexpr uint8_t kFontWideOffsets = 0x08;
// The same bit as kFont4HasData. Which of the two it means depends on the kind of font, so
// font4Marker has to be looked at before the flag is tested.
constexpr uint8_t kFontWideCodes = 0x04;
// The name a DefineFont4 font without one is listed under.
constexpr const char* kNamelessFont4 = "Builtin-Notdef";
// Imports nest at most this deep when the movie fonts are listed.
constexpr int32_t kMaxImportDepth = 32;

// Indexed by the two low flag bits, so the order matters: 1 is bold, 2 is italic and 3 is both.
constexpr const char* kStyleNames[] = {"regular", "bold", "italic", "boldItalic"};

String* internUtf8(AvmCore* core, std::string_view text) {
  return core->internString(core->newStringFromUtf8WithLength(text));
}

bool isFont(const player::CharacterDefinition* character) {
  return character && character->kind == player::kFontCharacter;
}

// The sorted code table of a DefineFont2/3 font, or false when the font has
// none within its data.
struct CodeTable {
  // Points into the font's own data and is not owned. Wide codes are two bytes each, low byte
  // first.
  const uint8_t* codes;
  uint16_t count;
  bool wide;
};
bool codeTableOf(const player::CharacterDefinition* font, CodeTable* table) {
  const player::FontPart& part = font->kindData.font;
  if (part.glyphCount == 0 || !font->data) return false;
  const bool wideOffsets = part.fontFlags & kFontWideOffsets;
  // The entry giving the code table's place follows the glyph offsets. With 3 glyphs and two-byte
  // offsets it starts at byte 6, so the data must hold at least 8 bytes.
  const int64_t at = int64_t(part.glyphCount) * (wideOffsets ? 4 : 2);
  if (at + (wideOffsets ? 4 : 2) > font->dataLength) return false;
  const uint8_t* entry = font->data + at;
  int64_t offset = entry[0] | entry[1] << 8;
  // The bytes are joined as unsigned values, so a high byte of 0x80 or more does not turn the
  // offset negative.
  if (wideOffsets) offset = int64_t(uint32_t(offset) | uint32_t(entry[2]) << 16 | uint32_t(entry[3]) << 24);
  const bool wide = part.fontFlags & kFontWideCodes;
  // Checks that the whole code table lies within the data, in 64 bits so that the sum cannot
  // overflow. This is what allows hasCode to index without checks of its own.
  if (offset < 0 || offset + int64_t(part.glyphCount) * (wide ? 2 : 1) > font->dataLength) return false;
  *table = {font->data + offset, part.glyphCount, wide};
  return true;
}

bool hasCode(const CodeTable& table, uint32_t code) {
  // Binary search; the bounds are signed because high drops to -1 when the code is below the first
  // entry. Among 65, 66, 70 and 90, a search for 70 tries 66 and then finds 70.
  int32_t low = 0, high = int32_t(table.count) - 1;
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const uint32_t at = table.wide ? uint32_t(table.codes[2 * middle] | table.codes[2 * middle + 1] << 8)
                                   : table.codes[middle];
    if (at == code) return true;
    if (at < code) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return false;
}

}  // namespace

// ---- Font ----

FontObject::~FontObject() {
  gc::releaseRCPointer(&m_fontKey);
  gc::releaseRCPointer(&m_fontName);
  gc::releaseRCPointer(&m_fontType);
  gc::releaseRCPointer(&m_fontStyle);
}

// Does not intern the key itself. Callers pass interned strings, and registerFont depends on that
// when it compares keys by pointer.
void FontObject::setFontKey(String* key) { gc::writeBarrierRC(&m_fontKey, key); }

// Sets name, style, key and type together or, on an early return, none of them. addMovieFonts
// relies on this: a font still without a name is left out of the list.
void FontObject::fillFontFromCharacter(player::CharacterDefinition* character) {
  if (!isFont(character)) return;
  const player::FontPart& part = character->kindData.font;
  const bool font4 = part.font4Marker != 0;
  std::string_view name;
  if (font4) {
    if (!(part.fontFlags & kFont4HasData)) return;
    name = part.font4Name && *part.font4Name ? part.font4Name : kNamelessFont4;
  } else {
    if (!(part.fontFlags & kFontHasLayout)) return;
    // After the flags and language bytes: the name's length, then the name.
    if (!part.fontData || part.fontLength < 3) return;
    const int32_t length = part.fontData[2];
    // Keeps the name within the record: a length byte of 5 needs at least 8 bytes in all.
    if (3 + length > part.fontLength) return;
    name = {reinterpret_cast<const char*>(part.fontData + 3), size_t(length)};
  }
  AvmCore* c = core();
  const char* style = kStyleNames[part.fontFlags & 3];
  gc::writeBarrierRC(&m_fontName, internUtf8(c, name));
  gc::writeBarrierRC(&m_fontStyle, c->internLatin1(style));
  // The key is name, blank and style, so the bold and regular faces of one family get different
  // keys.
  setFontKey(internUtf8(c, std::string(name) + " " + style));
  gc::writeBarrierRC(&m_fontType, c->internLatin1(font4 ? "embeddedCFF" : "embedded"));
}

// Sets no key, so hasGlyphs has nothing to look up in the movie's tables for such a font.
void FontObject::fillDeviceFont(String* name) {
  gc::writeBarrierRC(&m_fontName, core()->internString(name));
  gc::writeBarrierRC(&m_fontStyle, core()->internLatin1("regular"));
  gc::writeBarrierRC(&m_fontType, core()->internLatin1("device"));
}

player::CharacterDefinition* FontObject::boundCharacter() {
  return playerToplevelOf(this)->findInMovies(traits(), player::kFontCharacter);
}

// One fill sets all the fields, so reading the name also provides style and type. When no
// character is bound the field stays null, and the next read tries again.
void FontObject::fillIfEmpty(String* field) {
  if (!field) fillFontFromCharacter(boundCharacter());
}

String* FontObject::fontName() {
  fillIfEmpty(m_fontName);
  return m_fontName;
}
String* FontObject::fontStyle() {
  fillIfEmpty(m_fontStyle);
  return m_fontStyle;
}
String* FontObject::fontType() {
  fillIfEmpty(m_fontType);
  return m_fontType;
}

AotBool FontObject::hasGlyphs(String* text) {
  PlayerToplevel* top = playerToplevelOf(this);
  top->checkNullArgument(text ? text->asAtom() : kNullStringAtom, "string");
  player::CharacterDefinition* font = boundCharacter();
  // A listed font may have no character bound to its class, so it is found again by its key. The
  // type chooses the same name table the key came from.
  if (!font && m_fontKey) {
    player::ScriptPlayer* movie = top->currentScriptPlayer();
    const bool font4 = m_fontType && m_fontType->equalsLatin1("embeddedCFF");
    const std::string key = toUtf8String(m_fontKey);
    uintptr_t value = 0;
    if (movie && movie->fontNameTable(font4).lookup(key.c_str(), &value))
      font = reinterpret_cast<player::CharacterDefinition*>(value);
  }
  if (!isFont(font)) return false;
  StringCharReader units;
  stringCharReaderInit(units, text);
  if (font->kindData.font.font4Marker) {
    // A compact font maps each unit through its face; glyph 0 or a failed
    // lookup is a missing glyph.
    player::FontFace* face = font->fontFace();
    if (!face) return false;
    // Each 16-bit unit is looked up by itself, so a surrogate pair counts as two lookups. Empty
    // text answers true once the font has a face.
    for (int32_t i = 0; i < text->length(); ++i) {
      if (font->kindData.font.engine->mapCharacter(face, units[i]) <= 0) return false;
    }
    return true;
  }
  CodeTable table;
  if (!codeTableOf(font, &table)) return false;
  for (int32_t i = 0; i < text->length(); ++i) {
    // With a one-byte table, a unit above 255 matches nothing and the answer is false.
    if (!hasCode(table, units[i])) return false;
  }
  return true;
}

// ---- the class ----

FontClass::~FontClass() {
  gc::releaseRCPointer(&m_embedded);
  gc::releaseRCPointer(&m_embeddedCFF);
}

ScriptObject* FontClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<FontObject>(ivtable, ivtable, prototype);
}

FontObject* FontClass::newFont() {
  return static_cast<FontObject*>(static_cast<PlayerToplevel*>(toplevel())->constructWithSignature(this));
}

void FontClass::addMovieFonts(ArrayObject* fonts, player::ScriptPlayer* movie, int32_t depth) {
  // The running movie is depth 0. The limit also ends the recursion when imports form a cycle
  // through several movies.
  if (!movie || depth > kMaxImportDepth) return;
  // The callback captures nothing, so the class and the list reach it through the user pointer.
  struct Walk {
    FontClass* self;
    ArrayObject* fonts;
  } walk{this, fonts};
  for (bool font4 : {false, true}) {
    movie->fontNameTable(font4).forEachEntry(
        [](uintptr_t key, uintptr_t value, void* user) {
          auto* w = static_cast<Walk*>(user);
          FontObject* font = w->self->newFont();
          font->fillFontFromCharacter(reinterpret_cast<player::CharacterDefinition*>(value));
          if (!font->filledName()) return true;
          // Replaces the key made by the fill with the table's own, so that the later lookup in
          // hasGlyphs finds this same entry.
          font->setFontKey(internUtf8(w->self->core(), reinterpret_cast<const char*>(key)));
          const Atom atom = font->asAtom();
          w->fonts->push(&atom, 1);
          return true;
        },
        &walk);
  }
  struct Imports {
    FontClass* self;
    ArrayObject* fonts;
    player::ScriptPlayer* movie;
    int32_t depth;
  } imports{this, fonts, movie, depth};
  movie->importTable().forEachEntry(
      [](uintptr_t, uintptr_t value, void* user) {
        auto* i = static_cast<Imports*>(user);
        auto* source = reinterpret_cast<player::ScriptPlayer*>(value);
        // A movie listed among its own imports is skipped, because its fonts have already been
        // added above.
        if (source != i->movie) i->self->addMovieFonts(i->fonts, source, i->depth + 1);
        return true;
      },
      &imports);
}

void FontClass::addDeviceFonts(ArrayObject* fonts) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerAvmCore* core = PlayerAvmCore::of(top->core());
  TextFontSeams* seams = core->operations().textFonts(*core);
  if (!seams) return;
  player::SecurityContext* caller = top->currentSecurityContext();
  player::ZVGlobals* globals = core->parts().globals;
  // The platform's restriction spares application and runtime code.
  if (globals && globals->fontFlagForNonApplicationContent(caller)) return;
  std::vector<std::string> names;
  {
    // The names are read under the caller's security context and copied out; the context is left
    // again before the Font objects are built.
    player::SecurityContextScope scope(&core->player(), caller);
    names = seams->deviceFontNames();
  }
  // One entry per family: its bold and italic faces are not listed apart.
  for (const std::string& name : names) {
    FontObject* font = newFont();
    font->fillDeviceFont(internUtf8(core, name));
    const Atom atom = font->asAtom();
    fonts->push(&atom, 1);
  }
}

ArrayObject* FontClass::enumerateFonts(AotBool enumerateDeviceFonts) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ArrayObject* fonts = top->arrayClass()->newArray();
  // The list's order is movie fonts, registered fonts and then, on request, device fonts.
  // Registered entries are the held objects themselves, while the others are made anew on each
  // call.
  addMovieFonts(fonts, top->currentScriptPlayer(), 0);
  for (ArrayObject* registered : {m_embedded, m_embeddedCFF}) {
    if (!registered) continue;
    for (uint32_t i = 0; i < registered->getLength(); ++i) {
      const Atom font = registered->getUintProperty(i);
      fonts->push(&font, 1);
    }
  }
  if (enumerateDeviceFonts) addDeviceFonts(fonts);
  return fonts;
}

void FontClass::registerFont(ScriptObject* font) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  top->checkNullArgument(font ? font->asAtom() : kNullObjectAtom, "font");
  auto* fontClass = static_cast<ClassClosure*>(font);
  player::CharacterDefinition* character =
      top->findInMovies(fontClass->instanceVTable()->traits, player::kFontCharacter);
  if (!character) top->throwArgumentErrorString(kInvalidArgumentValue, core()->internLatin1("font"));
  auto* made = static_cast<FontObject*>(top->constructWithSignature(fontClass));
  made->fillFontFromCharacter(character);
  const bool font4 = made->fontType() && made->fontType()->equalsLatin1("embeddedCFF");
  // A pointer to the member itself, so the lazily created list below is stored in the class and
  // not in a local copy.
  ArrayObject** list = font4 ? &m_embeddedCFF : &m_embedded;
  if (!*list) gc::writeBarrierRC(list, top->arrayClass()->newArray());
  // One entry per key: a later registration takes the earlier one's place.
  const uint32_t length = (*list)->getLength();
  for (uint32_t i = 0; i < length; ++i) {
    auto* held = static_cast<FontObject*>(atomPtr((*list)->getUintProperty(i)));
    // Comparing pointers is enough because the keys are interned: equal text means the same
    // String.
    if (held->fontKey() == made->fontKey()) {
      (*list)->setUintProperty(i, made->asAtom());
      return;
    }
  }
  const Atom atom = made->asAtom();
  (*list)->push(&atom, 1);
}

// The key arrives as UTF-8 text, so it is compared by content here, not by pointer. The result is
// null when no font was registered under it, or when the font's class has no character in the
// movies.
player::CharacterDefinition* FontClass::registeredFont(const char* key, bool font4) {
  ArrayObject* list = font4 ? m_embeddedCFF : m_embedded;
  if (!list || !key) return nullptr;
  for (uint32_t i = 0; i < list->getLength(); ++i) {
    auto* font = static_cast<FontObject*>(atomPtr(list->getUintProperty(i)));
    if (font->fontKey() && toUtf8String(font->fontKey()) == key) return font->boundCharacter();
  }
  return nullptr;
}

}  // namespace velmora
