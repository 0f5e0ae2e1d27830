// The host's text-field device: the platform subclasses of the engine's
// character format and device on the device-font service.
//
// A selected format's name goes through the generic names ("_sans" and the
// others, mapGenericFontName), then reads as a comma-separated list whose
// first family that opens (through the service's alias table) is used, in
// its bold or italic face when the family table names one; when none
// opens, a fallback by the movie's version and the field's language class
// ("Times New Roman" for Latin text). Given the layout core's services
// (their slot), a family is looked up in their device-font cache first and
// the device opens a face of its own over the cached font's file; a name
// the cache cannot map, or a lookup while another holds the core lock,
// opens through the service directly. The face stays open while the
// selected formats ask for the same name and style.
//
// The device text size is a whole number of pixels (deviceTextSize). A run
// is walked character by character: each code's glyph comes from the
// primary face or, when it has none, from the first fallback font of the
// core services' list for its script that maps it (remembered per code);
// advances are the unhinted advances in font units at the size, whitespace
// ends on a whole pixel, and the characters that share a font form one
// batch, each batch starting at the whole-pixel part of the pen. A drawing
// pass paints into the bound canvas through its 2D context (a host
// canvas's own, else one over the canvas's pixels; device units as
// pixels): each batch's FreeType glyph
// images at the batch's start plus the rounded advances before them, and
// one-pixel lines and filled rectangles (both corners inclusive), in the
// field's colour transform, source over, inside the clip. An outline pass
// (a field used as a mask) paints nothing: the same batches' glyphs give
// their unhinted outlines at the same pens, and the lines and rectangles
// their pixels' sides, as edges in the field's lists.
//
// Invariant: the device holds at most one primary face, the one resolved
// for the selected format's name and style, and its fallback faces, and
// closes them all when either changes or the device is destroyed; no pixel
// is written outside the canvas or the clip rectangle.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/display/ZVCanvas.h"
#include "host/fonts/DeviceFontService.h"
#include "text/engine/services/CoreServices.h"
#include "textfields/ECharFormat.h"
#include "textfields/EDevice.h"

namespace host {

// The family a generic font name stands for ("_sans" is "Helvetica",
// "_serif" "Times New Roman", "_typewriter" "Courier New", and the
// Japanese generic names in Shift-JIS and UTF-8), compared ignoring ASCII
// case; any other name (null too) comes back unchanged.
const char* mapGenericFontName(const char* name);
// The same, but "_sans" is "Arial".
const char* mapGenericFontNameArial(const char* name);

// The family used when no family of a format's name exists: for movies of
// version 6 and later by the language class of the field's text (2
// Japanese, 3 Korean, 4 simplified and 5 traditional Chinese), for older
// ones by the format's Shift-JIS flag; "Times New Roman" otherwise.
const char* deviceFallbackFamily(int32_t movieVersion, int32_t languageClass, uint32_t formatFlags);

// The text size in whole device pixels of a format height (negative: -h
// twentieths of a point; positive: h / 10) through the vertical scale of
// the field's matrix: in float form, rounded to the nearest, when the
// field's movie is above version 7 and its player is of version 8 or
// later, else in 16.16 form truncated; 0 becomes 1 from version 8.
float deviceTextSize(int32_t height, const player::MATRIX& matrix, int32_t movieVersion, bool version8Player);

// The locale of the fallback lists for the preferred languages as tags
// joined by ";" ("zh-TW;en"): the first tag, "_" between its parts
// ("zh_TW").
std::string fallbackLocaleOf(std::string_view preferredLanguages);

// The code points whose advance ends on a whole pixel.
bool isDeviceTextSpace(char16_t code);

class ZVECharFormat final : public text::ECharFormat {
 public:
  void applyToDevice(text::EDevice* device, int32_t movieVersion) override;
};

class ZVEDevice final : public text::EDevice {
 public:
  // textServices (none: every font opens through fonts, and no fallback
  // font is searched) and raiser, which answers a failure to make the
  // services, outlive the device.
  explicit ZVEDevice(DeviceFontService* fonts, cts::CoreServicesSlot* textServices = nullptr,
                     cts::LayoutErrorRaiser* raiser = nullptr)
      : m_fonts(fonts), m_textServices(textServices), m_raiser(raiser) {}
  ~ZVEDevice() override;

  void endDraw() override;
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour) override;
  void drawTextPlatform(int32_t x, int32_t y, const text::EChar* chars, int32_t count, player::SRGB colour,
                        int32_t movieVersion) override;
  void fillRectPlatform(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour) override;
  int32_t measureTextPlatform(const text::EChar* chars, int32_t count, int32_t movieVersion,
                              int32_t* lineHeight) override;
  void platformFontMetrics(int32_t* ascent, int32_t* descent, int32_t* typicalWidth) override;
  // Each glyph's FreeType image (unhinted, anti-aliased, turned by its
  // quarter turns) from the face under its device font, at its size, with
  // its origin at the pen, in the owner's colour transform, source over,
  // inside the clip; a glyph whose font has no face draws nothing.
  void drawLineGlyphs(std::span<const text::LineGlyph> glyphs) override;
  void computeFontMetrics(int32_t movieVersion) override;
  const player::CharacterDefinition* findFont(int32_t* codeTableOffset) override;
  std::unique_ptr<uint16_t[]> glyphIndexes(const text::EChar* chars, int32_t count) override;
  const player::HashTable* kerningTable() override;
  bool kerningEnabled() override { return selected.flags & text::kFormatKerning; }
  int32_t letterSpacing() override { return selected.letterSpacing; }
  int32_t fontHeight() override { return selected.height; }

  // Makes the format the selected one and opens its font, unless the open
  // one was resolved for the same name and style.
  void select(const text::ECharFormat& format, int32_t movieVersion);
  // The selected font (null when none opened) and its face.
  const cts::DevicePlatformFont* font() const { return m_faces.empty() ? nullptr : m_faces.front(); }
  FT_Face face() const { return m_faces.empty() ? nullptr : m_faces.front()->face; }
  // The device text size of the selected format, in pixels.
  float deviceSize() const { return m_size; }

  // One stretch of a run drawn in one font: its face, where it starts (the
  // whole-pixel part of the pen) and its glyphs with their offsets from it.
  struct GlyphBatch {
    FT_Face face = nullptr;
    int32_t x = 0;
    std::vector<std::pair<FT_UInt, double>> glyphs;
    // Where a glyph at the offset is drawn in a run at runX: the batch's
    // start plus the rounded offset.
    int32_t penAt(int32_t runX, double offset) const { return runX + x + int32_t(std::lround(offset)); }
  };
  // Walks a run as drawing does and answers its width; the batches are
  // appended to out when it is given. With widths, the width of each of
  // the run's leading stretches (its first 1, 2, ... characters, each as
  // the run of them alone would measure) is appended as it goes, and the
  // walk stops after the first stretch wider than limit: one pass over
  // the run, however many stretches.
  int32_t layoutRun(const text::EChar* chars, int32_t count, int32_t movieVersion,
                    std::vector<GlyphBatch>* out, std::vector<int32_t>* widths = nullptr,
                    int32_t limit = INT32_MAX);
  // The characters every walk so far has laid out (measured or drawn).
  int64_t charactersLaidOut() const { return m_charactersLaidOut; }

  // The locale of the fallback lists (the user's first preferred language;
  // empty: the root lists).
  std::string fallbackLocale;
  ZVECharFormat selected;

 private:
  // An outline pass's part of drawLineGlyphs.
  void addLineGlyphOutlines(std::span<const text::LineGlyph> glyphs);
  // Each glyph loaded (with the load flags) from its font's face at its
  // size and turn, handed to each with the face.
  void eachLoadedLineGlyph(std::span<const text::LineGlyph> glyphs, int32_t loadFlags,
                           const std::function<void(const text::LineGlyph&, FT_Face)>& each);
  // A glyph of an open face rendered once: its coverage and placement.
  struct GlyphImage {
    int32_t left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> coverage;
  };
  // Where a code's glyph comes from: the face (0 the primary, then the
  // fallbacks in the order they opened), the glyph and its advance in the
  // face's units.
  struct CodeGlyph {
    uint16_t face = 0;
    bool known = false;
    FT_UInt glyph = 0;
    FT_Fixed units = 0;
  };
  const CodeGlyph& codeGlyph(char16_t code);
  // The face of the fallback list that maps the code (opened when new), or
  // 0 (the primary) when none does.
  uint16_t fallbackFace(char16_t code);
  const GlyphImage& glyphImage(uint16_t face, FT_UInt glyph);
  // Forgets the rendered glyphs (another font or size).
  void clearGlyphs();
  // The first family of the name's list that opens, else the fallback
  // family, else "Times New Roman".
  cts::DevicePlatformFont* resolveFont(const std::string& name, uint32_t style, const char* fallback);
  cts::DevicePlatformFont* openStyled(std::string_view family, bool bold, bool italic);
  cts::DevicePlatformFont* openFamily(std::u16string_view family);
  // A face of the device's own over the font the core services' cache holds
  // for the family; null when the services cannot answer.
  cts::DevicePlatformFont* openThroughServices(std::u16string_view family);
  // Closes the open font and forgets what it was resolved for.
  void closeFont();
  // The open font and its code glyphs kept among the spare selections (the
  // oldest spare closed past their limit), or the font closed when it was
  // resolved for nothing; then a spare of the key made the open font, if
  // there is one (true).
  void keepSelection();
  bool takeSpareSelection(const std::string& name, uint32_t style, const char* fallback);
  void closeOldestSpareWhenFull();
  // keepSelection, then takeSpareSelection; true when a spare was taken.
  bool switchSelection(const std::string& name, uint32_t style, const char* fallback);
  void setFaceSize(FT_Face face) const;
  // The colour as painted: the owner's colour transform applied.
  player::SRGB paintColour(player::SRGB colour) const;
  // The bound canvas's 2D context (its own for a host canvas, else one
  // over its pixels) in canvas pixels, y down, clipped to the device's
  // clip; null without a canvas the context can draw on. The context's
  // state is kept from the bind and given back by releaseContext.
  CanvasContext2D* drawingContext();
  void releaseContext();
  // An outline pass's run: each glyph of the run's batches (layoutRun, as
  // drawing walks it) as its unhinted outline at the pen its painted image
  // takes, as edges of the colour's fill; glyphs wholly outside the clip
  // build none.
  void addTextOutlines(int32_t x, int32_t y, const text::EChar* chars, int32_t count, player::SRGB colour,
                       int32_t movieVersion);

  DeviceFontService* m_fonts;
  cts::CoreServicesSlot* m_textServices;
  cts::LayoutErrorRaiser* m_raiser;
  // The primary face first, then the fallback faces; all at m_size.
  std::vector<cts::DevicePlatformFont*> m_faces;
  // What the open font (none when not even the fallback opened) was
  // resolved for: the format's name as stored, its bold and italic bits and
  // the fallback family of the movie's version and the text's language.
  bool m_resolved = false;
  std::string m_requestedName;
  uint32_t m_requestedStyle = 0;
  const char* m_requestedFallback = nullptr;
  float m_size = 0;
  int64_t m_charactersLaidOut = 0;
  // Each code's glyph while the primary face stays: an array for the codes
  // below 256 (measuring a layout asks for them again and again), a map for
  // the others.
  using LatinGlyphs = std::array<CodeGlyph, 256>;
  std::unique_ptr<LatinGlyphs> m_latinGlyphs = std::make_unique<LatinGlyphs>();
  std::unordered_map<char16_t, CodeGlyph> m_codeGlyphs;
  // Fonts the device selected before, with their code glyphs, newest last:
  // a text of runs in a few formats (bold and plain by turns) switches
  // between them without opening and resolving its faces again.
  struct SpareSelection {
    std::string name;
    uint32_t style = 0;
    const char* fallback = nullptr;
    std::vector<cts::DevicePlatformFont*> faces;
    std::unique_ptr<LatinGlyphs> latinGlyphs;
    std::unordered_map<char16_t, CodeGlyph> codeGlyphs;
    float size = 0;  // the faces' size
  };
  static constexpr size_t kSpareSelections = 4;
  std::vector<SpareSelection> m_spareSelections;
  std::vector<SpareSelection>::iterator findSpareSelection(const std::string& name, uint32_t style,
                                                           const char* fallback);
  // The rendered glyphs by face and glyph at the size; emptied when the
  // font or size changes, and when it grows past its limit.
  std::unordered_map<uint64_t, GlyphImage> m_glyphs;
  CanvasContext2D* m_context = nullptr;
  std::optional<CanvasContext2D> m_ownContext;
  render::Canvas* m_contextCanvas = nullptr;
  CanvasContext2D::State m_savedState{};
  // The batches of the run being drawn (kept for their storage).
  std::vector<GlyphBatch> m_batches;
};

}  // namespace host
