// EDevice: the output device through which the text-field engine measures
// and draws. A drawing pass runs in one of two modes, chosen by its
// outermost beginDraw: device fonts (mode 1), where every operation goes to
// the platform subclass, or embedded fonts (mode 2), where text, lines,
// rectangles, border and background become edges and shared solid fills in
// the field's own edge list, which the rasterizer paints with the field's
// display object.
//
// Invariants: mode is set only by the outermost beginDraw and cleared only
// by clearDrawState; nested passes change drawDepth alone. The field's
// solid fills are shared per colour: findOrCreateFill never makes a second
// fill for the same four components, nor a second clip fill for a mask.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"
#include "render/raster/REdge.h"
#include "render/raster/StrokeBuilder.h"
#include "textfields/EChar.h"

namespace player {
class HashTable;
class ScriptPlayer;
class ScriptThread;
struct CharacterDefinition;
}  // namespace player

namespace render {
class Canvas;
class RasterContext;
}  // namespace render

namespace cts {
struct ZVS_FCM_Font_;
}

namespace text {

class ECharFormat;

// The line style of a field's border outline.
struct EBorderStyle {
  int32_t width = 0;  // device sub-pixels
  uint16_t strokeFlags = 0;
  uint16_t miterLimit = 0x300;  // 8.8
};

// What the device asks of the text field that owns it; the field's engine
// record implements it. Everything but the font lookup works on the field's
// display object and the player that shows it.
class EDeviceOwner {
 public:
  virtual int32_t movieVersion() const = 0;
  virtual bool embedFonts() const = 0;
  // The colour transform of the field, or null when it has none.
  virtual const player::ColorTransform* colorTransform() const = 0;
  // The display object is a mask (its clip depth is non-zero).
  virtual bool isMask() const = 0;
  // The field's edge list and its list of solid fills (both heads).
  virtual render::REdge** edgeList() = 0;
  virtual render::RColor** fillList() = 0;
  // The display object's rasterizer context (none: fills stay unprepared).
  virtual render::RasterContext* rasterContext() = 0;
  // The player's rasterizer side: version form, quit request, edge allocator.
  virtual render::RasterPlayer* rasterPlayer() = 0;
  // The field's matrix to device sub-pixels.
  virtual const player::MATRIX& deviceMatrix() const = 0;
  // The field's character bounds in twips.
  virtual player::SRECT characterBounds() const = 0;
  // A format's letter spacing in the field's device twips.
  virtual int32_t deviceLetterSpacing(int32_t letterSpacing) const = 0;
  virtual EBorderStyle borderStyle() const = 0;
  // The timeline through which the field reaches its movie; none without one.
  virtual player::ScriptThread* timeline() const = 0;
  // The player's loaded movies in list order; null past the last.
  virtual player::ScriptPlayer* loadedMovie(int32_t index) const = 0;
  // Corrupt movie data: the player is asked to quit.
  virtual void requestQuit() = 0;
  // The language class of the field's text (1 Latin, 2 Japanese, 3 Korean,
  // 4 simplified and 5 traditional Chinese), which picks a device font's
  // fallback family.
  virtual int32_t fontLanguageClass() const { return 1; }

 protected:
  ~EDeviceOwner() = default;
};

// A canvas's own painter of a field's border and background (device mode).
class EBoxPainter {
 public:
  // Edges exclusive; false when it does not paint this box.
  virtual bool paintBox(const player::SRECT& rect, player::SRGB border, player::SRGB background,
                        bool withBorder, bool withBackground) = 0;

 protected:
  ~EBoxPainter() = default;
};

// What a drawing pass is given: the canvas and the clip rectangle (none:
// unbounded), and the canvas's box painter when it has one (a painter comes
// only with its canvas). A device-font pass with an outline factor paints
// nothing: its text, lines and rectangles become edges in the field's own
// lists, device pixels scaled by the factor to the rasterizer's sub-pixels
// (the edges of a device-font field used as a mask).
struct EDrawContext {
  render::Canvas* canvas = nullptr;
  const player::SRECT* clipRect = nullptr;
  EBoxPainter* boxPainter = nullptr;
  int32_t outlineFactor = 0;
};

// One device-font glyph of a text line: the layout core's font (one of its
// device fonts), the glyph index, the size in 1/2048 pixel, the colour
// (0xAARRGGBB, before the owner's colour transform), the pen in device
// pixels (y down) and the quarter turns of the glyph (0 upright, 1 a turn
// against the clock, as the line's rotation codes).
struct LineGlyph {
  const cts::ZVS_FCM_Font_* font = nullptr;
  uint32_t glyph = 0;
  int32_t size = 0;
  uint32_t colour = 0;
  int32_t x = 0, y = 0;
  uint32_t rotation = 0;
};

enum EDrawMode : int32_t { kNoDrawPass = 0, kDeviceFonts = 1, kEmbeddedFonts = 2 };

class EDevice {
 public:
  EDevice();
  virtual ~EDevice();
  EDevice(const EDevice&) = delete;
  EDevice& operator=(const EDevice&) = delete;

  // --- the platform's operations (the platform subclass overrides all but spareHook) ---
  virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour);
  virtual void spareHook() {}
  virtual void beginPlatformDraw(const EDrawContext* context);
  virtual void endDraw();
  virtual int32_t measureTextPlatform(const EChar* chars, int32_t count, int32_t movieVersion,
                                      int32_t* lineHeight);
  virtual void drawTextPlatform(int32_t x, int32_t y, const EChar* chars, int32_t count, player::SRGB colour,
                                int32_t movieVersion);
  virtual void fillRectPlatform(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour);
  virtual void platformFontMetrics(int32_t* ascent, int32_t* descent, int32_t* third);
  // A text line's device-font glyphs, painted into the bound canvas inside
  // the clip during a pass; the portable device paints none.
  virtual void drawLineGlyphs(std::span<const LineGlyph> glyphs);
  // The selected format's metrics, and its embedded font, glyphs and
  // kerning (the subclass calls the portable operations of EmbeddedText.h).
  virtual void computeFontMetrics(int32_t movieVersion);
  virtual const player::CharacterDefinition* findFont(int32_t* codeTableOffset);
  virtual std::unique_ptr<uint16_t[]> glyphIndexes(const EChar* chars, int32_t count);
  virtual const player::HashTable* kerningTable();
  virtual bool kerningEnabled();
  virtual int32_t letterSpacing();
  virtual int32_t fontHeight();

  // --- drawing passes ---
  // Binds the context (when given); the outermost call picks the mode and,
  // with device fonts, starts the platform's pass.
  void beginDraw(const EDrawContext* context);
  // True when this leave ended the outermost pass; false when none was open.
  bool leaveDraw();
  void clearDrawState();
  void setClip(const player::SRECT* rect);

  // --- drawing ---
  // The field's shared solid fill of the colour (its colour transform
  // applied) from the list, made at the head when missing; for a clip
  // layer the field's one clip fill, whatever the colour.
  render::RColor* findOrCreateFill(player::SRGB colour, render::RColor** fillList);
  void fillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour);
  void drawBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB border, player::SRGB background,
               bool withBorder, bool withBackground);
  // The border's stroker, made on first use with the owner's line style.
  render::StrokeBuilder* borderStrokerOf();

  // --- outlines of a device-font pass (see EDrawContext) ---
  bool outlinePass() const { return mode == kDeviceFonts && outlineFactor > 0; }
  // The device pixels from (x1, y1) to (x2, y2), both corners inclusive and
  // inside the clip, as the four edges of the colour's fill.
  void addOutlinePixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour);
  // Readies builder to add outlines of the colour's fill (device sub-pixels,
  // non-zero winding) to the field's list; false outside an outline pass or
  // when the colour has no fill.
  bool beginOutline(player::SRGB colour, render::EdgeBuilder* builder);

  EDeviceOwner* owner = nullptr;
  render::Canvas* canvas = nullptr;
  EBoxPainter* boxPainter = nullptr;  // the bound canvas's, when it has one
  player::SRECT clipRect;
  render::StrokeBuilder* textStroker = nullptr;
  std::unique_ptr<render::StrokeBuilder> borderStroker;
  int32_t mode = kNoDrawPass;
  uint8_t formatSelected = 0;
  int32_t drawDepth = 0;
  int32_t outlineFactor = 0;  // the outermost pass's; 0: it paints

 private:
  // The rectangle's four sides mapped by m (the field's device matrix by
  // default) into its edge list, with the fill (and the stroker: its outline).
  void addFieldRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, render::RColor* fill,
                    render::StrokeBuilder* stroker, const player::MATRIX* m = nullptr);

  render::EdgeTarget m_borderTarget;
  render::EdgeTarget m_outlineTarget;
};

// The unbounded clip rectangle of a pass without one.
player::SRECT unboundedClip();
// A colour channel premultiplied by its alpha: channel x (alpha + 1) >> 8.
uint8_t premultipliedChannel(uint8_t channel, uint8_t alpha);
// The colour with red, green and blue premultiplied when alpha is below 255.
player::SRGB premultipliedColor(player::SRGB colour);

}  // namespace text
