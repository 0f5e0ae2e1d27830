// The BitmapData natives over the bitmap-data core (see
// BitmapDataClasses.h).
#include "binding/display/BitmapDataClasses.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/Check.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/filters/BitmapFilterClasses.h"
#include "binding/geom/GeometryConversions.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/display/BitmapDraw.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayObjectDraw.h"
#include "player/display/DrawAccess.h"
#include "player/movie/BitmapTags.h"
#include "binding/data/ByteArrayObject.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/BitmapFilterApply.h"
#include "render/bitmap/BitmapNoise.h"
#include "render/bitmap/BitmapSearch.h"
#include "render/bitmap/PixelCombine.h"
#include "render/bitmap/PixelCopy.h"
#include "render/filters/SurfaceFilter.h"
#include "render/geometry/Color.h"
#include "render/raster/Canvas.h"
#include "render/raster/Composite.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/REdge.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/VectorClass.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

namespace p = abc::player;

// One coordinate of a Rectangle: rounded to the nearest integer, ties to
// even (the default rounding mode), then through ToInt32.
int32_t roundedCoordinate(double value) { return doubleToInt32(std::nearbyint(value)); }

// The Rectangle as a pixel rectangle (x, x + width, y, y + height each
// rounded); TypeError #2007 naming "rect" for null.
player::SRECT pixelRect(PlayerToplevel* top, ScriptObject* rect, const char* name = "rect") {
  // checkNullArgument throws for null, so the code after it may use the object.
  if (!rect) top->checkNullArgument(kNullObjectAtom, name);
  const Atom r = rect->asAtom();
  const double x = atomToNumber(top->getPublicProperty(r, "x"));
  const double y = atomToNumber(top->getPublicProperty(r, "y"));
  const double w = atomToNumber(top->getPublicProperty(r, "width"));
  const double h = atomToNumber(top->getPublicProperty(r, "height"));
  // The far edges are rounded from the sum, not from two rounded parts. With x 0.6 and width 0.6
  // the edges are 1 and 1 (from 1.2), an empty span, where rounding each part would give 1 to 2.
  // The order is xmin, xmax, ymin, ymax.
  return {roundedCoordinate(x), roundedCoordinate(x + w), roundedCoordinate(y), roundedCoordinate(y + h)};
}

// The point truncated toward zero; TypeError #2007 naming it for null.
player::SPOINT pixelPoint(PlayerToplevel* top, ScriptObject* point, const char* name) {
  if (!point) top->checkNullArgument(kNullObjectAtom, name);
  // Truncation differs from the rounding in pixelRect: a point at 1.9 becomes 1, while a rectangle
  // edge at 1.9 becomes 2.
  const IntegerPoint at = top->toPoint(point->asAtom());
  return {at.x, at.y};
}

// The bitmap argument, validated; TypeError #2007 naming it for null.
render::BitmapDataCore& sourceCore(PlayerToplevel* top, ScriptObject* bitmap, const char* name);

}  // namespace

// A raster player set on the class wins over the display list's; the result is null when there is
// no display list either.
render::RasterPlayer* BitmapDataClass::rasterPlayer() const {
  if (m_raster) return m_raster;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::DisplayList* list = top->playerCore()->parts().state.displayList;
  return list ? list->m_raster.player() : nullptr;
}

BitmapDataObject::~BitmapDataObject() {
  // Gives up this object's one use of the core, which other holders may still share.
  if (m_core) render::BitmapDataCore::release(m_core, nullptr);
  m_core = nullptr;
  // After the core: its hold on the owner's pixels goes first.
  gc::releaseRCPointer(&m_keptAlive);
}

// Holds a counted reference to the owner of pixels this bitmap borrows, so the owner outlives the
// core's use of them. A second call replaces the former owner.
void BitmapDataObject::keepAlive(gc::RCObject* owner) { gc::writeBarrierRC(&m_keptAlive, owner); }

// The gate through which the natives reach their pixels. With reload true it refreshes a core that
// has a source and returns only if there is a canvas, so the callers can use core.canvas without a
// test of their own. With reload false, content without a canvas is enough, which suits calls that
// need the size or a flag.
render::BitmapDataCore& BitmapDataObject::checkedCore(bool reload) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // True for an instance made by createInstance that has had neither constructPixels nor wrapCore.
  if (!m_core) top->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidBitmapDataError);
  if (reload && m_core->source) m_core->reloadFromSource();
  // Passes with a canvas in either mode, and without one only when reload is false and the core
  // has content.
  if (!m_core->canvas && !(!reload && m_core->hasContent()))
    top->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidBitmapDataError);
  return *m_core;
}

void BitmapDataObject::constructPixels(int32_t width, int32_t height, AotBool transparent,
                                       uint32_t fillColor) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
  // A class linked to a bitmap symbol shows the symbol's pixels; the
  // arguments are not used then.
  player::CharacterDefinition* linked = top->findInMovies(traits(), -1);
  // Both branches return a core with one use held by this function, which ends up in m_core or is
  // released on failure.
  render::BitmapDataCore* made =
      linked && linked->kind == player::kBitmapCharacter
          ? render::BitmapDataCore::initForLibraryBitmap(cls->rasterPlayer(), player::bitmapCoreOf(linked))
          : render::BitmapDataCore::createForBitmapData(cls->rasterPlayer(), width, height, transparent != 0,
                                                        fillColor);
  // Tested before m_core is touched, so a refused size leaves an earlier core in place.
  if (!made->hasContent()) {
    render::BitmapDataCore::release(made, nullptr);
    top->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidBitmapDataError);
  }
  // The use that came with the new core passes to m_core, so there is no addUser here as there is
  // in wrapCore.
  if (m_core) render::BitmapDataCore::release(m_core, nullptr);
  m_core = made;
}

// Adds a use of its own and leaves the caller's alone, so a caller that made the core must still
// release it, as clone and compare do.
void BitmapDataObject::wrapCore(render::BitmapDataCore* core) {
  // The new use is added before the old core is released; wrapping the core already held would
  // otherwise drop its last use in between.
  if (core) core->addUser(nullptr);
  if (m_core) render::BitmapDataCore::release(m_core, nullptr);
  m_core = core;
}

// The size comes from the core's record, so no reload is asked for and a core that has content but
// no canvas can answer.
int32_t BitmapDataObject::width() { return checkedCore(false).width(); }
int32_t BitmapDataObject::height() { return checkedCore(false).height(); }

AotBool BitmapDataObject::transparent() {
  // Transparency is read off the canvas format, which is why the canvas must exist here: the
  // premultiplied 32-bit format means transparent.
  return checkedCore(true).canvas->formatCode() == render::kFormat32Premultiplied;
}

uint32_t BitmapDataObject::getPixel(int32_t x, int32_t y) {
  // The mask drops the alpha byte, so 0x80FF0000 comes back as 0xFF0000; getPixel32 returns the
  // same word whole.
  return render::bitmapGetPixel32(checkedCore(true), x, y) & 0xFFFFFFu;
}

uint32_t BitmapDataObject::getPixel32(int32_t x, int32_t y) {
  return render::bitmapGetPixel32(checkedCore(true), x, y);
}

void BitmapDataObject::setPixel(int32_t x, int32_t y, uint32_t color) {
  render::BitmapDataCore& core = checkedCore(true);
  render::bitmapSetPixel(core, x, y, color);
}

void BitmapDataObject::setPixel32(int32_t x, int32_t y, uint32_t color) {
  render::BitmapDataCore& core = checkedCore(true);
  render::bitmapSetPixel32(core, x, y, color);
}

void BitmapDataObject::fillRect(ScriptObject* rect, uint32_t color) {
  render::BitmapDataCore& core = checkedCore(true);
  player::SRECT r = pixelRect(static_cast<PlayerToplevel*>(toplevel()), rect);
  // Clips to the bitmap: on one 10 pixels wide, x -5 with width 20 becomes 0 to 10. The far edges
  // are exclusive, so equal edges mean an empty area, which fills nothing and marks nothing.
  r.xmin = std::max(r.xmin, 0);
  r.ymin = std::max(r.ymin, 0);
  r.xmax = std::min(r.xmax, core.width());
  r.ymax = std::min(r.ymax, core.height());
  if (r.xmin >= r.xmax || r.ymin >= r.ymax) return;
  // The colour is converted once to the word this core stores, because the fill takes a finished
  // canvas word.
  render::bitmapFillRect(core.canvas, r, render::bitmapStoredWord(core, color));
  core.markRectChanged(r);
}

// The pointer is kept: this object still holds its use of the core and releases it in the
// destructor.
void BitmapDataObject::dispose() {
  if (m_core) m_core->dispose();
}

// The receiver's core, the validated source and the converted rectangle and
// point of the operations that combine a source rectangle with this bitmap.
struct BitmapDataObject::SourceOperands {
  // References and not copies, so the operands serve only within the native that asked for them.
  // The two are the same core when a bitmap is its own source.
  render::BitmapDataCore& core;
  render::BitmapDataCore& source;
  player::SRECT rect;
  player::SPOINT at;
};

// Arguments are tested in a fixed order: this bitmap, the source, the rectangle, the point. When
// several are bad, the first in that order decides the error.
BitmapDataObject::SourceOperands BitmapDataObject::sourceOperands(ScriptObject* sourceBitmapData,
                                                                  ScriptObject* sourceRect,
                                                                  ScriptObject* destPoint) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  render::BitmapDataCore& source = sourceCore(top, sourceBitmapData, "sourceBitmapData");
  const player::SRECT rect = pixelRect(top, sourceRect, "sourceRect");
  // Neither the rectangle nor the point is clipped here; they go to the pixel routines as
  // converted.
  return {core, source, rect, pixelPoint(top, destPoint, "destPoint")};
}

void BitmapDataObject::copyPixels(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                                  ScriptObject* destPoint, ScriptObject* alphaBitmapData,
                                  ScriptObject* alphaPoint, AotBool mergeAlpha) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The shared operands are checked before the alpha bitmap, so their errors come first.
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  render::CopyAlphaSource alpha;
  if (alphaBitmapData) {
    render::BitmapDataCore& a = sourceCore(top, alphaBitmapData, "alphaBitmapData");
    // An alpha bitmap takes part only if it has at least one pixel and a premultiplied 32-bit
    // canvas. An opaque one is passed over, and the copy then runs as if none had been given.
    if (a.width() >= 1 && a.height() >= 1 && a.canvas &&
        a.canvas->formatCode() == render::kFormat32Premultiplied)
      alpha.alpha = a.canvas;
    // The alpha point is optional even with an alpha bitmap; null leaves the default in place.
    if (alphaPoint) alpha.point = pixelPoint(top, alphaPoint, "alphaPoint");
  }
  render::BitmapAccess access;
  render::bitmapAccessInit(&access, o.source.canvas);
  player::SRECT changed;
  // The flag passed is the reverse of mergeAlpha. The area written comes back in changed, so a
  // copy that falls wholly outside marks nothing.
  render::bitmapCopyPixels(&access, o.core.canvas, o.rect, o.at, mergeAlpha == 0, &changed,
                           alpha.alpha ? &alpha : nullptr);
  if (render::rectHasArea(changed)) o.core.markRectChanged(changed);
}

void BitmapDataObject::scroll(int32_t x, int32_t y) {
  render::BitmapDataCore& core = checkedCore(true);
  render::bitmapScroll(core, x, y);
  // The whole bitmap is marked, whatever the distance scrolled.
  core.markRectChanged({0, core.width(), 0, core.height()});
}

void BitmapDataObject::noise(int32_t randomSeed, uint32_t low, uint32_t high, uint32_t channelOptions,
                             AotBool grayScale) {
  render::BitmapDataCore& core = checkedCore(true);
  // low is capped first and high is then raised to it if needed: 300 and 100 become 255 and 255,
  // while 10 and 999 become 10 and 255. The generator thus gets a range that is in order and fits
  // a byte.
  low = std::min(low, 255u);
  high = low > high ? low : std::min(high, 255u);
  const player::SRECT whole{0, core.width(), 0, core.height()};
  render::bitmapNoise(core.canvas, whole, randomSeed, low, high, int32_t(channelOptions), grayScale != 0);
  core.markRectChanged(whole);
}

// The result is a number or a new BitmapData: -3 for different widths, -4 for different heights, 0
// for no difference, else a bitmap of the differences.
Atom BitmapDataObject::compare(ScriptObject* otherBitmapData) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  render::BitmapDataCore& other = sourceCore(top, otherBitmapData, "otherBitmapData");
  // Width is tested first, so bitmaps that differ both ways give -3.
  if (core.width() != other.width()) return top->core()->intToAtom(-3);
  if (core.height() != other.height()) return top->core()->intToAtom(-4);
  render::BitmapDataCore* difference = render::bitmapCompare(core, other);
  if (!difference) return top->core()->intToAtom(0);
  auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
  // Made without running the constructor, since wrapCore supplies the pixels at once.
  auto* made =
      static_cast<BitmapDataObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  made->wrapCore(difference);
  // wrapCore took a use of its own, so the one that came from bitmapCompare is given up.
  render::BitmapDataCore::release(difference, nullptr);
  return made->asAtom();
}

void BitmapDataObject::setPixels(ScriptObject* rect, ScriptObject* inputByteArray) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  player::SRECT r = pixelRect(top, rect);
  if (!inputByteArray) top->checkNullArgument(kNullObjectAtom, "inputByteArray");
  auto* array = dynamic_cast<ByteArrayObject*>(inputByteArray);
  PLUMO_CHECK(array);
  ByteArrayFile& bytes = array->file();
  // Clipped before any byte is read, so the array has to supply only the pixels that lie on the
  // canvas: a rectangle 4 wide at x 8 on a bitmap 10 wide reads two words a row, not four.
  r = render::rectInsideCanvas(*core.canvas, r);
  if (!render::rectHasArea(r)) return;
  // Marks what was stored also when the bytes run out part way.
  struct MarkOnExit {
    render::BitmapDataCore& core;
    const player::SRECT& rect;
    ~MarkOnExit() { core.markRectChanged(rect); }
  } mark{core, r};
  for (int32_t y = r.ymin; y < r.ymax; ++y) {
    for (int32_t x = r.xmin; x < r.xmax; ++x) {
      // Reading goes on from the array's current position, row by row from the top, one 32-bit
      // word a pixel. A read that fails leaves the earlier pixels written.
      const uint32_t argb = bytes.readU32();
      *core.pixel(x, y) = render::bitmapStoredWord(core, argb);
    }
  }
}

namespace {

// The pixel rectangle of (x, y, width, height) inside the canvas, computed
// without overflow.
player::SRECT clippedArea(const render::Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto edge = [](int32_t from, int32_t size) {
    // A negative size counts as 0 and the sum is made in 64 bits: 2147483640 plus 100 stops at
    // INT32_MAX, where a 32-bit sum would overflow.
    return int32_t(std::clamp<int64_t>(int64_t(from) + std::max(size, 0), INT32_MIN, INT32_MAX));
  };
  return render::rectInsideCanvas(canvas, {x, edge(x, width), y, edge(y, height)});
}

// The vector argument as a Vector.<uint> holding at least the area's
// pixels: #2007 for null, #1125 with the last index and the length when
// it is shorter.
UIntVectorObject& areaVector(PlayerToplevel* top, ScriptObject* vector, const player::SRECT& r) {
  if (!vector) top->checkNullArgument(kNullObjectAtom, "inputVector");
  auto* v = dynamic_cast<UIntVectorObject*>(vector);
  PLUMO_CHECK(v);
  // The product is taken in 64 bits. An empty area needs no elements, so a vector of length 0
  // passes.
  const uint64_t area = render::rectHasArea(r) ? uint64_t(r.xmax - r.xmin) * uint64_t(r.ymax - r.ymin) : 0;
  if (v->getLength() < area) {
    AvmCore* core = top->core();
    // For an area of 10 by 10 and a vector of 60 elements, the error names index 99 and length 60.
    top->throwRangeError2(kIndexOutOfRange, atomToString(core, core->doubleToAtom(double(area) - 1)),
                          atomToString(core, core->uintToAtom(v->getLength())));
  }
  return *v;
}

}  // namespace

void BitmapDataObject::readVector(ScriptObject* vector, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  const player::SRECT r = clippedArea(*core.canvas, x, y, width, height);
  // Checked before the test for an empty area, so a null vector is an error even when there is
  // nothing to read.
  UIntVectorObject& v = areaVector(top, vector, r);
  if (!render::rectHasArea(r)) return;
  // Stored as uints, a row at a time: an atom would box every pixel with
  // an alpha of 0x10 or more.
  const bool premultiplied = core.canvas->formatCode() == render::kFormat32Premultiplied;
  // One row's worth of words, reused for each row. The width is positive because an empty area has
  // already returned.
  std::vector<uint32_t> words(size_t(r.xmax - r.xmin));
  uint32_t i = 0;
  for (int32_t row = r.ymin; row < r.ymax; ++row) {
    const uint32_t* p = core.pixel(r.xmin, row);
    for (uint32_t& word : words) {
      // Premultiplied words are turned back to plain colour for the script; words of another
      // format are passed on as stored.
      word = premultiplied ? player::unpremultiplyColor(player::SRGB::fromWord(*p)).word() : *p;
      ++p;
    }
    // i is the index of the row's first element: with rows of 4 they start at 0, 4, 8 and so on.
    v.setElementsAt(i, words);
    i += uint32_t(words.size());
  }
}

void BitmapDataObject::writeVector(ScriptObject* vector, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  const player::SRECT r = clippedArea(*core.canvas, x, y, width, height);
  // The length is tested before the first store, so a vector that is too short changes no pixel,
  // whereas setPixels may stop part way.
  const UIntVectorObject& v = areaVector(top, vector, r);
  if (!render::rectHasArea(r)) return;
  uint32_t i = 0;
  for (int32_t row = r.ymin; row < r.ymax; ++row) {
    // Elements are taken in row order with no gap between rows, the same layout readVector writes.
    for (int32_t column = r.xmin; column < r.xmax; ++column)
      *core.pixel(column, row) = render::bitmapStoredWord(core, v.elementAt(i++));
  }
  core.markRectChanged(r);
}

void BitmapDataObject::copyChannel(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                                   ScriptObject* destPoint, uint32_t sourceChannel, uint32_t destChannel) {
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  render::bitmapCopyChannel(o.core.canvas, o.source.canvas, o.rect, o.at, int32_t(sourceChannel),
                            int32_t(destChannel));
  // The routine does not report what it changed, so the marked area is worked out from the
  // arguments: the source rectangle moved to the destination point.
  o.core.markRectChanged(render::copyTargetRect(o.at, o.rect));
}

void BitmapDataObject::merge(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                             ScriptObject* destPoint, uint32_t redMultiplier, uint32_t greenMultiplier,
                             uint32_t blueMultiplier, uint32_t alphaMultiplier) {
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  // The four multipliers are passed on as given, with no limit applied here.
  render::bitmapMerge(o.core.canvas, o.source.canvas, o.rect, o.at, redMultiplier, greenMultiplier,
                      blueMultiplier, alphaMultiplier);
  o.core.markRectChanged(render::copyTargetRect(o.at, o.rect));
}

uint32_t BitmapDataObject::threshold(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                                     ScriptObject* destPoint, String* operationStr, uint32_t threshold,
                                     uint32_t color, uint32_t mask, AotBool copySource) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  // Tested after the shared operands, so a bad source or rectangle is reported before a missing
  // operator.
  if (!operationStr) top->checkNullArgument(kNullObjectAtom, "operationStr");
  static constexpr const char* kOperations[] = {"<", ">", "==", "!=", "<=", ">="};
  int32_t operation = -1;
  // The position in the table is the operation code handed to bitmapThreshold, so the order of the
  // strings must not change: "<=" gives 4. A string that is not in the table leaves -1 and throws
  // before any pixel is touched.
  for (int32_t i = 0; i < int32_t(std::size(kOperations)); ++i)
    if (operationStr->equalsLatin1(kOperations[i])) operation = i;
  if (operation < 0)
    top->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError,
                           top->core()->internIntString(0), top->core()->internLatin1("Operation"));
  // The source canvas comes first here, unlike in copyChannel and merge. The replacement colour is
  // premultiplied, while the threshold and the mask are passed as given.
  const uint32_t matches = uint32_t(render::bitmapThreshold(o.source.canvas, o.core.canvas, o.rect, o.at,
                                                            threshold, render::premultipliedColorWord(color),
                                                            mask, operation, copySource != 0));
  // The target area is marked even when no pixel matched.
  o.core.markRectChanged(render::copyTargetRect(o.at, o.rect));
  return matches;
}

namespace {

// Holds a 64-bit value at the nearest int32 limit in place of wrapping; draw uses it for the
// scaled translation.
int32_t saturated(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The 256 entries of a palette table from an Array: ToInt32 of each
// element below min(length, 256), 0 after.
void readPaletteTable(ArrayObject* array, int32_t* table) {
  // Entries past the array's end are not written. Their 0 comes from the caller, which must pass a
  // zeroed table: an array of 3 elements sets entries 0 to 2.
  const uint32_t count = std::min<uint32_t>(array->getLength(), 256);
  for (uint32_t i = 0; i < count; ++i) table[i] = atomToInt32(array->getUintProperty(i));
}

}  // namespace

ScriptObject* BitmapDataObject::clone() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
  auto* made = dynamic_cast<BitmapDataObject*>(top->constructWithSignature(cls, int32_t(1), int32_t(1)));
  PLUMO_CHECK(made);
  render::BitmapDataCore* copy = render::BitmapDataCore::cloneFrom(cls->rasterPlayer(), core);
  // A copy that got no pixels is released before the throw, since no BitmapData holds it yet.
  if (!copy->hasContent()) {
    render::BitmapDataCore::release(copy, nullptr);
    top->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidBitmapDataError);
  }
  made->wrapCore(copy);
  // Leaves the new BitmapData with the one use that wrapCore added.
  render::BitmapDataCore::release(copy, nullptr);
  return made;
}

void BitmapDataObject::colorTransform(ScriptObject* rect, ScriptObject* colorTransform) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  const player::SRECT r = pixelRect(top, rect);
  if (!colorTransform) top->checkNullArgument(kNullObjectAtom, "colorTransform");
  // The transform object is turned into a record before the pixels are touched, so an error in the
  // conversion leaves the bitmap as it was.
  render::bitmapColorTransform(core.canvas, r, colorTransformToRecord(top, colorTransform));
  core.markRectChanged(r);
}

void BitmapDataObject::floodFill(int32_t x, int32_t y, uint32_t color) {
  render::BitmapDataCore& core = checkedCore(true);
  player::SRECT changed;
  // Emptied first, so a fill that leaves the rectangle alone fails the area test below and marks
  // nothing.
  player::rectSetEmpty(&changed);
  if (render::bitmapFloodFill(core.canvas, render::bitmapWholeRect(core), x, y,
                              render::bitmapSearchWord(core, color), &changed) &&
      render::rectHasArea(changed))
    core.markRectChanged(changed);
}

ScriptObject* BitmapDataObject::getColorBoundsRect(uint32_t mask, uint32_t color, AotBool findColor) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  player::SRECT found{0, 0, 0, 0};
  // Null, not an empty Rectangle, tells the script that the search found nothing.
  if (!render::bitmapGetColorBoundsRect(core.canvas, render::bitmapWholeRect(core), mask,
                                        render::bitmapSearchWord(core, color), &found, findColor != 0))
    return nullptr;
  // Edges become a position and a size: columns 3 to 7 and rows 2 to 5 give x 3, y 2, width 4,
  // height 3.
  return top->newRectangle(found.xmin, found.ymin, found.xmax - found.xmin, found.ymax - found.ymin);
}

ScriptObject* BitmapDataObject::getPixels(ScriptObject* rect) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  const player::SRECT r = render::rectInsideCanvas(*core.canvas, pixelRect(top, rect));
  auto* array =
      dynamic_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
  PLUMO_CHECK(array);
  // A rectangle wholly outside the bitmap gives an empty ByteArray and not null.
  if (!render::rectHasArea(r)) return array;
  ByteArrayFile& bytes = array->file();
  // The length is set once for the whole area, four bytes a pixel: 10 by 5 pixels take 200 bytes.
  // The writes then run from position 0, row by row.
  bytes.setLength(uint32_t(r.xmax - r.xmin) * uint32_t(r.ymax - r.ymin) * 4);
  bytes.position = 0;
  for (int32_t y = r.ymin; y < r.ymax; ++y)
    for (int32_t x = r.xmin; x < r.xmax; ++x) bytes.writeU32(render::bitmapGetPixel32(core, x, y));
  return array;
}

AotBool BitmapDataObject::hitTest(ScriptObject* firstPoint, uint32_t firstAlphaThreshold, Atom secondObject,
                                  ScriptObject* secondBitmapDataPoint, uint32_t secondAlphaThreshold) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  const player::SPOINT at = pixelPoint(top, firstPoint, "firstPoint");
  // Thresholds are capped at 255, the largest alpha a pixel can have; the second bitmap's is
  // capped the same way below.
  const uint32_t threshold = std::min(firstAlphaThreshold, 255u);
  // The second object is tried as a Rectangle, then as a Point, and last as a BitmapData. The
  // second point and threshold matter only in the last case.
  if (ScriptObject* rect = geometryValue(top, secondObject, p::cls::Rectangle))
    return render::bitmapHitTestRect(core, threshold, at, pixelRect(top, rect));
  if (ScriptObject* point = geometryValue(top, secondObject, p::cls::Point))
    return render::bitmapHitTestPoint(core, threshold, at, pixelPoint(top, point, "secondObject"));
  // Null and values that are not objects are refused here; for other objects toBitmapData does the
  // type check before the cast below.
  if (atomIsNull(secondObject) || !atomIsObject(secondObject))
    top->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError,
                           top->core()->internIntString(0), top->core()->internLatin1("BitmapData"));
  auto* other = static_cast<BitmapDataObject*>(top->toBitmapData(secondObject));
  render::BitmapDataCore& second = other->checkedCore(true);
  // Required only now, so a null second point is no error when the second object was a Rectangle
  // or a Point.
  const player::SPOINT secondAt = pixelPoint(top, secondBitmapDataPoint, "secondBitmapDataPoint");
  return render::bitmapHitTestBitmap(core, threshold, at, second, std::min(secondAlphaThreshold, 255u),
                                     secondAt);
}

void BitmapDataObject::paletteMap(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                                  ScriptObject* destPoint, ArrayObject* redArray, ArrayObject* greenArray,
                                  ArrayObject* blueArray, ArrayObject* alphaArray) {
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  // Zeroed here because readPaletteTable writes no entry past the end of a short array.
  int32_t tables[4][256] = {};
  ArrayObject* arrays[4] = {redArray, greenArray, blueArray, alphaArray};
  for (int32_t i = 0; i < 4; ++i)
    if (arrays[i]) readPaletteTable(arrays[i], tables[i]);
  // A missing array is passed as a null table and not as a zeroed one, so the routine can tell it
  // from an empty array, whose 256 entries are all 0.
  auto table = [&](int32_t i) -> const int32_t* { return arrays[i] ? tables[i] : nullptr; };
  render::bitmapPaletteMap(o.source.canvas, o.core.canvas, o.rect, o.at, table(0), table(1), table(2),
                           table(3));
  o.core.markRectChanged(render::copyTargetRect(o.at, o.rect));
}

void BitmapDataObject::perlinNoise(double baseX, double baseY, uint32_t numOctaves, int32_t randomSeed,
                                   AotBool stitch, AotBool fractalNoise, uint32_t channelOptions,
                                   AotBool grayScale, ArrayObject* offsets) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  // The cap also bounds the two tables below, which have one entry more than the octaves and so
  // are not empty for 0 octaves: a request for a million makes 256 entries each.
  const uint32_t octaves = std::min(numOctaves, 255u);
  std::vector<double> offsetsX(octaves + 1, 0.0), offsetsY(octaves + 1, 0.0);
  // Offsets beyond the number of octaves are ignored.
  const uint32_t given = offsets ? std::min(offsets->getLength(), octaves) : 0;
  for (uint32_t i = 0; i < given; ++i) {
    const Atom element = offsets->getUintProperty(i);
    // An element that is not a Point leaves that octave's offset at 0, 0, and the later elements
    // keep their own positions.
    if (!geometryValue(top, element, p::cls::Point)) continue;
    offsetsX[i] = atomToNumber(top->getPublicProperty(element, "x"));
    offsetsY[i] = atomToNumber(top->getPublicProperty(element, "y"));
  }
  const player::SRECT whole = render::bitmapWholeRect(core);
  // The bitmap is marked only when the generator reports that it drew.
  if (render::bitmapPerlinNoise(core.canvas, whole, baseX, baseY, int32_t(octaves), randomSeed, stitch != 0,
                                fractalNoise != 0, int32_t(channelOptions), grayScale != 0, offsetsX,
                                offsetsY))
    core.markRectChanged(whole);
}

int32_t BitmapDataObject::pixelDissolve(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                                        ScriptObject* destPoint, int32_t randomSeed, int32_t numPixels,
                                        uint32_t fillColor) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // This first pass fixes the order of the errors: nulls come first, then a negative numPixels,
  // and only then the type and state of the source, which sourceOperands checks.
  checkedCore(true);
  if (!sourceBitmapData) top->checkNullArgument(kNullObjectAtom, "sourceBitmapData");
  if (!sourceRect) top->checkNullArgument(kNullObjectAtom, "sourceRect");
  if (!destPoint) top->checkNullArgument(kNullObjectAtom, "destPoint");
  top->checkNonNegative(numPixels, "numPixels");
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  render::RasterPlayer* raster = o.core.player;
  // The fill colour is premultiplied for movies of version 10 and up, and when the core has no
  // raster player; for older movies the word is passed unchanged.
  const bool premultiplies = !raster || raster->effectiveMovieVersion() >= 10;
  const int32_t next = render::bitmapPixelDissolve(
      o.source.canvas, o.rect, o.core.canvas, o.at, randomSeed, numPixels,
      premultiplies ? render::premultipliedColorWord(fillColor) : fillColor, raster);
  o.core.markRectChanged(render::copyTargetRect(o.at, o.rect));
  // The number from the routine goes back to the script unchanged.
  return next;
}

// The flag is kept on the core, so it holds for whatever shares these pixels.
void BitmapDataObject::lock() { checkedCore(false).locked = true; }

void BitmapDataObject::unlock(ScriptObject* changeRect) {
  render::BitmapDataCore& core = checkedCore(false);
  // Cleared before the change is marked, so the mark is made on an unlocked bitmap.
  core.locked = false;
  // Null marks the whole bitmap; a given rectangle marks only the part the caller says it changed.
  core.markRectChanged(changeRect ? pixelRect(static_cast<PlayerToplevel*>(toplevel()), changeRect)
                                  : render::bitmapWholeRect(core));
}

ScriptObject* BitmapDataObject::histogram(ScriptObject* hRect) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  // A given rectangle is clipped to the canvas, so each pixel read below exists; null means the
  // whole bitmap.
  const player::SRECT r =
      render::rectInsideCanvas(*core.canvas, hRect ? pixelRect(top, hRect) : render::bitmapWholeRect(core));
  // One flat table: value v of channel c is counted at c * 256 + v, so an opaque pixel adds to
  // entry 3 * 256 + 255 = 1023.
  std::vector<double> counts(4 * 256, 0.0);  // red, green, blue, alpha
  // An empty area skips the count, and the script still gets four vectors of 256 zeros.
  if (render::rectHasArea(r)) {
    for (int32_t y = r.ymin; y < r.ymax; ++y) {
      for (int32_t x = r.xmin; x < r.xmax; ++x) {
        const uint32_t argb = render::bitmapGetPixel32(core, x, y);
        counts[0 * 256 + (argb >> 16 & 0xFF)] += 1.0;
        counts[1 * 256 + (argb >> 8 & 0xFF)] += 1.0;
        counts[2 * 256 + (argb & 0xFF)] += 1.0;
        counts[3 * 256 + (argb >> 24)] += 1.0;
      }
    }
  }
  auto* numbers = static_cast<DoubleVectorClass*>(top->builtinClassAt(kDoubleVectorClassId));
  auto* vectors = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
  ObjectVectorObject* result = vectors->newVector(numbers, 4);
  for (uint32_t channel = 0; channel < 4; ++channel) {
    DoubleVectorObject* counters = numbers->newVector(256);
    // Each vector takes its own quarter of the table; blue, channel 2, is entries 512 to 767.
    counters->setElementsAt(0, std::span<const double>(counts).subspan(channel * 256, 256));
    result->storeElement(channel, counters->asAtom());
  }
  return result;
}

ScriptObject* BitmapDataObject::generateFilterRect(ScriptObject* sourceRect, ScriptObject* filterObject) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // No pixels are read here, so a reload and a canvas are not asked for.
  render::BitmapDataCore& core = checkedCore(false);
  const player::SRECT given = pixelRect(top, sourceRect, "sourceRect");
  if (!filterObject) top->checkNullArgument(kNullObjectAtom, "filterObject");
  auto* filter = static_cast<BitmapFilterObject*>(top->toBitmapFilter(filterObject->asAtom()));
  const player::SRECT grown = render::bitmapFilterRect(core, given, *filter->surfaceFilter());
  // The rectangle comes back as position and size, worked out from its edges.
  return top->newRectangle(grown.xmin, grown.ymin, grown.xmax - grown.xmin, grown.ymax - grown.ymin);
}

void BitmapDataObject::applyFilter(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                                   ScriptObject* destPoint, ScriptObject* filterObject) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  if (!filterObject) top->checkNullArgument(kNullObjectAtom, "filterObject");
  auto* filter = static_cast<BitmapFilterObject*>(top->toBitmapFilter(filterObject->asAtom()));
  // Run before surfaceFilter() is handed to the drawing code, and after the checks above, so a bad
  // argument does not get as far as preparing the filter.
  filter->prepareFilter();
  player::SRECT changed;
  // On failure the error is thrown before the mark, so changed is used only after the routine has
  // succeeded.
  if (!render::bitmapApplyFilter(o.core, o.source, o.rect, o.at, *filter->surfaceFilter(), &changed))
    PlayerAvmCore::of(top->core())
        ->throwPlayerError(top->getClassById(p::cls::IllegalOperationError),
                           kFilterOperationPerformedSpecifiedError);
  o.core.markRectChanged(changed);
}

void BitmapDataObject::draw(ScriptObject* source, ScriptObject* matrix, ScriptObject* colorTransform,
                            String* blendMode, ScriptObject* clipRect, AotBool smoothing) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  AvmCore* avm = top->core();
  render::BitmapDataCore& core = checkedCore(true);
  // The source is either a BitmapData or a display object. A null source fails both casts and gets
  // the same error as an object of a wrong type.
  auto* data = dynamic_cast<BitmapDataObject*>(source);
  auto* object = data ? nullptr : dynamic_cast<DisplayObject*>(source);
  if (!data && !object)
    top->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError, avm->internIntString(0),
                           avm->internLatin1("IBitmapDrawable"));
  // Tested here and not through checkedCore, so a disposed source raises the wrong-type error
  // naming BitmapData, not the one for an invalid bitmap.
  if (data && (!data->bitmapCore() || !data->bitmapCore()->hasContent()))
    top->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError, avm->internIntString(0),
                           avm->internLatin1("BitmapData"));
  const player::PlayerVersion* version = &top->playerCore()->parts().version;
  player::MATRIX given;
  if (matrix) given = matrixToDisplayMatrix(top, matrix, version);
  else player::matrixSetIdentity(&given, version);
  // Destination coordinates are sub-pixels of 1/q pixel.
  const int32_t q = data ? 2 : player::antialiasFactorOfObject(object->coreObject());
  player::BitmapDrawParams params;
  // Each term is scaled by q / 20. With q 2, a translation of 200 becomes 20 half-pixels, which is
  // 10 pixels. The translations are multiplied in 64 bits and held at the int32 limits, so a very
  // large one does not wrap.
  player::matrixSetFromDoubles(&params.matrix, player::matrixGetA(given) * q / 20,
                               player::matrixGetB(given) * q / 20, player::matrixGetC(given) * q / 20,
                               player::matrixGetD(given) * q / 20, saturated(int64_t(given.tx) * q / 20),
                               saturated(int64_t(given.ty) * q / 20));
  if (colorTransform) params.colourTransform = colorTransformToRecord(top, colorTransform);
  else player::colorTransformSetIdentity(&params.colourTransform);
  // Declared outside the test below because params.blend may point to it until the drawing calls
  // are done.
  render::LayerRecord blend;
  if (blendMode) {
    const int32_t mode = top->blendModeIndex(blendMode);
    // Mode 1 adds no layer, so naming it has the same effect as passing null.
    if (mode != 1) {
      blend.count = 1;
      blend.modes[0] = uint8_t(mode);
      params.blend = &blend;
    }
  }
  // The rectangle is converted but not clipped here; the bitmap branch intersects it with the
  // canvas, and the display object branch passes it on whole.
  const player::SRECT clip = clipRect ? pixelRect(top, clipRect, "clipRect") : render::bitmapWholeRect(core);
  if (data) {
    render::BitmapDataCore* from = data->bitmapCore();
    // A bitmap drawn into itself is drawn from a copy of its pixels.
    render::BitmapDataCore* copy =
        from == &core ? render::BitmapDataCore::cloneFrom(core.player, core) : nullptr;
    // A failed copy is released before the throw. The original is not used in its place, since
    // source and target would then be the same pixels.
    if (copy && !copy->hasContent()) {
      render::BitmapDataCore::release(copy, nullptr);
      top->throwErrorOfClass(ErrorClass::kError, kSystemOutOfMemory);
    }
    // The raster context is attached to what of the clip lies on the canvas.
    player::SRECT onCanvas;
    player::rectIntersect(clip, render::bitmapWholeRect(core), &onCanvas);
    player::drawBitmapIntoBitmap(&core, copy ? copy : from, params, onCanvas, smoothing != 0, q);
    if (copy) render::BitmapDataCore::release(copy, nullptr);
    return;
  }
  auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
  player::SecurityContext* caller = top->currentSecurityContext();
  player::DrawAccessError refused;
  player::DrawAccessPolicy& policy = cls->drawAccessPolicy();
  // -5 is the one result that means access was refused, with the details in refused; any other
  // result ends the call without an error.
  if (player::drawDisplayObject(&core, policy, caller, object->coreObject(), params, clip, &refused) != -5)
    return;
  // When the refusal carries no context, the caller's URL is left empty in the message.
  const std::string callerUrl = refused.context ? policy.contextUrl(refused.context) : std::string();
  top->throwSecurityRefusal(refused.code, avm->internLatin1("BitmapData.draw"),
                            avm->newStringFromUtf8Z(callerUrl.c_str()),
                            avm->newStringFromUtf8Z(refused.url.c_str()));
  // A refusal code the table does not know draws nothing.
}

uint64_t BitmapDataObject::byteSize() const {
  // A core that still shows a library bitmap counts that bitmap's size.
  const uint64_t pixels = m_core ? uint64_t(m_core->width()) * uint64_t(m_core->height()) : 0;
  return EventDispatcherObject::byteSize() + pixels * 4;
}

namespace {

// Shared by the natives that take a second bitmap. An object of another type gets the wrong-type
// error, and a BitmapData without usable pixels gets the error checkedCore throws, so the core
// returned has a canvas.
render::BitmapDataCore& sourceCore(PlayerToplevel* top, ScriptObject* bitmap, const char* name) {
  if (!bitmap) top->checkNullArgument(kNullObjectAtom, name);
  auto* object = dynamic_cast<BitmapDataObject*>(bitmap);
  if (!object)
    top->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError,
                           top->core()->internIntString(0), top->core()->internLatin1("BitmapData"));
  return object->checkedCore(true);
}

}  // namespace

// The default draw policy is bound to the core this class belongs to.
BitmapDataClass::BitmapDataClass(VTable* cvtable)
    : PlayerClassClosure(cvtable), m_playerPolicy(*PlayerAvmCore::of(core())) {}

// Makes the bare object with no pixels. The constructor native or wrapCore has to supply a core
// before the other natives work; compare above relies on this to skip a needless store.
ScriptObject* BitmapDataClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<BitmapDataObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
