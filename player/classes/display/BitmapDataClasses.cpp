// The BitmapData natives over the bitmap-data core (see
// BitmapDataClasses.h).
#include "player/classes/display/BitmapDataClasses.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/Check.h"
#include "library/player/playerAbc.h"
#include "player/classes/core/PlayerErrorIds.h"
#include "player/classes/core/PlayerAvmCore.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "net/media/data/ByteArrayObject.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/BitmapNoise.h"
#include "render/bitmap/BitmapSearch.h"
#include "render/bitmap/PixelCombine.h"
#include "render/bitmap/PixelCopy.h"
#include "render/geometry/Color.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"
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
  // The null check has to leave by throwing, because the next line dereferences rect.
  if (!rect) top->checkNullArgument(kNullObjectAtom, name);
  const Atom r = rect->asAtom();
  const double x = atomToNumber(top->getPublicProperty(r, "x"));
  const double y = atomToNumber(top->getPublicProperty(r, "y"));
  const double w = atomToNumber(top->getPublicProperty(r, "width"));
  const double h = atomToNumber(top->getPublicProperty(r, "height"));
  // The far edges round the sum, not the rounded parts, so the size can change with the position.
  // With x 0.5 and width 1 the edges are 0 and 2, two columns; with x 1.5 and width 1 both edges
  // round to 2 and the rectangle is empty. The order of the fields is xmin, xmax, ymin, ymax.
  return {roundedCoordinate(x), roundedCoordinate(x + w), roundedCoordinate(y), roundedCoordinate(y + h)};
}

// The straight colour premultiplied by its own alpha.
uint32_t premultipliedWord(uint32_t argb) {
  // The colour goes in as opaque and its alpha separately, so the alpha is applied once. For
  // 0x80FF0000 the call gets 0xFFFF0000 and 0x80.
  return player::premultiplyColor(player::SRGB::fromWord(argb | 0xFF000000u), uint8_t(argb >> 24)).word();
}

// The word a straight colour is stored as: premultiplied on a transparent
// bitmap, alpha forced on an opaque one.
uint32_t storedWord(const render::BitmapDataCore& core, uint32_t argb) {
  // The canvas format decides, not the colour: on an opaque bitmap 0x00123456 is stored as
  // 0xFF123456.
  return core.canvas->formatCode() == render::kFormat32Premultiplied ? premultipliedWord(argb)
                                                                     : argb | 0xFF000000u;
}

// The point truncated toward zero; TypeError #2007 naming it for null.
player::SPOINT pixelPoint(PlayerToplevel* top, ScriptObject* point, const char* name) {
  if (!point) top->checkNullArgument(kNullObjectAtom, name);
  const IntegerPoint at = top->toPoint(point->asAtom());
  return {at.x, at.y};
}

// The bitmap argument, validated; TypeError #2007 naming it for null.
render::BitmapDataCore& sourceCore(PlayerToplevel* top, ScriptObject* bitmap, const char* name);

}  // namespace

// A raster player set on the class wins over the display list's. The result is null when there is
// neither, and constructPixels passes it on as it is.
render::RasterPlayer* BitmapDataClass::rasterPlayer() const {
  if (m_raster) return m_raster;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::DisplayList* list = top->playerCore()->player().displayList();
  return list ? list->m_raster.player() : nullptr;
}

// Gives back the one use of the core that constructPixels or wrapCore left with this object.
BitmapDataObject::~BitmapDataObject() {
  if (m_core) render::BitmapDataCore::release(m_core, nullptr);
  m_core = nullptr;
  // After the core: its hold on the owner's pixels goes first.
  gc::releaseRCPointer(&m_keptAlive);
}

// Holds one owner at a time: a later call replaces the earlier owner, and the destructor drops the
// last one.
void BitmapDataObject::keepAlive(gc::RCObject* owner) { gc::writeBarrierRC(&m_keptAlive, owner); }

// The gate to the pixels for the natives here. With reload the core is first refreshed from its
// source and must then have a canvas, so callers may use core.canvas unchecked. Without reload, a
// core that has content but no canvas passes too, which is enough for asking its size but not for
// touching pixels.
render::BitmapDataCore& BitmapDataObject::checkedCore(bool reload) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // There is no core until constructPixels or wrapCore has set one.
  if (!m_core) top->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidBitmapDataError);
  // Reloading comes before the canvas test, so that the test judges the state the reload leaves.
  if (reload && m_core->source) m_core->reloadFromSource();
  if (!m_core->canvas && !(!reload && m_core->hasContent()))
    top->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidBitmapDataError);
  return *m_core;
}

// Builds the new core completely before touching the old one, so a size that yields no content
// raises the error and leaves the object with the pixels it had.
void BitmapDataObject::constructPixels(int32_t width, int32_t height, AotBool transparent,
                                       uint32_t fillColor) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
  render::BitmapDataCore* made = render::BitmapDataCore::createForBitmapData(
      cls->rasterPlayer(), width, height, transparent != 0, fillColor);
  if (!made->hasContent()) {
    // Nothing else owns the new core yet, and the throw leaves the function, so it has to be
    // released first.
    render::BitmapDataCore::release(made, nullptr);
    top->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidBitmapDataError);
  }
  if (m_core) render::BitmapDataCore::release(m_core, nullptr);
  m_core = made;
}

// Takes a use of its own, so the caller keeps its reference and must still release it. The new use
// is added before the old one is released; otherwise wrapping the core already held could free it
// in between. Null leaves the object without a core.
void BitmapDataObject::wrapCore(render::BitmapDataCore* core) {
  if (core) core->addUser(nullptr);
  if (m_core) render::BitmapDataCore::release(m_core, nullptr);
  m_core = core;
}

// The size needs no reload and no canvas, only content.
int32_t BitmapDataObject::width() { return checkedCore(false).width(); }
int32_t BitmapDataObject::height() { return checkedCore(false).height(); }

AotBool BitmapDataObject::transparent() {
  return checkedCore(true).canvas->formatCode() == render::kFormat32Premultiplied;
}

uint32_t BitmapDataObject::getPixel(int32_t x, int32_t y) {
  // Drops the alpha byte: 0x80FF0000 is returned as 0xFF0000.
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
  // Checked before the rectangle is read, so an invalid bitmap is reported ahead of a null rect.
  render::BitmapDataCore& core = checkedCore(true);
  player::SRECT r = pixelRect(static_cast<PlayerToplevel*>(toplevel()), rect);
  // Clips to the bitmap: x -5 with width 10 fills columns 0 to 4. A negative width puts xmax below
  // xmin and falls out at the area test below, with nothing marked as changed.
  r.xmin = std::max(r.xmin, 0);
  r.ymin = std::max(r.ymin, 0);
  r.xmax = std::min(r.xmax, core.width());
  r.ymax = std::min(r.ymax, core.height());
  if (r.xmin >= r.xmax || r.ymin >= r.ymax) return;
  render::bitmapFillRect(core.canvas, r, storedWord(core, color));
  core.markRectChanged(r);
}

// The core stays attached after this; its use is given back later, by the destructor or when
// another core takes its place. Without a core the call does nothing.
void BitmapDataObject::dispose() {
  if (m_core) m_core->dispose();
}

// The receiver's core, the validated source and the converted rectangle and
// point of the operations that combine a source rectangle with this bitmap.
struct BitmapDataObject::SourceOperands {
  // Both are plain references that add no use; the bitmap objects keep the cores alive. They name
  // the same core when a bitmap is its own source.
  render::BitmapDataCore& core;
  render::BitmapDataCore& source;
  player::SRECT rect;
  player::SPOINT at;
};

// The order of the checks decides which error a script sees when several arguments are bad: the
// receiver first, then the source bitmap, the rectangle and the point.
BitmapDataObject::SourceOperands BitmapDataObject::sourceOperands(ScriptObject* sourceBitmapData,
                                                                  ScriptObject* sourceRect,
                                                                  ScriptObject* destPoint) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  render::BitmapDataCore& source = sourceCore(top, sourceBitmapData, "sourceBitmapData");
  const player::SRECT rect = pixelRect(top, sourceRect, "sourceRect");
  return {core, source, rect, pixelPoint(top, destPoint, "destPoint")};
}

void BitmapDataObject::copyPixels(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                                  ScriptObject* destPoint, ScriptObject* alphaBitmapData,
                                  ScriptObject* alphaPoint, AotBool mergeAlpha) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  render::CopyAlphaSource alpha;
  if (alphaBitmapData) {
    render::BitmapDataCore& a = sourceCore(top, alphaBitmapData, "alphaBitmapData");
    // An alpha bitmap that is empty or opaque has no alpha to offer and is ignored: alpha.alpha
    // stays null, and the copy below then gets no alpha source at all.
    if (a.width() >= 1 && a.height() >= 1 && a.canvas &&
        a.canvas->formatCode() == render::kFormat32Premultiplied)
      alpha.alpha = a.canvas;
    // Optional, unlike destPoint: when it is null the point keeps its initial value.
    if (alphaPoint) alpha.point = pixelPoint(top, alphaPoint, "alphaPoint");
  }
  render::BitmapAccess access;
  render::bitmapAccessInit(&access, o.source.canvas);
  player::SRECT changed;
  // The flag passed is the inverse of mergeAlpha: true when the source is not to be merged. The
  // copy reports the area it touched in changed, so only that area is marked, and nothing when it
  // is empty.
  render::bitmapCopyPixels(&access, o.core.canvas, o.rect, o.at, mergeAlpha == 0, &changed,
                           alpha.alpha ? &alpha : nullptr);
  if (render::rectHasArea(changed)) o.core.markRectChanged(changed);
}

void BitmapDataObject::scroll(int32_t x, int32_t y) {
  render::BitmapDataCore& core = checkedCore(true);
  render::bitmapScroll(core, x, y);
  // The whole bitmap is marked, whatever the distance.
  core.markRectChanged({0, core.width(), 0, core.height()});
}

void BitmapDataObject::noise(int32_t randomSeed, uint32_t low, uint32_t high, uint32_t channelOptions,
                             AotBool grayScale) {
  render::BitmapDataCore& core = checkedCore(true);
  // Both bounds end up within 0 to 255 with low not above high. Low is limited first, because high
  // is compared with the limited value: 300 and 10 become 255 and 255, 20 and 5 become 20 and 20,
  // 10 and 400 become 10 and 255.
  low = std::min(low, 255u);
  high = low > high ? low : std::min(high, 255u);
  const player::SRECT whole{0, core.width(), 0, core.height()};
  render::bitmapNoise(core.canvas, whole, randomSeed, low, high, int32_t(channelOptions), grayScale != 0);
  core.markRectChanged(whole);
}

// Gives a number or a new bitmap: -3 when the widths differ, -4 when only the heights differ, 0
// when the comparison finds no difference, and otherwise a BitmapData holding the difference.
Atom BitmapDataObject::compare(ScriptObject* otherBitmapData) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  render::BitmapDataCore& other = sourceCore(top, otherBitmapData, "otherBitmapData");
  if (core.width() != other.width()) return top->core()->intToAtom(-3);
  if (core.height() != other.height()) return top->core()->intToAtom(-4);
  render::BitmapDataCore* difference = render::bitmapCompare(core, other);
  if (!difference) return top->core()->intToAtom(0);
  auto* cls = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
  // The instance is created directly, without running a constructor call, so it has no pixels
  // until wrapCore gives it the difference.
  auto* made =
      static_cast<BitmapDataObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  made->wrapCore(difference);
  // wrapCore added a use for the new object; this drops the one held here, leaving the object as
  // the holder.
  render::BitmapDataCore::release(difference, nullptr);
  return made->asAtom();
}

void BitmapDataObject::setPixels(ScriptObject* rect, ScriptObject* inputByteArray) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  player::SRECT r = pixelRect(top, rect);
  // Tested after the rectangle, so a null rect is the one reported when both are null.
  if (!inputByteArray) top->checkNullArgument(kNullObjectAtom, "inputByteArray");
  auto* array = dynamic_cast<ByteArrayObject*>(inputByteArray);
  PLUMO_CHECK(array);
  ByteArrayFile& bytes = array->file();
  // Clipped before the reading starts, so bytes are taken only for pixels inside the bitmap. A 10
  // by 10 rectangle that overlaps it by 4 by 3 consumes 48 bytes, and one wholly outside consumes
  // none.
  r = render::rectInsideCanvas(*core.canvas, r);
  if (!render::rectHasArea(r)) return;
  // Marks what was stored also when the bytes run out part way.
  struct MarkOnExit {
    render::BitmapDataCore& core;
    const player::SRECT& rect;
    ~MarkOnExit() { core.markRectChanged(rect); }
  } mark{core, r};
  // Row by row from the top, one 32-bit straight colour per pixel, each read moving on in the byte
  // array.
  for (int32_t y = r.ymin; y < r.ymax; ++y) {
    for (int32_t x = r.xmin; x < r.xmax; ++x) {
      const uint32_t argb = bytes.readU32();
      *core.pixel(x, y) = storedWord(core, argb);
    }
  }
}

namespace {

// The pixel rectangle of (x, y, width, height) inside the canvas, computed
// without overflow.
player::SRECT clippedArea(const render::Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height) {
  // A negative size counts as 0. The sum is made in 64 bits and limited afterwards: from
  // 2147483647 with size 10 the edge stays 2147483647 instead of wrapping to a negative number.
  auto edge = [](int32_t from, int32_t size) {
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
  // Counted in 64 bits from the clipped area, and 0 for an empty one, which a vector of any length
  // satisfies. A 4 by 3 area needs 12 elements; a vector of 10 raises the error with index 11 and
  // length 10.
  const uint64_t area = render::rectHasArea(r) ? uint64_t(r.xmax - r.xmin) * uint64_t(r.ymax - r.ymin) : 0;
  if (v->getLength() < area) {
    AvmCore* core = top->core();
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
  // Called before the empty-area return, so a null vector is an error even when there is nothing
  // to read.
  UIntVectorObject& v = areaVector(top, vector, r);
  if (!render::rectHasArea(r)) return;
  AvmCore* avm = top->core();
  // The index runs over the clipped pixels without gaps. With x -2 and width 4, element 0 is
  // column 0 and each row takes two elements, not four.
  uint32_t i = 0;
  for (int32_t row = r.ymin; row < r.ymax; ++row) {
    for (int32_t column = r.xmin; column < r.xmax; ++column)
      v.setUintProperty(i++, avm->uintToAtom(render::bitmapGetPixel32(core, column, row)));
  }
}

// The counterpart of readVector, with the same clipping and packing. Elements are straight colours
// and are converted to the stored form one by one.
void BitmapDataObject::writeVector(ScriptObject* vector, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  render::BitmapDataCore& core = checkedCore(true);
  const player::SRECT r = clippedArea(*core.canvas, x, y, width, height);
  const UIntVectorObject& v = areaVector(top, vector, r);
  if (!render::rectHasArea(r)) return;
  uint32_t i = 0;
  for (int32_t row = r.ymin; row < r.ymax; ++row) {
    for (int32_t column = r.xmin; column < r.xmax; ++column)
      *core.pixel(column, row) = storedWord(core, v.elementAt(i++));
  }
  core.markRectChanged(r);
}

void BitmapDataObject::copyChannel(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                                   ScriptObject* destPoint, uint32_t sourceChannel, uint32_t destChannel) {
  // Validates everything before the first pixel is written, so a bad argument leaves this bitmap
  // unchanged.
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  render::bitmapCopyChannel(o.core.canvas, o.source.canvas, o.rect, o.at, int32_t(sourceChannel),
                            int32_t(destChannel));
  o.core.markRectChanged(render::copyTargetRect(o.at, o.rect));
}

void BitmapDataObject::merge(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                             ScriptObject* destPoint, uint32_t redMultiplier, uint32_t greenMultiplier,
                             uint32_t blueMultiplier, uint32_t alphaMultiplier) {
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  render::bitmapMerge(o.core.canvas, o.source.canvas, o.rect, o.at, redMultiplier, greenMultiplier,
                      blueMultiplier, alphaMultiplier);
  // The marked area is the source rectangle moved to the destination point, not a report of which
  // pixels really changed.
  o.core.markRectChanged(render::copyTargetRect(o.at, o.rect));
}

uint32_t BitmapDataObject::threshold(ScriptObject* sourceBitmapData, ScriptObject* sourceRect,
                                     ScriptObject* destPoint, String* operationStr, uint32_t threshold,
                                     uint32_t color, uint32_t mask, AotBool copySource) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  const SourceOperands o = sourceOperands(sourceBitmapData, sourceRect, destPoint);
  if (!operationStr) top->checkNullArgument(kNullObjectAtom, "operationStr");
  // The position in this table is the operation code handed to bitmapThreshold, so the order must
  // not change: "==" gives 2 and ">=" gives 5.
  static constexpr const char* kOperations[] = {"<", ">", "==", "!=", "<=", ">="};
  int32_t operation = -1;
  for (int32_t i = 0; i < int32_t(std::size(kOperations)); ++i)
    if (operationStr->equalsLatin1(kOperations[i])) operation = i;
  // No entry matched exactly.
  if (operation < 0)
    top->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError,
                           top->core()->internIntString(0), top->core()->internLatin1("Operation"));
  // The source canvas comes first here, while copyChannel and merge pass the destination first.
  // The colour is premultiplied whatever the format of this bitmap; threshold and mask are passed
  // on as given.
  const uint32_t matches =
      uint32_t(render::bitmapThreshold(o.source.canvas, o.core.canvas, o.rect, o.at, threshold,
                                       premultipliedWord(color), mask, operation, copySource != 0));
  o.core.markRectChanged(render::copyTargetRect(o.at, o.rect));
  return matches;
}

namespace {

// Accepts subclasses of BitmapData as well. An argument of another class gets its own
// ArgumentError, while a bitmap without usable pixels fails in checkedCore just as the receiver
// would.
render::BitmapDataCore& sourceCore(PlayerToplevel* top, ScriptObject* bitmap, const char* name) {
  if (!bitmap) top->checkNullArgument(kNullObjectAtom, name);
  auto* object = dynamic_cast<BitmapDataObject*>(bitmap);
  if (!object)
    top->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError,
                           top->core()->internIntString(0), top->core()->internLatin1("BitmapData"));
  return object->checkedCore(true);
}

}  // namespace

// A new instance gets its pixels afterwards, from constructPixels or wrapCore.
ScriptObject* BitmapDataClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<BitmapDataObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
