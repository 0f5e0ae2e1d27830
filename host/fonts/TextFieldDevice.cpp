// Selection, metrics, measurement and drawing of the host's text-field device.
#include "host/fonts/TextFieldDevice.h"

#include <algorithm>
#include <functional>
#include <array>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include "text/engine/devicefonts/DeviceFontSource.h"
#include "text/engine/devicefonts/FallbackTable.h"
#include "text/engine/devicefonts/FamilyNames.h"
#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/fonts/UnicodeData.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/CodePages.h"
#include "player/util/TextHelpers.h"
#include "render/raster/Canvas.h"
#include "textfields/EmbeddedText.h"

namespace host {

namespace {

constexpr const char* kDefaultFont = "Times New Roman";
constexpr const char* kJapaneseFont = "Hiragino Kaku Gothic ProN";
// The bytes of one family name in a list that are used.
constexpr size_t kFamilyNameLimit = 255;

// The lead byte gives the number of following bytes and the mask for its own bits. For E3 82 B4,
// extra is 2 and the mask 0x0F, so 3, then 0x02, then 0x34 shift together into U+30B4. A sequence
// cut off by the end of the string gives the bits read so far, and codes from 0x10000 up become a
// surrogate pair.
std::u16string utf16Of(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t code = c;
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) code = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) code = code << 6 | (utf8[i + k] & 0x3F);
    i += extra + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(char16_t(0xD800 + (code >> 10)));
      out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(char16_t(code));
    }
  }
  return out;
}

// The generic font names and their families, in the order they are
// compared. The Japanese names come twice: in Shift-JIS (what the movies of
// version 5 and earlier store) and in UTF-8; "明朝" has its underscore only
// in Shift-JIS.
struct GenericFontName {
  const char* name;  // UTF-8
  const char* family;
  bool shiftJis;  // compared in its Shift-JIS form
};
constexpr GenericFontName kGenericFontNames[] = {
    {"_sans", "Helvetica", false},
    {"_serif", "Times New Roman", false},
    {"_typewriter", "Courier New", false},
    {"_\u30B4\u30B7\u30C3\u30AF", "Hiragino Kaku Gothic ProN", true},  // "_ゴシック"
    {"_\u7B49\u5E45", "Hiragino Kaku Gothic ProN", true},              // "_等幅"
    {"_\u660E\u671D", "Heiti J", true},                                // "_明朝"
    {"_\u30B4\u30B7\u30C3\u30AF", "Hiragino Kaku Gothic ProN", false},
    {"_\u7B49\u5E45", "Hiragino Kaku Gothic ProN", false},
    {"\u660E\u671D", "Heiti J", false},
};
constexpr size_t kGenericFontNameCount = std::size(kGenericFontNames);

// The Shift-JIS charset of the code-page conversions.
struct ShiftJisNames final : platform::CharsetNames {
  const char* charsetName(int codePage, int index) const override {
    return codePage == kShiftJisCodePage && index == 0 ? "Shift_JIS" : nullptr;
  }
  static constexpr int kShiftJisCodePage = 932;
};

// The generic names as they are compared: the Shift-JIS rows encoded once
// through the code pages.
const std::array<std::string, kGenericFontNameCount>& comparedGenericNames() {
  // Built on first use and kept for the life of the process. Entry i belongs to row i of
  // kGenericFontNames, and mapGenericFontName depends on the two staying in step.
  static const std::array<std::string, kGenericFontNameCount> names = [] {
    std::array<std::string, kGenericFontNameCount> out;
    for (size_t i = 0; i < kGenericFontNameCount; ++i) {
      out[i] = kGenericFontNames[i].name;
      if (!kGenericFontNames[i].shiftJis) continue;
      const std::u16string units = utf16Of(out[i]);
      char* bytes =
          platform::utf16ToTextInCodePage(units.c_str(), ShiftJisNames::kShiftJisCodePage, ShiftJisNames());
      out[i] = bytes;
      // The converted bytes are copied into the string first, then released through the
      // allocator's own delete.
      gc::systemDelete(bytes);
    }
    return out;
  }();
  return names;
}

// The number of rendered glyphs at which glyphImage empties its table and starts again; single
// entries are not evicted.
constexpr size_t kGlyphCacheLimit = 2048;

}  // namespace

// The first matching row wins. An unmatched name is returned as the same pointer, so the result
// lives only as long as the argument, while a mapped family is a constant.
const char* mapGenericFontName(const char* name) {
  const std::array<std::string, kGenericFontNameCount>& names = comparedGenericNames();
  for (size_t i = 0; i < kGenericFontNameCount; ++i)
    if (player::equalsIgnoreCase(name, names[i].c_str())) return kGenericFontNames[i].family;
  return name;
}

const char* mapGenericFontNameArial(const char* name) {
  return player::equalsIgnoreCase(name, "_sans") ? "Arial" : mapGenericFontName(name);
}

// The returned pointers are constants, and select() and findSpareSelection compare them by
// address. A family built at run time would look like a new selection at each call. Up to version
// 5 the format's Shift-JIS flag decides, and from version 6 the language class does.
const char* deviceFallbackFamily(int32_t movieVersion, int32_t languageClass, uint32_t formatFlags) {
  if (movieVersion <= 5) return formatFlags & text::kFormatShiftJis ? kJapaneseFont : kDefaultFont;
  switch (languageClass) {
    case 2:
      // The phone's Japanese fallbacks are named in Shift-JIS, which no
      // font name takes; the Gothic face stands in for them.
      return kJapaneseFont;
    case 3:
      return "AppleGothic";
    case 4:
      return "Heiti SC";
    case 5:
      return "Heiti TC";
    default:
      return kDefaultFont;
  }
}

float deviceTextSize(int32_t height, const player::MATRIX& matrix, int32_t movieVersion,
                     bool version8Player) {
  // A negative height is used by its magnitude and a positive one is first divided by ten, so -240
  // and 2400 both start as 240.
  int64_t size = height < 0 ? -int64_t(height) : height / 10;
  // A flipped field keeps its text upright: the scale's magnitude counts.
  const double d = std::abs(player::matrixGetD(matrix));
  // The two ways differ in rounding. At a scale of 3277/65536 a height of -250 comes to about
  // 12.5007: the version 8 way rounds it to 13, the older fixed-point way drops the fraction and
  // gives 12.
  if (movieVersion > 7 && version8Player) {
    size = std::lrintf(float(size) * float(d));
  } else {
    const int64_t fixed = int64_t(d * 65536.0);
    size = ((size * 65536) * fixed + 0x8000) >> 16;
    size /= 65536;
  }
  if (movieVersion >= 8 && size == 0) size = 1;
  return float(size);
}

// Keeps the first entry of a list separated by semicolons, in underscore form: "ja-JP;en" gives
// "ja_JP". Without a semicolon the whole string is the entry, and an empty string stays empty.
std::string fallbackLocaleOf(std::string_view preferredLanguages) {
  std::string first(preferredLanguages.substr(0, preferredLanguages.find(';')));
  std::replace(first.begin(), first.end(), '-', '_');
  return first;
}

// The blanks whose advance layoutRun rounds to whole pixels. They include the no-break space (160)
// and the ideographic space (12288), but not the zero-width space (8203).
bool isDeviceTextSpace(char16_t code) {
  return code == 9 || code == 32 || code == 160 || code == 5760 || code == 6158 ||
         (code >= 8192 && code <= 8202) || code == 8239 || code == 8287 || code == 12288;
}

// The cast is unchecked, so a format of this type may be applied only to a ZVEDevice.
void ZVECharFormat::applyToDevice(text::EDevice* device, int32_t movieVersion) {
  static_cast<ZVEDevice*>(device)->select(*this, movieVersion);
}

// The canvas's state is put back first, then the open faces and those of the spares are closed.
// The faces are plain pointers that m_fonts has to release, so the font service must outlive the
// device.
ZVEDevice::~ZVEDevice() {
  releaseContext();
  closeFont();
  for (SpareSelection& spare : m_spareSelections)
    for (cts::DevicePlatformFont* face : spare.faces) m_fonts->closeFont(face);
}

// Puts the open selection among the spares and brings back a kept one with the same name, style
// and fallback. True means that faces, glyph tables and size are in place; false leaves no faces
// open, and select() must resolve the font. The caller clears m_glyphs beforehand, since its keys
// are indexes into the outgoing face list.
bool ZVEDevice::switchSelection(const std::string& name, uint32_t style, const char* fallback) {
  if (!m_resolved) {
    closeFont();
    return takeSpareSelection(name, style, fallback);
  }
  // Done before the search because erasing from the vector would invalidate the iterator found.
  closeOldestSpareWhenFull();
  const auto spare = findSpareSelection(name, style, fallback);
  if (spare == m_spareSelections.end()) {
    keepSelection();
    return false;
  }
  // The open selection takes the spare's place, which then moves to the
  // end (the newest): the order keepSelection and takeSpareSelection leave,
  // by swaps, with nothing allocated or freed.
  std::swap(spare->name, m_requestedName);
  std::swap(spare->style, m_requestedStyle);
  std::swap(spare->fallback, m_requestedFallback);
  std::swap(spare->faces, m_faces);
  std::swap(spare->latinGlyphs, m_latinGlyphs);
  std::swap(spare->codeGlyphs, m_codeGlyphs);
  std::swap(spare->size, m_size);
  // With spares A, B, C and A wanted, the swaps leave the former selection X in A's place, and the
  // rotation turns X, B, C into B, C, X. The front therefore remains the oldest, which
  // closeOldestSpareWhenFull relies on.
  std::rotate(spare, spare + 1, m_spareSelections.end());
  return true;
}

std::vector<ZVEDevice::SpareSelection>::iterator ZVEDevice::findSpareSelection(const std::string& name,
                                                                               uint32_t style,
                                                                               const char* fallback) {
  return std::find_if(m_spareSelections.begin(), m_spareSelections.end(), [&](const SpareSelection& s) {
    return s.name == name && s.style == style && s.fallback == fallback;
  });
}

// Makes sure there is room for one more spare. The faces are closed before the entry is erased, as
// the entry holds only pointers and its destruction would not release them.
void ZVEDevice::closeOldestSpareWhenFull() {
  if (m_spareSelections.size() < kSpareSelections) return;
  for (cts::DevicePlatformFont* face : m_spareSelections.front().faces) m_fonts->closeFont(face);
  m_spareSelections.erase(m_spareSelections.begin());
}

// Moves the open selection to the end of the spares with its faces still open and at their current
// size. Afterwards m_latinGlyphs is null, so select() must allocate a new table before codeGlyph
// runs.
void ZVEDevice::keepSelection() {
  if (!m_resolved) return closeFont();
  closeOldestSpareWhenFull();
  m_spareSelections.push_back({std::move(m_requestedName), m_requestedStyle, m_requestedFallback,
                               std::move(m_faces), std::move(m_latinGlyphs), std::move(m_codeGlyphs),
                               m_size});
  // A moved-from container has no guaranteed content, so these are emptied explicitly; a face left
  // in the list would be owned twice.
  m_faces.clear();
  m_codeGlyphs.clear();
  m_resolved = false;
  m_requestedName.clear();
  m_requestedStyle = 0;
  m_requestedFallback = nullptr;
}

// Takes over the spare's faces, so the device's own must already be closed or kept: assigning over
// a filled list would lose them. switchSelection calls closeFont first. The caller sets the
// requested name, style and fallback.
bool ZVEDevice::takeSpareSelection(const std::string& name, uint32_t style, const char* fallback) {
  const auto spare = findSpareSelection(name, style, fallback);
  if (spare == m_spareSelections.end()) return false;
  m_faces = std::move(spare->faces);
  m_latinGlyphs = std::move(spare->latinGlyphs);
  m_codeGlyphs = std::move(spare->codeGlyphs);
  m_size = spare->size;
  m_spareSelections.erase(spare);
  return true;
}

void ZVEDevice::closeFont() {
  for (cts::DevicePlatformFont* face : m_faces) m_fonts->closeFont(face);
  m_faces.clear();
  m_resolved = false;
  m_requestedName.clear();
  m_requestedStyle = 0;
  m_requestedFallback = nullptr;
  // The tables refer to faces by index, so entries kept past this point would point into the next
  // font's list. The array itself is kept and reset, and may be absent after a selection was moved
  // to the spares.
  if (m_latinGlyphs) m_latinGlyphs->fill(CodeGlyph{});
  m_codeGlyphs.clear();
  clearGlyphs();
}

void ZVEDevice::endDraw() {
  // Nothing is released unless leaveDraw() reports true, so the canvas context stays in use until
  // then.
  if (!leaveDraw()) return;
  releaseContext();
  clearDrawState();
}

// Tries the families of a comma-separated list in order, then the fallback, then the default font,
// each in the wanted style. The generic names are compared with the whole string, before it is
// split. The result may be null, when not even the default opens.
cts::DevicePlatformFont* ZVEDevice::resolveFont(const std::string& name, uint32_t style,
                                                const char* fallback) {
  const bool bold = style & text::kFormatBold, italic = style & text::kFormatItalic;
  std::string_view list = mapGenericFontName(name.c_str());
  while (!list.empty()) {
    const size_t comma = list.find(',');
    // The minimum covers a missing comma too, since npos is larger than the other two. The limit
    // shortens this one item, while the rest of the list still starts after the comma.
    std::string_view item = list.substr(0, std::min({comma, list.size(), kFamilyNameLimit}));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    // "Foo, Verdana": the blanks around a family are no part of its name.
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.empty()) continue;
    if (cts::DevicePlatformFont* font = openStyled(item, bold, italic)) return font;
  }
  if (cts::DevicePlatformFont* font = openStyled(fallback, bold, italic)) return font;
  return openStyled(kDefaultFont, bold, italic);
}

cts::DevicePlatformFont* ZVEDevice::openStyled(std::string_view family, bool bold, bool italic) {
  // The family must exist in its plain face; its style's face, when the
  // family table names one that opens, is used in its place.
  cts::DevicePlatformFont* plain = openFamily(utf16Of(std::string(family)));
  // Without bold or italic the plain face is the answer. A null plain face ends the attempt even
  // for a styled request, so resolveFont goes on to the next family.
  if (!plain || (!bold && !italic)) return plain;
  const std::string_view faceName = cts::mapFamilyName(family, bold, italic);
  if (faceName == family) return plain;
  cts::DevicePlatformFont* styled = openFamily(utf16Of(std::string(faceName)));
  if (!styled) return plain;
  // Just one of the two opened fonts may leave this method, so the plain one is closed once the
  // styled one is open.
  m_fonts->closeFont(plain);
  return styled;
}

// The layout core's font cache is asked first; when it cannot be used or lacks the family, the
// font service resolves the name itself.
cts::DevicePlatformFont* ZVEDevice::openFamily(std::u16string_view family) {
  if (cts::DevicePlatformFont* font = openThroughServices(family)) return font;
  return m_fonts->openFont(family);
}

cts::DevicePlatformFont* ZVEDevice::openThroughServices(std::u16string_view family) {
  if (m_textServices == nullptr || m_raiser == nullptr) return nullptr;
  // Only tried: a thread that already holds the lock may be laying out.
  cts::CoreLockScope scope(m_textServices->lock(), true);
  if (!scope.acquired()) return nullptr;
  cts::CoreServices* services = cts::CoreServices::get(*m_textServices, *m_raiser);
  if (services == nullptr) return nullptr;
  cts::Status status = 0;
  const cts::FontName name{family.data(), uint32_t(family.size()), false, false};
  cts::ZVS_FCM_Font_* font = cts::getDeviceFont(status, services->fontCache, name);
  const cts::DevicePlatformFont* cached = font ? cts::deviceSourcePlatformFont(font->source) : nullptr;
  // The cached font belongs to the layout core and is shared, so the device takes a copy whose
  // size it can set without changing the core's.
  return cached ? m_fonts->openCopy(*cached) : nullptr;
}

// Finds a face for a code that the first face lacks and returns its index in m_faces, opening it
// when needed. Index 0 is the selection's own face, so 0 also serves as "none found".
uint16_t ZVEDevice::fallbackFace(char16_t code) {
  if (m_textServices == nullptr || m_raiser == nullptr) return 0;
  cts::CoreLockScope scope(m_textServices->lock(), true);
  if (!scope.acquired()) return 0;
  cts::CoreServices* services = cts::CoreServices::get(*m_textServices, *m_raiser);
  if (services == nullptr || services->fallbackTable == nullptr) return 0;
  cts::Status status = 0;
  cts::FallbackIterator* fonts = cts::newFallbackIterator(services->fallbackTable, cts::UCD_ScriptCode(code),
                                                          code, cts::fallbackLocale(fallbackLocale), status);
  if (fonts == nullptr) return 0;
  uint16_t found = 0;
  while (found == 0 && cts::hasFallbackFont(fonts)) {
    cts::ZVS_FCM_Font_* font = cts::nextFallbackFont(fonts);
    const cts::DevicePlatformFont* platform = font ? cts::deviceSourcePlatformFont(font->source) : nullptr;
    if (!platform) continue;
    // A face already open for another code serves this one too.
    for (size_t i = 1; i < m_faces.size() && found == 0; ++i)
      if (m_faces[i]->file == platform->file && m_faces[i]->index == platform->index &&
          FT_Get_Char_Index(m_faces[i]->face, code) != 0)
        found = uint16_t(i);
    // A font without the code is passed over, and the list stops growing before an index could
    // exceed uint16_t. When a face was just found among the open ones, the continue leads to the
    // loop's condition, which ends the search.
    if (found != 0 || FT_Get_Char_Index(platform->face, code) == 0 || m_faces.size() >= UINT16_MAX) continue;
    if (cts::DevicePlatformFont* copy = m_fonts->openCopy(*platform)) {
      // select() sizes faces only when the size changes, so a face that joins later has to get the
      // current size here.
      setFaceSize(copy->face);
      m_faces.push_back(copy);
      found = uint16_t(m_faces.size() - 1);
    }
  }
  // Reached on each way out of the loop, while the scope still holds the layout core's lock.
  cts::freeFallbackIterator(fonts);
  return found;
}

// Looks a code up once per selection: low codes in a flat array, the rest in a map. m_faces must
// not be empty. A code found nowhere keeps face 0 and glyph 0, the font's missing-glyph shape, so
// it still has an advance.
const ZVEDevice::CodeGlyph& ZVEDevice::codeGlyph(char16_t code) {
  CodeGlyph& entry = code < m_latinGlyphs->size() ? (*m_latinGlyphs)[code] : m_codeGlyphs[code];
  if (entry.known) return entry;
  entry.known = true;
  entry.face = 0;
  entry.glyph = FT_Get_Char_Index(m_faces.front()->face, code);
  if (entry.glyph == 0) {
    // The face may grow the list; the entry stays where it is.
    if (const uint16_t fallback = fallbackFace(code)) {
      entry.face = fallback;
      entry.glyph = FT_Get_Char_Index(m_faces[fallback]->face, code);
    }
  }
  FT_Face f = m_faces[entry.face]->face;
  // Advances are stored in unscaled font units, so the entries stay right when the size changes;
  // layoutRun applies the scale. This is why select() clears the rendered glyphs on a new size but
  // not these tables.
  if (FT_Get_Advance(f, entry.glyph, FT_LOAD_NO_SCALE, &entry.units) != 0) entry.units = 0;
  return entry;
}

// Makes the format current in two independent steps: the faces change when name, style or fallback
// differ, and their size is set when the pixel size differs. Selecting the same format again does
// neither, so repeated calls are cheap.
void ZVEDevice::select(const text::ECharFormat& format, int32_t movieVersion) {
  // The device may be given its own format, which must not be assigned onto itself.
  if (&format != &selected) selected.assign(format);
  formatSelected = 1;
  const player::PlumoString& stored = selected.fontNameUtf8.c_str() && selected.fontNameUtf8.length()
                                          ? selected.fontNameUtf8
                                          : selected.fontNameAnsi;
  const std::string name = stored.c_str() ? stored.c_str() : "";
  const uint32_t style = selected.flags & (text::kFormatBold | text::kFormatItalic);
  player::MATRIX identity;
  // 3277/65536 is about 1/20, so a device without an owner turns a height of -240 into 12 pixels.
  player::matrixSetFixedScale(3277, 3277, &identity);  // twips to pixels
  const player::MATRIX& matrix = owner ? owner->deviceMatrix() : identity;
  const render::RasterPlayer* raster = owner ? owner->rasterPlayer() : nullptr;
  const float size =
      deviceTextSize(selected.height, matrix, movieVersion, raster && raster->isVersion8OrLater());
  const char* fallback =
      deviceFallbackFamily(movieVersion, owner ? owner->fontLanguageClass() : 1, selected.flags);
  if (!m_resolved || name != m_requestedName || style != m_requestedStyle ||
      fallback != m_requestedFallback) {
    // The rendered glyphs are the faces' of the font that goes; a spare
    // comes back at the size its faces were left at.
    clearGlyphs();
    // A spare brings its own m_size, so if its faces were left at the wanted size, the method
    // returns below without touching them.
    if (!switchSelection(name, style, fallback)) {
      if (cts::DevicePlatformFont* font = resolveFont(name, style, fallback)) m_faces.push_back(font);
      m_latinGlyphs = std::make_unique<LatinGlyphs>();
      // Zero differs from any nonzero size, so the step below then sizes the newly opened face.
      m_size = 0;
    }
    // Set even when no font opened. The face list is then empty, measuring gives zero, and the
    // same request is not resolved again at each call.
    m_resolved = true;
    m_requestedName = name;
    m_requestedStyle = style;
    m_requestedFallback = fallback;
  }
  if (size == m_size) return;
  // Rendered glyphs belong to one size, while their keys hold only face and glyph, so old images
  // would otherwise be drawn at the new size.
  clearGlyphs();
  m_size = size;
  for (cts::DevicePlatformFont* font : m_faces) setFaceSize(font->face);
}

void ZVEDevice::setFaceSize(FT_Face f) const {
  // The size is in 26.6 fixed point at 72 dots per inch, where a point is a pixel: 12 becomes 768.
  // Sizes below one pixel are raised to one.
  FT_Set_Char_Size(f, 0, FT_F26Dot6(std::max(m_size, 1.0f) * 64), 72, 72);
}

void ZVEDevice::clearGlyphs() {
  // Emptying an empty table still clears its buckets.
  if (!m_glyphs.empty()) m_glyphs.clear();
}

// Walks the run once, for measuring and drawing alike, so both agree on positions. pen is where
// the current batch starts and run the offset inside it; a change of face adds run to pen and
// opens a new batch. With widths given, it receives the width after each character, and the walk
// stops after the first one beyond limit. The result is the width in whole pixels, the fraction
// dropped.
int32_t ZVEDevice::layoutRun(const text::EChar* chars, int32_t count, int32_t movieVersion,
                             std::vector<GlyphBatch>* out, std::vector<int32_t>* widths, int32_t limit) {
  if (!chars || count <= 0 || m_faces.empty()) return 0;
  // Letter spacing, from version 8, in pixels: the field's twips through
  // its vertical scale.
  double spacing = 0;
  if (movieVersion >= 8 && selected.letterSpacing != 0 && owner)
    spacing = owner->deviceLetterSpacing(selected.letterSpacing) *
              std::abs(player::matrixGetD(owner->deviceMatrix()));
  double pen = 0, run = 0, scale = 0;
  // No face has index -1, so the first character always sets the scale and opens the first batch.
  int32_t current = -1;
  GlyphBatch* batch = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const char16_t code = chars[i].code;
    const CodeGlyph& glyph = codeGlyph(code);
    if (glyph.face != current) {
      pen += run;
      run = 0;
      current = glyph.face;
      FT_Face f = m_faces[size_t(current)]->face;
      // Pixels per font unit: at size 12 with 2048 units to the em, an advance of 1139 units is
      // about 6.67 pixels. The guard keeps a face that reports no em size from dividing by zero.
      scale = double(m_size) / double(f->units_per_EM ? f->units_per_EM : 1);
      if (out) {
        batch = &out->emplace_back();
        batch->face = f;
        batch->x = int32_t(pen);
      }
    }
    double advance = double(glyph.units) * scale + spacing;
    // After a blank the offset in the batch is a whole pixel again, so fractions do not build up
    // from word to word. With run at 10.3 and an advance of 3.34, the advance rounds to 3, the sum
    // 13.3 goes up to 14, and the blank takes 3.7.
    if (isDeviceTextSpace(code)) advance = std::ceil(run + std::round(advance)) - run;
    if (batch) batch->glyphs.emplace_back(glyph.glyph, run);
    run += advance;
    ++m_charactersLaidOut;
    if (widths) {
      widths->push_back(int32_t(pen + run));
      // The width past the limit stays in the list, so a caller can tell from the last entry
      // whether the run was cut short.
      if (widths->back() > limit) break;
    }
  }
  return int32_t(pen + run);
}

int32_t ZVEDevice::measureTextPlatform(const text::EChar* chars, int32_t count, int32_t movieVersion,
                                       int32_t* lineHeight) {
  FT_Face f = face();
  if (!f) {
    // With no font open, the line height is written as zero too, so the caller does not read an
    // unset value.
    if (lineHeight) *lineHeight = 0;
    return 0;
  }
  if (lineHeight) {
    int32_t ascent = 0, descent = 0, size = 0;
    platformFontMetrics(&ascent, &descent, &size);
    *lineHeight = ascent + descent;
  }
  return layoutRun(chars, count, movieVersion, nullptr);
}

void ZVEDevice::platformFontMetrics(int32_t* ascent, int32_t* descent, int32_t* size) {
  // FreeType gives the descender as a negative distance below the baseline; it is returned as a
  // positive one, so ascent plus descent is the line height.
  FT_Face f = face();
  if (!f) {
    *ascent = *descent = *size = 0;
    return;
  }
  // FreeType's metrics at the size, whole pixels toward zero.
  *ascent = int32_t(f->size->metrics.ascender / 64);
  *descent = int32_t(std::abs(f->size->metrics.descender) / 64);
  *size = int32_t(m_size);
}
// This and the three methods below hand the selected format, with the device itself, to the shared
// text code, so select() has to come first.
void ZVEDevice::computeFontMetrics(int32_t movieVersion) {
  text::computeFormatMetrics(&selected, this, movieVersion);
}

const player::CharacterDefinition* ZVEDevice::findFont(int32_t* codeTableOffset) {
  return text::findEmbeddedFont(this, &selected, codeTableOffset);
}

std::unique_ptr<uint16_t[]> ZVEDevice::glyphIndexes(const text::EChar* chars, int32_t count) {
  return text::glyphIndexesFor(this, &selected, chars, count);
}

const player::HashTable* ZVEDevice::kerningTable() { return text::kerningTableOf(this, &selected); }

}  // namespace host

namespace host {

player::SRGB ZVEDevice::paintColour(player::SRGB colour) const {
  player::SRGB v = colour;
  if (owner) {
    if (const player::ColorTransform* transform = owner->colorTransform())
      player::colorTransformApply(&v, *transform, colour);
  }
  return v;
}

// Returns the context to draw with, set up for the current clip, or null when there is no canvas
// or its pixels cannot be wrapped. The context is kept while the canvas stays the same, and its
// original state is saved once, on the first use, for releaseContext to restore.
CanvasContext2D* ZVEDevice::drawingContext() {
  if (!canvas) return nullptr;
  if (canvas != m_contextCanvas) {
    // The former canvas gets its state back before m_context and m_savedState are replaced. It
    // also leaves the members empty if the new canvas turns out to be unusable.
    releaseContext();
    if (auto* own = dynamic_cast<ZVCanvas*>(canvas); own && own->context2D()) {
      m_context = own->context2D();
    } else if (canvas->getBits() && CanvasContext2D::accepts(canvas->width(), canvas->height(),
                                                             canvas->getRowBytes(), canvas->formatCode())) {
      m_ownContext.emplace(canvas->getBits(), canvas->width(), canvas->height(), canvas->getRowBytes(),
                           canvas->formatCode());
      m_context = &*m_ownContext;
    } else {
      return nullptr;
    }
    m_contextCanvas = canvas;
    m_savedState = m_context->state();
  }
  // The canvas's pixels, y down, inside the context's own clip and the
  // device's.
  CanvasContext2D::State state = m_savedState;
  // Each call starts from the saved state and not from the current one. Otherwise the clip of one
  // draw would narrow the next, and a clip rectangle that moved could leave nothing visible.
  state.a = 1, state.d = -1, state.tx = 0, state.ty = m_context->height();
  m_context->setState(state);
  m_context->flip();
  m_context->clipToRect(double(clipRect.xmin), double(clipRect.ymin), double(clipRect.xmax) - clipRect.xmin,
                        double(clipRect.ymax) - clipRect.ymin);
  return m_context;
}

void ZVEDevice::releaseContext() {
  // The state is restored before m_ownContext is destroyed, since m_context may point into it.
  // With no context held, the call does nothing harmful and may be repeated.
  if (m_context) m_context->setState(m_savedState);
  m_context = nullptr;
  m_ownContext.reset();
  m_contextCanvas = nullptr;
}

// The corners may come in either order. From x 3 to x 3 is one pixel wide, and 7 to 3 covers five
// pixels from 3; the subtraction is done in double, so distant corners do not overflow.
void ZVEDevice::fillRectPlatform(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour) {
  CanvasContext2D* context = drawingContext();
  if (!context) return;
  const player::SRGB c = paintColour(colour);
  context->setFillColor(player::premultiplyColor(c, c.alpha).word());
  // Both corners inclusive.
  context->fillRect(std::min(x1, x2), std::min(y1, y2), std::abs(double(x2) - x1) + 1,
                    std::abs(double(y2) - y1) + 1);
}

// Returns the glyph's coverage at the current size, rendering it on first use. The reference is
// good only until the next call, which may empty the table. A glyph that fails to load or has no
// grey bitmap stays cached as an empty image, so it draws nothing and is not tried again.
const ZVEDevice::GlyphImage& ZVEDevice::glyphImage(uint16_t faceIndex, FT_UInt glyph) {
  // The face index sits above the 32 bits of the glyph number, so equal glyph numbers of different
  // faces do not collide.
  const uint64_t key = uint64_t(faceIndex) << 32 | glyph;
  auto found = m_glyphs.find(key);
  if (found != m_glyphs.end()) return found->second;
  if (m_glyphs.size() >= kGlyphCacheLimit) m_glyphs.clear();
  GlyphImage& image = m_glyphs[key];
  FT_Face f = m_faces[faceIndex]->face;
  if (FT_Load_Glyph(f, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return image;
  const FT_Bitmap& bitmap = f->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return image;
  image.left = f->glyph->bitmap_left;
  image.top = f->glyph->bitmap_top;
  image.width = int32_t(bitmap.width);
  image.rows = int32_t(bitmap.rows);
  image.coverage.resize(size_t(image.width) * size_t(image.rows));
  for (int32_t row = 0; row < image.rows; ++row)
    std::copy_n(bitmap.buffer + ptrdiff_t(row) * bitmap.pitch, image.width,
                image.coverage.begin() + ptrdiff_t(row) * image.width);
  return image;
}

void ZVEDevice::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour) {
  // The field draws only straight lines across or down (borders, underlines).
  if (outlinePass()) {
    if (x1 == x2 || y1 == y2) addOutlinePixels(x1, y1, x2, y2, colour);
    return;
  }
  if (x1 == x2 || y1 == y2) return fillRectPlatform(x1, y1, x2, y2, colour);
  CanvasContext2D* context = drawingContext();
  if (!context) return;
  // A slanted line, one pixel a step along its longer axis, from pixel
  // centre to pixel centre.
  const player::SRGB c = paintColour(colour);
  context->setStrokeColor(player::premultiplyColor(c, c.alpha).word());
  context->strokeSegment(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5);
}

void ZVEDevice::drawTextPlatform(int32_t x, int32_t y, const text::EChar* chars, int32_t count,
                                 player::SRGB colour, int32_t movieVersion) {
  if (outlinePass()) return addTextOutlines(x, y, chars, count, colour, movieVersion);
  if (m_faces.empty() || count <= 0) return;
  CanvasContext2D* context = drawingContext();
  if (!context) return;
  const player::SRGB c = paintColour(colour);
  m_batches.clear();
  layoutRun(chars, count, movieVersion, &m_batches);
  for (const GlyphBatch& batch : m_batches) {
    // The batch's face came from m_faces in layoutRun, and nothing removes faces during the draw,
    // so the search ends without a bounds check. The index is needed because glyphImage keys its
    // cache by it.
    uint16_t faceIndex = 0;
    while (m_faces[faceIndex]->face != batch.face) ++faceIndex;
    for (const auto& [glyph, offset] : batch.glyphs) {
      const GlyphImage& image = glyphImage(faceIndex, glyph);
      const int32_t left = batch.penAt(x, offset) + image.left;
      // y is the baseline and image.top the height of the bitmap's first row above it: with a
      // baseline of 100 and a top of 9, the first row lands on 91.
      context->fillCoverage(left, y - image.top, image.coverage.data(), image.width, image.rows, image.width,
                            c);
    }
  }
}

namespace {

// Quarter turns against the clock in FreeType's y-up frame (16.16).
constexpr FT_Matrix kTurns[4] = {{0x10000, 0, 0, 0x10000},
                                 {0, -0x10000, 0x10000, 0},
                                 {-0x10000, 0, 0, -0x10000},
                                 {0, 0x10000, -0x10000, 0}};

}  // namespace

// Loads each glyph in its size and rotation and hands it to the callback, for painting and
// outlines alike. The callback must use the face's glyph slot at once, as the next load overwrites
// it. Glyphs without a usable face, with a size of zero or less, or that fail to load are skipped.
void ZVEDevice::eachLoadedLineGlyph(std::span<const text::LineGlyph> glyphs, int32_t loadFlags,
                                    const std::function<void(const text::LineGlyph&, FT_Face)>& each) {
  const cts::ZVS_FCM_Font_* lent = nullptr;
  FT_Face face = nullptr;
  for (const text::LineGlyph& glyph : glyphs) {
    // The face is fetched again only where the font changes, so a run of one font takes one
    // reference. The old reference is released before the new one is taken, and the last after the
    // loop.
    if (glyph.font != lent) {
      if (face) FT_Done_Face(face);
      face = nullptr;
      lent = glyph.font;
      if (!getPlatformFont(glyph.font, face)) face = nullptr;
    }
    if (!face || glyph.size <= 0) continue;
    // The face is the device font cache's: its size and transform are set
    // for each glyph and the transform given back, so no other reader
    // sees this pass's.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(glyph.size / 32), 72, 72);
    FT_Matrix turn = kTurns[glyph.rotation & 3];
    FT_Set_Transform(face, &turn, nullptr);
    // The transform is applied while the glyph loads, so the slot already holds the turned shape
    // and the transform can be reset before the callback runs.
    const bool loaded = FT_Load_Glyph(face, glyph.glyph, loadFlags) == 0;
    FT_Set_Transform(face, nullptr, nullptr);
    if (loaded) each(glyph, face);
  }
  if (face) FT_Done_Face(face);
}

void ZVEDevice::drawLineGlyphs(std::span<const text::LineGlyph> glyphs) {
  if (glyphs.empty()) return;
  if (outlinePass()) return addLineGlyphOutlines(glyphs);
  CanvasContext2D* context = drawingContext();
  if (!context) return;
  eachLoadedLineGlyph(
      glyphs, FT_LOAD_RENDER | FT_LOAD_NO_HINTING, [&](const text::LineGlyph& glyph, FT_Face face) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Blanks have no pixels, and other bitmap formats do not hold one coverage byte per pixel,
        // which is what fillCoverage is given here.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return;
        context->fillCoverage(glyph.x + face->glyph->bitmap_left, glyph.y - face->glyph->bitmap_top,
                              bitmap.buffer, int32_t(bitmap.width), int32_t(bitmap.rows), bitmap.pitch,
                              paintColour(player::SRGB::fromWord(glyph.colour)));
      });
}

namespace {

// A glyph's outline from FreeType (26.6 pixels from its origin, y up) as
// edges at its origin on the device (26.6 pixels, y down), in sub-pixels.
// A glyph that the clip does not hold whole is cut at it (see cutLine).
struct OutlineEdges {
  render::EdgeBuilder* builder;
  int64_t originX, originY;
  int32_t factor;
  player::SPOINT last{0, 0};
  const player::SRECT* cut = nullptr;  // the clip in sub-pixels, or null

  player::SPOINT map(const FT_Vector& v) const {
    // The origin and the point are added in 26.6, scaled, and rounded by adding 32 before the
    // shift. With a factor of 20, an origin at pixel 10 (640) and a point 1.5 pixels to the right
    // (96) give (736 * 20 + 32) >> 6 = 230, which is 11.5 pixels. y is subtracted because the
    // device's axis points down.
    return {int32_t(((originX + v.x) * factor + 32) >> 6), int32_t(((originY - v.y) * factor + 32) >> 6)};
  }
  void line(const player::SPOINT& from, const player::SPOINT& to) {
    player::QuadCurve curve;
    player::curveSetLine(&curve, from, to);
    render::buildCurveEdges(builder, curve);
  }
  void lineTo(const player::SPOINT& to) {
    if (cut) {
      cutLine(last, to);
    } else {
      line(last, to);
    }
    last = to;
  }
  // Adds a quadratic from the last point. A curve that needs no cutting is passed on whole;
  // otherwise it goes through chords, because cutLine works on straight segments.
  void add(const player::SPOINT& control, const player::SPOINT& to) {
    if (cut) return cutCurve(control, to);
    player::QuadCurve curve;
    player::curveSet(&curve, last, control, to);
    render::buildCurveEdges(builder, curve);
    last = to;
  }
  // The curve as chords within half a sub-pixel of it, each cut: n chords
  // stray at most |a - 2c + b| / (8 n^2).
  void cutCurve(const player::SPOINT& control, const player::SPOINT& to) {
    const player::SPOINT from = last;
    const double bend =
        std::hypot(double(from.x) - 2.0 * control.x + to.x, double(from.y) - 2.0 * control.y + to.y);
    // Solving bend / (8 n^2) <= 1/2 for n gives the square root of bend / 4. A bend of 400 takes
    // 10 chords, and the upper bound of 64 keeps the half sub-pixel up to a bend of 16384.
    const int32_t chords = std::clamp(int32_t(std::ceil(std::sqrt(bend / 4))), 1, 64);
    player::SPOINT previous = from;
    for (int32_t i = 1; i <= chords; ++i) {
      const double t = double(i) / chords, u = 1 - t;
      const player::SPOINT next =
          i == chords
              ? to
              : player::SPOINT{int32_t(std::lround(u * u * from.x + 2 * u * t * control.x + t * t * to.x)),
                               int32_t(std::lround(u * u * from.y + 2 * u * t * control.y + t * t * to.y))};
      cutLine(previous, next);
      previous = next;
    }
    last = to;
  }
  // The segment's part inside the clip's rows, where the pieces beside the
  // clip move onto its nearer side: there they keep their winding for the
  // pixels inside, and past the side the windings of each closed outline
  // cancel, so nothing outside the clip is covered.
  void cutLine(const player::SPOINT& a, const player::SPOINT& b) {
    if (a.y == b.y) return;  // no winding
    const double top = cut->ymin, bottom = cut->ymax;
    const double dy = double(b.y) - a.y, dx = double(b.x) - a.x;
    double t0 = (top - a.y) / dy, t1 = (bottom - a.y) / dy;
    if (t0 > t1) std::swap(t0, t1);
    t0 = std::max(t0, 0.0), t1 = std::min(t1, 1.0);
    // The segment lies wholly above or below the clip, where it crosses none of the clip's rows.
    if (t0 >= t1) return;
    // The parameters where the segment crosses the clip's sides split it.
    double splits[4] = {t0, t1, t1, t1};
    int32_t count = 1;
    for (const double side : {double(cut->xmin), double(cut->xmax)}) {
      // A vertical segment cannot cross the sides, and the division below would be by zero.
      if (dx == 0) break;
      const double t = (side - a.x) / dx;
      if (t > t0 && t < t1) splits[count++] = t;
    }
    // The sides are tested left to right, so a segment running leftwards finds its crossings in
    // descending order; the pieces need them ascending.
    if (count == 3 && splits[1] > splits[2]) std::swap(splits[1], splits[2]);
    splits[count] = t1;
    const auto at = [&](double t) {
      return player::SPOINT{int32_t(std::lround(a.x + dx * t)), int32_t(std::lround(a.y + dy * t))};
    };
    for (int32_t k = 0; k < count; ++k) {
      player::SPOINT p = at(splits[k]), q = at(splits[k + 1]);
      // No piece crosses a side, so its middle tells which side of the clip the whole piece is on.
      const double middle = a.x + dx * (splits[k] + splits[k + 1]) / 2;
      if (middle < cut->xmin) p.x = q.x = cut->xmin;
      if (middle > cut->xmax) p.x = q.x = cut->xmax;
      if (p.y != q.y) line(p, q);
    }
  }
};

OutlineEdges& edgesOf(void* user) { return *static_cast<OutlineEdges*>(user); }

// Starts a contour by moving the pen, without an edge. FT_Outline_Decompose draws the closing line
// back to this point itself, so each contour is closed, as cutLine requires. These callbacks
// return 0 because any other value would stop the decomposition.
int outlineMoveTo(const FT_Vector* to, void* user) {
  edgesOf(user).last = edgesOf(user).map(*to);
  return 0;
}

int outlineLineTo(const FT_Vector* to, void* user) {
  OutlineEdges& e = edgesOf(user);
  e.lineTo(e.map(*to));
  return 0;
}

int outlineConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  OutlineEdges& e = edgesOf(user);
  e.add(e.map(*control), e.map(*to));
  return 0;
}

// A cubic (of fonts with PostScript outlines) as quadratics, one for each
// of n equal parameter steps, each with the control point
// (3 (q1 + q2) - (q0 + q3)) / 4 of its piece q0..q3. A piece's distance
// from that quadratic is at most sqrt(3) / 36 of the cubic's third
// difference times the step cubed, so n keeps it within half a sub-pixel.
int outlineCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  OutlineEdges& e = edgesOf(user);
  struct Point {
    double x, y;
  };
  const auto point = [](const player::SPOINT& p) { return Point{double(p.x), double(p.y)}; };
  const Point p0 = point(e.last), p1 = point(e.map(*c1)), p2 = point(e.map(*c2)), p3 = point(e.map(*to));
  const auto at = [&](double t, auto coordinate) {
    const double u = 1 - t;
    return u * u * u * coordinate(p0) + 3 * u * u * t * coordinate(p1) + 3 * u * t * t * coordinate(p2) +
           t * t * t * coordinate(p3);
  };
  const auto slope = [&](double t, auto coordinate) {
    const double u = 1 - t;
    return 3 * (u * u * (coordinate(p1) - coordinate(p0)) + 2 * u * t * (coordinate(p2) - coordinate(p1)) +
                t * t * (coordinate(p3) - coordinate(p2)));
  };
  const auto xOf = [](const Point& p) { return p.x; };
  const auto yOf = [](const Point& p) { return p.y; };
  const double third = std::hypot(p3.x - 3 * p2.x + 3 * p1.x - p0.x, p3.y - 3 * p2.y + 3 * p1.y - p0.y);
  // A third difference of 1000 gives 1000 * 1.732 / 36 / 0.5, about 96.2, whose cube root 4.58
  // goes up to 5 steps. At most 16 are used.
  const int32_t steps = std::clamp(int32_t(std::ceil(std::cbrt(third * std::sqrt(3.0) / 36 / 0.5))), 1, 16);
  const auto rounded = [](double x, double y) {
    return player::SPOINT{int32_t(std::lround(x)), int32_t(std::lround(y))};
  };
  for (int32_t i = 0; i < steps; ++i) {
    const double t0 = double(i) / steps, t1 = double(i + 1) / steps, h = t1 - t0;
    const Point q0{at(t0, xOf), at(t0, yOf)}, q3{at(t1, xOf), at(t1, yOf)};
    // The inner control points of a piece follow from the cubic's slope at its two ends, scaled by
    // a third of the step.
    const Point q1{q0.x + slope(t0, xOf) * h / 3, q0.y + slope(t0, yOf) * h / 3};
    const Point q2{q3.x - slope(t1, xOf) * h / 3, q3.y - slope(t1, yOf) * h / 3};
    // The last piece ends on the mapped end point itself, so rounding cannot open a gap before the
    // next segment. add() moves last to each end, from which the following quadratic starts.
    const player::SPOINT end = i + 1 == steps ? e.map(*to) : rounded(q3.x, q3.y);
    e.add(rounded((3 * (q1.x + q2.x) - (q0.x + q3.x)) / 4, (3 * (q1.y + q2.y) - (q0.y + q3.y)) / 4), end);
  }
  return 0;
}

// The two zeros are FreeType's shift and delta: points arrive unscaled, and map() does all the
// scaling.
constexpr FT_Outline_Funcs kOutlineEdges = {
    outlineMoveTo, outlineLineTo, outlineConicTo, outlineCubicTo, 0, 0};

// Adds the outline's edges; a glyph whose extent (pixels) the clip does not
// hold is cut at the clip.
void addOutline(FT_Outline* outline, OutlineEdges& edges, const player::SRECT& extent,
                const player::SRECT& clip) {
  const auto scaled = [&](int32_t v) {
    // The product is taken in 64 bits and held to the int32_t range, so a very large clip does not
    // wrap round to the wrong side.
    return int32_t(std::clamp<int64_t>(int64_t(v) * edges.factor, INT32_MIN, INT32_MAX));
  };
  const player::SRECT cut{scaled(clip.xmin), scaled(clip.xmax), scaled(clip.ymin), scaled(clip.ymax)};
  const bool held = extent.xmin >= clip.xmin && extent.xmax <= clip.xmax && extent.ymin >= clip.ymin &&
                    extent.ymax <= clip.ymax;
  // The pointer refers to a local rectangle, so edges is good for this one call; the callers make
  // a new one for each glyph.
  if (!held) edges.cut = &cut;
  FT_Outline_Decompose(outline, &kOutlineEdges, &edges);
}

}  // namespace

// Adds the run to an outline pass as shapes of one colour, with one builder for all its glyphs.
// Nothing is added when beginOutline declines. layoutRun gives the positions, as it does for
// painting.
void ZVEDevice::addTextOutlines(int32_t x, int32_t y, const text::EChar* chars, int32_t count,
                                player::SRGB colour, int32_t movieVersion) {
  render::EdgeBuilder builder;
  if (m_faces.empty() || count <= 0 || !beginOutline(colour, &builder)) return;
  // The painted run's layout: each glyph of its batch's face at the
  // batch's start plus its rounded offset, where drawing puts its image.
  m_batches.clear();
  layoutRun(chars, count, movieVersion, &m_batches);
  for (const GlyphBatch& batch : m_batches) {
    FT_Face f = batch.face;
    for (const auto& [glyph, offset] : batch.glyphs) {
      const int64_t originX = batch.penAt(x, offset);
      // Embedded bitmaps are refused, since a font that has one at this size would otherwise
      // deliver it in place of the outline.
      if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
      if (f->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
      FT_Outline* outline = &f->glyph->outline;
      FT_BBox box;
      FT_Outline_Get_CBox(outline, &box);
      // The box is widened to whole pixels: the shift rounds down and adding 63 first rounds up,
      // so xMin -10 gives -1 and xMax 650 gives 11. For y the two change places, because the
      // device's axis points down. The box spans the control points too, so it may be larger than
      // the shape but never smaller.
      const player::SRECT extent{int32_t(originX + (box.xMin >> 6)),
                                 int32_t(originX + ((box.xMax + 63) >> 6)),
                                 int32_t(y - ((box.yMax + 63) >> 6)), int32_t(y - (box.yMin >> 6))};
      if (!player::rectsOverlap(extent, clipRect)) continue;
      OutlineEdges edges{&builder, originX * 64, int64_t(y) * 64, outlineFactor};
      addOutline(outline, edges, extent, clipRect);
    }
  }
}

// An outline pass's line glyphs: each glyph's unhinted outline, turned as
// drawing turns it, as edges of its colour's fill at its pen.
void ZVEDevice::addLineGlyphOutlines(std::span<const text::LineGlyph> glyphs) {
  eachLoadedLineGlyph(
      glyphs, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP, [&](const text::LineGlyph& glyph, FT_Face face) {
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
        FT_Outline* outline = &face->glyph->outline;
        FT_BBox box;
        FT_Outline_Get_CBox(outline, &box);
        const player::SRECT extent{
            int32_t(glyph.x + (box.xMin >> 6)), int32_t(glyph.x + ((box.xMax + 63) >> 6)),
            int32_t(glyph.y - ((box.yMax + 63) >> 6)), int32_t(glyph.y - (box.yMin >> 6))};
        if (!player::rectsOverlap(extent, clipRect)) return;
        // Each glyph may have its own colour, so each gets its own builder and fill, unlike the
        // single one of addTextOutlines. The overlap test comes first, so a glyph outside the clip
        // starts no fill.
        render::EdgeBuilder builder;
        if (!beginOutline(player::SRGB::fromWord(glyph.colour), &builder)) return;
        OutlineEdges edges{&builder, int64_t(glyph.x) * 64, int64_t(glyph.y) * 64, outlineFactor};
        addOutline(outline, edges, extent, clipRect);
      });
}

}  // namespace host
