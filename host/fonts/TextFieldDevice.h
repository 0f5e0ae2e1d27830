// The host's text-field device: the platform subclasses of the engine's
// character format and device on the device-font service. A selected
// format opens its font at its height in the field's device units: its
// name goes through the generic names ("_sans" and the others,
// mapGenericFontName), then reads as a comma-separated list whose first
// family that opens (through the service's alias table) is used;
// "Times New Roman" when the name is empty or none opens. Given the
// layout core's services (their slot), a family is looked up in their
// device-font cache first, the fonts the text engine lays out with, and the
// device opens a face of its own over the cached font's file; a name the
// cache cannot map, or a lookup while another holds the core lock, opens
// through the service directly. The face stays
// open while the selected formats ask for the same name and style, the
// fallback too, so a run of selections resolves nothing again. Runs are
// measured by the
// unhinted FreeType advances of their characters, kerning off. A drawing
// pass paints into the bound canvas (32-bit premultiplied ARGB, device
// units as pixels): runs as FreeType's unhinted anti-aliased glyph
// images, each at the run's x plus the rounded sum of the advances before
// it, and one-pixel lines and filled rectangles (both corners inclusive),
// in the field's colour transform, source over, inside the clip; an outline
// pass (a field used as a mask) gives the same glyphs' unhinted outlines
// and the lines and rectangles as edges instead. Rendered
// glyphs, and the advances of the codes below 256, are kept per code while
// the font and size stay.
//
// Invariant: the device holds at most one open font, the one resolved for
// the selected format's name and style, and closes it when either changes
// or the device is destroyed; no pixel is written outside the canvas or
// the clip rectangle.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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

class ZVECharFormat final : public text::ECharFormat {
 public:
  void applyToDevice(text::EDevice* device, int32_t movieVersion) override;
};

class ZVEDevice final : public text::EDevice {
 public:
  // textServices (none: every font opens through fonts) and raiser, which
  // answers a failure to make the services, outlive the device.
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
  const cts::DevicePlatformFont* font() const { return m_font; }
  FT_Face face() const { return m_font ? m_font->face : nullptr; }

  ZVECharFormat selected;

 private:
  // A glyph of the open font rendered once: its coverage and placement.
  struct GlyphImage {
    int32_t left = 0, top = 0, width = 0, rows = 0;
    FT_Fixed advance = 0;  // 16.16 pixels
    std::vector<uint8_t> coverage;
  };
  const GlyphImage& glyphImage(FT_Face face, char16_t code);
  // The unhinted advance of the code's glyph, 16.16 pixels.
  FT_Fixed advanceOf(FT_Face face, char16_t code);
  // Forgets the rendered glyphs and the advances (another font or size).
  void clearGlyphs();
  // The first family of the name's list that opens, else the default.
  cts::DevicePlatformFont* resolveFont(const std::string& name);
  cts::DevicePlatformFont* openFamily(std::u16string_view family);
  // A face of the device's own over the font the core services' cache holds
  // for the family; null when the services cannot answer.
  cts::DevicePlatformFont* openThroughServices(std::u16string_view family);
  void closeFont();
  // The colour as painted: the owner's colour transform applied.
  player::SRGB paintColour(player::SRGB colour) const;
  // Blends the colour at the coverage (0..255) over the pixel when it lies
  // in the canvas and the clip.
  void blend(int32_t x, int32_t y, player::SRGB colour, uint32_t coverage);
  // An outline pass's run: each glyph's unhinted outline at the pen its
  // painted image would take, as edges of the colour's fill; glyphs wholly
  // outside the clip build none.
  void addTextOutlines(int32_t x, int32_t y, const text::EChar* chars, int32_t count, player::SRGB colour);

  DeviceFontService* m_fonts;
  cts::CoreServicesSlot* m_textServices;
  cts::LayoutErrorRaiser* m_raiser;
  cts::DevicePlatformFont* m_font = nullptr;
  // What the open font (null when not even the default opened) was
  // resolved for: the format's name as stored and its bold and italic bits.
  bool m_resolved = false;
  std::string m_requestedName;
  uint32_t m_requestedStyle = 0;
  int32_t m_openSize = 0;  // 26.6 device units
  // The open font's rendered glyphs by code at its open size; emptied when
  // the font or size changes, and when it grows past its limit.
  std::unordered_map<char16_t, GlyphImage> m_glyphs;
  // The advances of the codes below 256 at the open size, measured once
  // (measuring a layout asks for them again and again).
  static constexpr FT_Fixed kNoAdvance = -1;
  std::array<FT_Fixed, 256> m_latinAdvances = initialAdvances();
  static constexpr std::array<FT_Fixed, 256> initialAdvances() {
    std::array<FT_Fixed, 256> none{};
    none.fill(kNoAdvance);
    return none;
  }
};

}  // namespace host
