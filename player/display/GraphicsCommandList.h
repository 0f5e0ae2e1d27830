// GraphicsCommandList: the drawing commands of one display object (the
// script drawing API and the classic clip drawing methods append to it;
// nothing is drawn at once). Commands lie back to back as packed 32-bit
// words; the list keeps the bounds of what they draw up to date on every
// append, and the replay (buildEdges) turns the commands into the owner's
// edge and colour lists when the owner is drawn or hit-tested.
//
// Invariants: command i starts at a word offset; its first word holds the
// kind (byte 0) and the size in words (byte 1), so a walk steps by size;
// count commands lie before m_last + size(m_last) <= capacity. Owned fill
// data (matrices, gradient stops, bitmap holds, shader counts) lives in
// the side table, one entry per fill command that the command names by
// index; clear frees it all, the word buffer only grows. bounds contains
// shapeBounds.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "player/display/GraphicsVectorData.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace render {
class FillShader;
class BitmapDataCore;
}  // namespace render

namespace player {

class SObject;
struct DrawState;
struct Scale9Layout;

enum GraphicsCommandKind : uint8_t {
  kSolidFillCommand = 0,
  kGradientFillCommand = 1,
  kMoveCommand = 2,
  kLineCommand = 3,
  kCurveCommand = 4,
  kLineStyleCommand = 5,
  kEndFillCommand = 6,
  kBitmapFillCommand = 7,
  kShaderFillCommand = 8,
  kPathCommand = 9,
  kTrianglesCommand = 10,
  kEmptyCommand = 11,
};

// Command sizes in words, by kind.
inline constexpr uint8_t kGraphicsCommandWords[12] = {3, 5, 3, 3, 5, 4, 1, 4, 5, 7, 8, 1};

// A command word read back as the signed value it was written from.
inline int32_t signedWord(uint32_t w) { return int32_t(w); }

// Line-style flags as the drawing API forms them.
enum GraphicsLineFlags : uint16_t {
  kLinePixelHinting = 0x0001,
  kLineNoHorizontalScale = 0x0002,  // scale mode "vertical"
  kLineNoVerticalScale = 0x0004,    // scale mode "horizontal"; both bits: "none"
  kLineScaleModeMask = 0x0006,
  kLineJoinMiter = 0x0020,
};

// Gradient flags: the focal ratio in bits 0-8 (two's complement), 0x200
// linear-RGB interpolation, 0x800 reflect, 0x1000 repeat.
enum GraphicsGradientFlags : uint32_t {
  kGradientFocalMask = 0x1FF,
  kGradientLinearRgb = 0x200,
  kGradientReflect = 0x800,
  kGradientRepeat = 0x1000,
};

// The style words of the drawing methods and the flag bits each stands
// for, compared exactly (case matters); a word not listed adds nothing.
struct GraphicsStyleWord {
  std::string_view word;
  uint32_t bits;
};
inline constexpr GraphicsStyleWord kScaleModeWords[] = {
    {"vertical", kLineNoHorizontalScale}, {"horizontal", kLineNoVerticalScale}, {"none", kLineScaleModeMask}};
inline constexpr GraphicsStyleWord kCapsStyleWords[] = {{"none", 0x140}, {"square", 0x280}};
inline constexpr GraphicsStyleWord kJointStyleWords[] = {{"bevel", 0x10}, {"miter", kLineJoinMiter}};
inline constexpr GraphicsStyleWord kSpreadMethodWords[] = {{"reflect", kGradientReflect},
                                                           {"repeat", kGradientRepeat}};
inline constexpr GraphicsStyleWord kInterpolationWords[] = {{"linearRGB", kGradientLinearRgb}};

// The bits of the first word of the table that `is` accepts; 0 for none.
template <class Is>
uint32_t styleWordBits(std::span<const GraphicsStyleWord> words, Is is) {
  for (const GraphicsStyleWord& w : words)
    if (is(w.word)) return w.bits;
  return 0;
}

// The shader of a shader fill: counted, and the interpreter chain that
// paints it (the shader instance makes it; none paints nothing).
class GraphicsShader {
 public:
  virtual void addRef() = 0;
  virtual void release() = 0;
  virtual render::FillShader* fillInterpreter() = 0;

 protected:
  ~GraphicsShader() = default;
};

// The list is the user of every bitmap its fills draw: a change of the
// pixels invalidates the owner.
class GraphicsCommandList final : public render::BitmapUser {
 public:
  static constexpr int32_t kFirstCapacityWords = 280;

  // An empty list bound to owner that invalidates it on every change.
  explicit GraphicsCommandList(SObject* owner);
  // Clears without notifying and frees the buffers.
  ~GraphicsCommandList();
  GraphicsCommandList(const GraphicsCommandList&) = delete;
  GraphicsCommandList& operator=(const GraphicsCommandList&) = delete;

  // Appends one command: words[0] carries the kind (byte 0) and the bytes
  // 2 and 3, the size is the kind's; the following words are its fields.
  void append(std::span<const uint32_t> words);

  // The drawing operations. Coordinates and widths in twips, alphas in percent.
  void beginFill(uint32_t rgb, float alphaPercent, uint8_t noFill);
  void lineStyle(int32_t widthPixels, uint32_t rgb, float alphaPercent, uint8_t noLine, uint16_t flags,
                 int32_t miter);
  void moveTo(int32_t x, int32_t y, uint8_t skipMove = 0);
  void lineTo(int32_t x, int32_t y, uint8_t movePen = 1);
  void curveTo(int32_t controlX, int32_t controlY, int32_t anchorX, int32_t anchorY);
  void endFill();
  // type 1 linear, 0 radial; the matrix maps the gradient square to the
  // object. Alphas are clamped to 0..100 in the caller's array; a ratio
  // outside 0..255 ignores the whole call.
  void beginGradientFill(uint8_t type, std::span<const uint32_t> colours, std::span<double> alphas,
                         std::span<const int32_t> ratios, const MATRIX& matrix, uint8_t noFill,
                         uint32_t flags, uint8_t line);
  // The fill holds a reference to the bitmap (given back by clear), with
  // the list as its user; the matrix maps bitmap pixels to the object.
  void beginBitmapFill(render::BitmapDataCore* bitmap, const MATRIX& matrix, uint8_t repeat, uint8_t smooth,
                       uint8_t line);
  void beginShaderFill(GraphicsShader* shader, const MATRIX& matrix, uint8_t line);
  // Coordinates in pixels; winding is the edge rule (1 even-odd, 2 non-zero).
  void drawPath(std::span<const int32_t> codes, std::span<const double> coordinates, int32_t winding);
  void drawTriangles(std::span<const double> vertices, std::span<const int32_t> indices,
                     std::span<const double> uvt, int32_t culling);
  void clear(bool notify);
  // A new list for owner holding copies of every command.
  std::unique_ptr<GraphicsCommandList> cloneFor(SObject* owner) const;
  // Recomputes bounds exactly when a miter limit made the margin unsafe.
  void updateBounds();
  // Replays the commands into the owner's edge and colour lists.
  void buildEdges(const DrawState& state, bool hitOnly, bool outline, const Scale9Layout* layout,
                  bool boundsOnly);
  // Exact bounds with strokes, or those of the geometry alone (movies of
  // version 8 and later keep them apart).
  void getBounds(bool withStrokes, SRECT* out);
  // Bit 0: some stroke scales; bit 1: some stroke does not.
  uint8_t strokeFlags() const { return uint8_t((m_anyScaling ? 1 : 0) | (m_anyNonScaling ? 2 : 0)); }

  int32_t count() const { return m_count; }
  int32_t capacityWords() const { return m_capacity; }
  const SRECT& bounds() const { return m_bounds; }
  const SRECT& shapeBounds() const { return m_shapeBounds; }
  bool boundsStale() const { return m_boundsStale; }
  SObject* owner() const { return m_owner; }
  const GraphicsVectorData* vectorData() const { return m_vectorData.get(); }
  // The words of command index i, walked from the start (none past count).
  const uint32_t* command(int32_t index) const;

  // One fill command's owned data.
  struct FillData {
    MATRIX matrix{};
    GradientStops stops{};
    render::BitmapReference bitmap{};  // set up, one count held, while its core is set
    GraphicsShader* shader = nullptr;  // one count held
  };
  const FillData& fillData(uint32_t index) const { return m_fills[index]; }

  // ---- render::BitmapUser: a fill is not a Bitmap object's reference, so
  // a change only invalidates the owner ----
  render::BitmapReference* bitmapReference() override { return nullptr; }
  void invalidate(uint32_t flags) override;

 private:
  friend class GraphicsReplay;
  uint32_t addFill(FillData data);
  void releaseFills();
  void notifyOwner();
  void addVectorCommand(uint8_t kind, std::span<const uint32_t> fields);
  GraphicsVectorData* ensureVectorData();

  SObject* m_owner;
  std::unique_ptr<GraphicsVectorData> m_vectorData;
  std::unique_ptr<uint32_t[]> m_words;
  int32_t m_last = -1;  // word offset of the last command
  int32_t m_capacity = 0;
  int32_t m_count = 0;
  SRECT m_bounds{};
  SRECT m_shapeBounds{};
  SPOINT m_pen{0, 0};
  int32_t m_lineWidth = 0;
  int32_t m_miter = 0;
  int32_t m_maxMiter = 0;
  bool m_notifyOwner = true;
  bool m_boundsStale = false;
  bool m_anyNonScaling = false;
  bool m_anyScaling = false;
  std::vector<FillData> m_fills;
};

}  // namespace player
