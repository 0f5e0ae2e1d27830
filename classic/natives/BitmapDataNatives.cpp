// The classic bitmap-data natives (see the header): the common steps, the
// constructor, the properties, clone and dispose, and the pixel, copy,
// colour, noise and comparison methods. Each method is a row of one table
// (index, fewest arguments, whether it reloads library pixels, body); the
// conversions are the classic ones: integers modulo 2^32, rectangles and
// points from "x", "y", "width", "height" truncated.
#include "classic/natives/BitmapDataNatives.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "classic/calls/FilterScriptArrays.h"
#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/ColorTransformNatives.h"
#include "classic/natives/DisplayArguments.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/natives/TransformNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "player/core/DisplayProperties.h"
#include "player/display/BitmapDraw.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayObjectDraw.h"
#include "player/display/DrawAccess.h"
#include "player/movie/BitmapTags.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/util/PlayerChecks.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/BitmapFilterApply.h"
#include "render/bitmap/BitmapNoise.h"
#include "render/bitmap/BitmapSearch.h"
#include "render/bitmap/PixelCombine.h"
#include "render/bitmap/PixelCopy.h"
#include "render/raster/Canvas.h"
#include "render/raster/Composite.h"
#include "render/raster/PixelFormats.h"

namespace classic {

namespace {

// Each failing argument has its own result: -2 when argument 0 gives no bitmap, -3 when that
// bitmap has no content or canvas, -4 when argument 1 is no rectangle. Methods that don't use
// readSourceTriple give the same numbers other meanings.
constexpr int32_t kNoSource = -2, kSourceWithoutContent = -3, kNoSourceRect = -4;
constexpr int32_t kMaxPerlinOctaves = 30;
constexpr int32_t kCreateFromLibrary = 40;

// The movie version of the running code: the display's, else the
// raster player's.
int32_t runningMovieVersion(ClassicNatives& natives, render::RasterPlayer* raster) {
  // With neither a display nor a raster player the version is 0, which is below every version
  // limit tested here, so the rules for old movies apply.
  if (const ClassicDisplay* display = natives.host().display())
    return display->properties.effectiveMovieVersion();
  return raster ? raster->effectiveMovieVersion() : 0;
}

// One call's receiver and its converted arguments.
struct BitmapCall {
  // These pointers are borrowed for one call: bitmapDataNatives looks up the core once and holds
  // the receiver while the method runs. The canvas inside the core is not fixed in the same way,
  // so methods read it through core after their conversions.
  ClassicNativeCall* call;
  ScriptObject* self;
  render::BitmapDataCore* core;

  ClassicNatives& natives() const { return *call->player; }
  ClassicCalls& calls() const { return call->player->calls(); }
  int32_t argc() const { return call->argc; }
  // Each use converts the argument again, and a conversion may run script, so a value needed more
  // than once belongs in a local. Colours survive the signed type: 0xFFFFFFFF arrives as -1, and
  // the cast to uint32_t gives 0xFFFFFFFF back.
  int32_t integer(int32_t i) const { return nativeInteger(calls(), call->arg(i)); }
  double number(int32_t i) const { return nativeNumber(calls(), call->arg(i)); }
  bool boolean(int32_t i) const { return calls().atomToBoolean(call->arg(i)); }
  bool rect(int32_t i, player::SRECT* out) const { return calls().readRect(call->arg(i), out); }
  bool point(int32_t i, player::SPOINT* out) const { return calls().readPoint(call->arg(i), out); }
  void setInteger(int32_t value) const { ScriptAtom::setInt(call->result, value, natives().services()); }
  void setBoolean(bool value) const { ScriptAtom::setBoolean(call->result, value ? 1 : 0); }
  bool transparent() const {
    // A core without a canvas answers false here even if its library bitmap has alpha;
    // bitmapTransparent covers that case itself.
    return core->canvas && core->canvas->formatCode() == render::kFormat32Premultiplied;
  }
};

// Source bitmap, source rectangle and destination point of arguments 0 to
// 2; status 0, or -2, -3, -4 (stored as the result by the caller).
struct SourceTriple {
  // Only with status 0 is source certain to be non-null, with content and a canvas, and rect to be
  // filled in, so callers test status before they use either.
  render::BitmapDataCore* source = nullptr;
  player::SRECT rect{};
  player::SPOINT at{0, 0};
  int32_t status = 0;
};

SourceTriple readSourceTriple(const BitmapCall& b) {
  SourceTriple t;
  // The last argument asks for library pixels to be reloaded, as the reload column does for the
  // receiver, because a source is read pixel by pixel.
  t.source = bitmapSourceOfValue(b.call, b.call->arg(0), true);
  // The chain stops at the first failure, so a missing source is reported before a bad rectangle.
  // A bad point is no failure: the destination becomes (0, 0) and the status stays 0.
  if (!t.source) t.status = kNoSource;
  else if (!t.source->hasContent() || !t.source->canvas) t.status = kSourceWithoutContent;
  else if (!b.rect(1, &t.rect)) t.status = kNoSourceRect;
  else if (!b.point(2, &t.at)) t.at = {0, 0};
  return t;
}

// --- properties, clone, dispose ---

void bitmapWidth(const BitmapCall& b) { b.setInteger(b.core->width()); }
void bitmapHeight(const BitmapCall& b) { b.setInteger(b.core->height()); }
// The origin is always (0, 0); a 20 by 10 bitmap gives the rectangle (0, 0, 20, 10).
void bitmapRect(const BitmapCall& b) { makeRectangleObject(b.call, 0, 0, b.core->width(), b.core->height()); }
void bitmapTransparent(const BitmapCall& b) {
  // This method's row does not reload pixels, so the core may have no canvas yet. The alpha flag
  // of the library bitmap it shows then decides the answer.
  const render::SBitmapCore* shown = render::shownBitmap(b.core);
  b.setBoolean(b.transparent() || (!b.core->canvas && shown && shown->hasAlpha));
}

void bitmapDispose(const BitmapCall& b) {
  // The rectangle is taken and reported while the core still has its content; after dispose there
  // would be no old area to mark. No result is stored, so the script gets the -1 set by
  // bitmapDataNatives.
  const player::SRECT whole = render::bitmapWholeRect(*b.core);
  b.core->markRectChanged(whole);
  b.core->dispose();
}

void bitmapClone(const BitmapCall& b) {
  // Until replaceNativeData hands it to the new object, the copy belongs to this function, so the
  // failure path must release it. The result is then still -1.
  render::BitmapDataCore* copy = render::BitmapDataCore::cloneFrom(b.core->player, *b.core);
  if (!copy || !copy->hasContent()) {
    releaseBitmapCore(nullptr, copy);
    return;
  }
  ClassicPlayerServices& services = b.natives().services();
  ScriptObject* made = b.natives().newPlainObject();
  // Holds the new object while its properties are set, since nothing else refers to it until the
  // result is assigned.
  HeldAtom held;
  ScriptAtom::setObject(held.atom, made, services);
  // The clone takes over the receiver's own prototype link, not that of a fixed class, so a bitmap
  // of a script subclass yields a clone with the same methods.
  if (ScriptProperty* proto = b.self->findVariableNamed("__proto__"))
    made->setVariableNamed("__proto__", proto->value, 0);
  // From here the object owns the copy, and releaseBitmapCore frees it along with the object's
  // native data.
  made->replaceNativeData(kBitmapDataObjectKind, copy, releaseBitmapCore);
  ScriptAtom::assign(b.call->result, held.atom);
}

// --- pixels, fills and scrolling ---

void bitmapGetPixel(const BitmapCall& b) {
  // The mask drops the alpha byte, so the result is never negative: 0x80FF0000 becomes 0xFF0000,
  // which is 16711680.
  b.setInteger(int32_t(render::bitmapGetPixel32(*b.core, b.integer(0), b.integer(1)) & 0xFFFFFF));
}
void bitmapGetPixel32(const BitmapCall& b) {
  // Alpha stays in the top byte, so the signed result is negative from alpha 0x80 up: opaque
  // black, 0xFF000000, reads as -16777216.
  b.setInteger(int32_t(render::bitmapGetPixel32(*b.core, b.integer(0), b.integer(1))));
}
void bitmapSetPixel(const BitmapCall& b) {
  render::bitmapSetPixel(*b.core, b.integer(0), b.integer(1), uint32_t(b.integer(2)));
  b.setInteger(0);
}
void bitmapSetPixel32(const BitmapCall& b) {
  render::bitmapSetPixel32(*b.core, b.integer(0), b.integer(1), uint32_t(b.integer(2)));
  b.setInteger(0);
}

void bitmapFill(const BitmapCall& b) {
  player::SRECT r;
  // An unreadable rectangle ends the call before the colour is converted, and the result stays -1.
  if (!b.rect(0, &r)) return;
  const uint32_t color = uint32_t(b.integer(1));
  // The script's colour must first become the word this bitmap stores, which depends on the
  // bitmap; the raw number could not be written straight to the canvas.
  render::bitmapFillRect(b.core->canvas, r, render::bitmapStoredWord(*b.core, color));
  b.core->markRectChanged(r);
  b.setInteger(0);
}

void bitmapScrollPixels(const BitmapCall& b) {
  render::bitmapScroll(*b.core, b.integer(0), b.integer(1));
  // The whole bitmap is marked whatever the distance, as a scroll can change pixels anywhere in
  // it.
  b.core->markRectChanged(render::bitmapWholeRect(*b.core));
  b.setInteger(0);
}

void bitmapFlood(const BitmapCall& b) {
  const int32_t x = b.integer(0), y = b.integer(1);
  const uint32_t color = uint32_t(b.integer(2));
  player::SRECT changed;
  // Starts empty so that a fill that changes nothing leaves a rectangle without area for the test
  // below.
  player::rectSetEmpty(&changed);
  // The answer is 0 unless the fill both succeeds and covers some area; only then does it become 1
  // and the area get marked.
  b.setInteger(0);
  if (render::bitmapFloodFill(b.core->canvas, render::bitmapWholeRect(*b.core), x, y,
                              render::bitmapSearchWord(*b.core, color), &changed) &&
      render::rectHasArea(changed)) {
    b.core->markRectChanged(changed);
    b.setInteger(1);
  }
}

// Finds the rectangle around the pixels that match a colour under a mask, or around those that
// don't when argument 2 is false. When the search fails, the result stays -1.
void bitmapColorBounds(const BitmapCall& b) {
  uint32_t mask = uint32_t(b.integer(0));
  uint32_t color = uint32_t(b.integer(1));
  const bool findColor = b.argc() < 3 || b.boolean(2);
  // Without an alpha channel, the alpha byte is forced on in both words, so a script may leave it
  // out: mask 0xFFFFFF with colour 0xFF0000 is searched as 0xFFFFFFFF with 0xFFFF0000.
  if (!b.transparent()) {
    mask |= 0xFF000000u;
    color |= 0xFF000000u;
  }
  player::SRECT found{0, 0, 0, 0};
  if (!render::bitmapGetColorBoundsRect(b.core->canvas, render::bitmapWholeRect(*b.core), mask,
                                        render::bitmapSearchWord(*b.core, color), &found, findColor))
    return;
  // The script's rectangle has a width and height in place of far edges: xmin 3 and xmax 8 give x
  // 3 and width 5.
  makeRectangleObject(b.call, found.xmin, found.ymin, found.xmax - found.xmin, found.ymax - found.ymin);
}

// --- copies, merges, channels, colour transform ---

void bitmapCopy(const BitmapCall& b) {
  const SourceTriple t = readSourceTriple(b);
  if (t.status) return b.setInteger(t.status);
  render::CopyAlphaSource alpha;
  // The alpha bitmap counts only when its point is passed too; with four arguments it is ignored.
  if (b.argc() >= 5) {
    render::BitmapDataCore* a = bitmapSourceOfValue(b.call, b.call->arg(3), true);
    // An alpha bitmap that is empty or in a format without alpha is ignored, and the copy goes on
    // as if none had been given.
    if (a && a->width() > 0 && a->height() > 0 && a->canvas &&
        a->canvas->formatCode() == render::kFormat32Premultiplied) {
      alpha.alpha = a->canvas;
      if (!b.point(4, &alpha.point)) alpha.point = {0, 0};
    }
  }
  // False when the argument is absent. The copy takes the opposite flag, so with fewer than six
  // arguments it is told not to merge.
  const bool mergeAlpha = b.argc() >= 6 && b.boolean(5);
  // Conversions may have run script: the receiver's canvas is read now.
  if (!b.core->canvas || !t.source->canvas) return;
  render::BitmapAccess access;
  render::bitmapAccessInit(&access, t.source->canvas);
  player::SRECT changed;
  player::rectSetEmpty(&changed);
  render::bitmapCopyPixels(&access, b.core->canvas, t.rect, t.at, !mergeAlpha, &changed,
                           alpha.alpha ? &alpha : nullptr);
  // A copy that falls wholly outside the receiver changes no area and marks nothing, yet still
  // answers 0.
  if (render::rectHasArea(changed)) b.core->markRectChanged(changed);
  b.setInteger(0);
}

player::SRECT placedRect(const SourceTriple& t) {
  // The fields run xmin, xmax, ymin, ymax. A source rectangle with x 10 to 30 and y 5 to 15,
  // placed at (100, 50), gives {100, 120, 50, 60}. It is not clipped to the receiver.
  return {t.at.x, t.at.x + (t.rect.xmax - t.rect.xmin), t.at.y, t.at.y + (t.rect.ymax - t.rect.ymin)};
}

void bitmapMergePixels(const BitmapCall& b) {
  const SourceTriple t = readSourceTriple(b);
  if (t.status) return b.setInteger(t.status);
  uint32_t m[4];
  // The table row guarantees six arguments, so the first three multipliers are present and only
  // the fourth needs a default, 256. Values are clamped, so 300 becomes 256 and -5 becomes 0.
  for (int32_t i = 0; i < 4; ++i)
    m[i] = uint32_t(clampInteger(i == 3 && b.argc() < 7 ? 256 : b.integer(3 + i), 0, 256));
  render::bitmapMerge(b.core->canvas, t.source->canvas, t.rect, t.at, m[0], m[1], m[2], m[3]);
  b.core->markRectChanged(placedRect(t));
}

void bitmapCopyChannelPixels(const BitmapCall& b) {
  const SourceTriple t = readSourceTriple(b);
  if (t.status) return b.setInteger(t.status);
  render::bitmapCopyChannel(b.core->canvas, t.source->canvas, t.rect, t.at, b.integer(3), b.integer(4));
  b.core->markRectChanged(placedRect(t));
}

void bitmapColorTransformPixels(const BitmapCall& b) {
  player::SRECT r;
  // The codes differ from those of readSourceTriple: -2 is a bad rectangle here and -3 a bad
  // colour transform.
  if (!b.rect(0, &r)) return b.setInteger(-2);
  ColorTransformDoubles values;
  // The doubles start as the identity, so the reader never works on unset values.
  colorTransformDoublesSetIdentity(&values);
  if (!readColorTransformObject(b.natives(), b.call->arg(1), &values)) return b.setInteger(-3);
  player::ColorTransform xform;
  player::colorTransformSetIdentity(&xform);
  render::bitmapColorTransform(b.core->canvas, r, *colorTransformFromDoubles(&xform, values));
  b.core->markRectChanged(r);
}

// The threshold operations by the index the bitmap operation takes.
constexpr const char* kThresholdOperations[] = {"<", ">", "==", "!=", "<=", ">="};
constexpr int32_t kPremultipliedThresholdVersion = 9;

// An unknown operation text is "<".
int32_t thresholdOperationOf(const BitmapCall& b, const ScriptAtom& value) {
  // The text must match exactly: ">=" gives 5, while "> " with a trailing space matches nothing
  // and gives 0. A value that yields no text gives 0 as well.
  NativeText text(b.calls().atomToNewText(value));
  for (int32_t i = 0; text.text && i < int32_t(std::size(kThresholdOperations)); ++i)
    if (std::strcmp(text.text, kThresholdOperations[i]) == 0) return i;
  return 0;
}

void bitmapThresholdPixels(const BitmapCall& b) {
  const SourceTriple t = readSourceTriple(b);
  if (t.status) return b.setInteger(t.status);
  const int32_t operation = thresholdOperationOf(b, b.call->arg(3));
  const uint32_t threshold = uint32_t(b.integer(4));
  uint32_t color = 0;
  if (b.argc() >= 6) {
    color = uint32_t(b.integer(5));
    // From version 9 on, the replacement colour is premultiplied before it is written; older
    // movies have their number passed on unchanged. The version is that of the running code, not
    // of the bitmap.
    if (runningMovieVersion(b.natives(), b.core->player) >= kPremultipliedThresholdVersion)
      color = render::premultipliedColorWord(color);
  }
  // Without a mask argument every bit of the pixel takes part in the comparison.
  const uint32_t mask = b.argc() >= 7 ? uint32_t(b.integer(6)) : 0xFFFFFFFFu;
  const bool copySource = b.argc() >= 8 && b.boolean(7);
  // The conversions above may have run script that disposed of either bitmap, so both canvases are
  // tested again just before use. The result is then -1.
  if (!b.core->canvas || !t.source->canvas) return;
  const int32_t count = render::bitmapThreshold(t.source->canvas, b.core->canvas, t.rect, t.at, threshold,
                                                color, mask, operation, copySource);
  b.core->markRectChanged(placedRect(t));
  b.setInteger(count);
}

// Arguments 3 to 6 as the red, green, blue and alpha tables: an object's
// first (at most 256) elements, the rest 0; no table for a non-object.
void bitmapPalettePixels(const BitmapCall& b) {
  const SourceTriple t = readSourceTriple(b);
  if (t.status) return b.setInteger(t.status);
  // One zeroed block holds the four tables, at offsets 0, 256, 512 and 768. It is never resized,
  // so the pointers kept in channels stay valid until the map has run.
  std::vector<int32_t> tables(4 * 256, 0);
  // A pointer left null tells bitmapPaletteMap that this channel has no table, which is not the
  // same as a table of zeros.
  const int32_t* channels[4] = {};
  for (int32_t i = 0; i < 4; ++i) {
    const ScriptAtom& argument = b.call->arg(3 + i);
    if (3 + i >= b.argc() || argument.kind() != kAtomObject) continue;
    ScriptObject* array = b.calls().toObject(argument);
    if (!array) continue;
    // Converting an element may run script that drops the last reference to the array, so it is
    // held while the loop reads it.
    HeldAtom held;
    ScriptAtom::setObject(held.atom, array, b.natives().services());
    int32_t* table = tables.data() + 256 * i;
    // The length is read once and capped: an array of 300 uses its first 256 elements, and one of
    // 10 leaves entries 10 to 255 at 0.
    const int32_t length = std::min(array->getLength(), 256);
    for (int32_t k = 0; k < length; ++k) {
      HeldAtom element;
      array->getElement(k, element.atom);
      table[k] = nativeInteger(b.calls(), element.atom);
    }
    channels[i] = table;
  }
  if (!b.core->canvas || !t.source->canvas) return;
  render::bitmapPaletteMap(t.source->canvas, b.core->canvas, t.rect, t.at, channels[0], channels[1],
                           channels[2], channels[3]);
  b.core->markRectChanged(placedRect(t));
}

// --- filters ---

// The filter of a classic filter object (kinds 28 to 36); null otherwise.
render::SurfaceFilter* filterOfValue(const BitmapCall& b, const ScriptAtom& value) {
  if (value.kind() != kAtomObject) return nullptr;
  ScriptObject* object = b.calls().toObject(value);
  // The cast below rests on this range test: only objects of the filter kinds carry a
  // SurfaceFilter as native data. A filter object with no data yields null, which callers treat as
  // no filter.
  if (!object || object->kind() < kFirstFilterObjectKind || object->kind() > kLastFilterObjectKind)
    return nullptr;
  return static_cast<render::SurfaceFilter*>(object->nativeData());
}

void bitmapApplyFilterPixels(const BitmapCall& b) {
  const SourceTriple t = readSourceTriple(b);
  if (t.status) return b.setInteger(t.status);
  render::SurfaceFilter* filter = filterOfValue(b, b.call->arg(3));
  if (!filter) return b.setInteger(-5);
  player::SRECT changed;
  // A lost canvas and a filter that cannot be applied both give -6, while -5 means that argument 3
  // is no filter.
  if (!b.core->canvas || !t.source->canvas ||
      !render::bitmapApplyFilter(*b.core, *t.source, t.rect, t.at, *filter, &changed))
    return b.setInteger(-6);
  // The filter reports the area it changed, which need not be the size of the source rectangle, so
  // placedRect is not used here.
  b.core->markRectChanged(changed);
  b.setInteger(0);
}

// Only computes the rectangle a filter would cover and changes no pixels, so its row needs no
// reload. A bad rectangle leaves -1 and a missing filter gives -2.
void bitmapGenerateFilterRect(const BitmapCall& b) {
  player::SRECT r;
  if (!b.rect(0, &r)) return;
  render::SurfaceFilter* filter = filterOfValue(b, b.call->arg(1));
  if (!filter) return b.setInteger(-2);
  const player::SRECT grown = render::bitmapFilterRect(*b.core, r, *filter);
  makeRectangleObject(b.call, grown.xmin, grown.ymin, grown.xmax - grown.xmin, grown.ymax - grown.ymin);
}

// --- drawing ---

constexpr int32_t kDrawRefused = -5;

// The display node a draw source names: a clip reference, or a target path
// resolved from the calling timeline (with the access check).
player::SObject* drawSourceNode(const BitmapCall& b, const ScriptAtom& value) {
  ClassicNatives& natives = b.natives();
  // A clip reference leads straight to its node; only strings and names go through the path lookup
  // below, and any other kind names no node.
  if (value.kind() == kAtomHandle) return timelineDisplayNode(natives, ScriptAtom::toScriptThread(value));
  if (value.kind() != kAtomString && value.kind() != kAtomName) return nullptr;
  TargetPaths* paths = natives.host().targetPaths();
  if (!paths) return nullptr;
  NativeText path(b.calls().atomToNewText(value));
  if (!path.text) return nullptr;
  // Without a calling timeline the lookup gets a null starting object.
  ScriptObject* from =
      b.call->timeline ? timelineScriptObject(natives.services(), b.call->timeline) : nullptr;
  return timelineDisplayNode(natives, paths->findTargetObject(from, path.text, nullptr));
}

// A refused draw reaches the debugger as a refused load of the content's
// URL by the caller's, with the refusal's code.
void notifyDebuggerOfRefusedDraw(player::DrawAccessPolicy& policy, const player::DrawAccessError& refused) {
  if (!refused.context || !refused.context->table()) return;
  // Kept in a local so that the pointer from c_str stays valid during the notification.
  const std::string callerUrl = policy.contextUrl(refused.context);
  refused.context->table()->host().notifyDebuggerOfLoad(refused.url.c_str(), callerUrl.c_str(), refused.code);
}

void bitmapDraw(const BitmapCall& b) {
  // Success is stored first, because the bitmap branch returns without setting a result; each
  // failure below overwrites it.
  b.setInteger(0);
  // A null source is not yet an error, since argument 0 may name a display object instead. That is
  // tried only after all the other arguments are converted.
  render::BitmapDataCore* source = bitmapSourceOfValue(b.call, b.call->arg(0), false);
  const ClassicDisplay* display = b.natives().host().display();
  const int32_t factor = display ? player::displayListAntialiasFactor(display->displayList()) : 2;
  player::BitmapDrawParams params;
  player::colorTransformSetIdentity(&params.colourTransform);
  if (b.argc() >= 2) {
    // A matrix that is given but unreadable refuses the draw with -4, whereas an unreadable colour
    // transform, blend mode or clip rectangle falls back to its default.
    if (!scaledMatrixFromScript(b.natives(), b.call->arg(1), &params.matrix, factor)) return b.setInteger(-4);
  } else {
    // The default matrix only scales: a factor of 2 gives 0.1 on both axes and a factor of 4 gives
    // 0.2.
    player::matrixSetFromDoubles(&params.matrix, factor / 20.0, 0, 0, factor / 20.0, 0, 0);
  }
  if (b.argc() >= 3) {
    ColorTransformDoubles values;
    colorTransformDoublesSetIdentity(&values);
    if (readColorTransformObject(b.natives(), b.call->arg(2), &values))
      colorTransformFromDoubles(&params.colourTransform, values);
  }
  // Declared at function level because params keeps a pointer to it, which must stay valid through
  // the draw calls.
  render::LayerRecord blend;
  uint8_t mode = 1;
  // Mode 1 is the starting value and needs no layer, so params.blend is set only for a different
  // mode that was parsed successfully.
  if (b.argc() >= 4 && parseBlendMode(b.natives(), b.call->arg(3), &mode) && mode != 1) {
    blend.count = 1;
    blend.modes[0] = mode;
    params.blend = &blend;
  }
  player::SRECT clip = render::bitmapWholeRect(*b.core);
  player::SRECT given;
  if (b.argc() >= 5 && b.rect(4, &given)) clip = given;
  const bool smoothing = b.argc() >= 6 && b.boolean(5);
  // The conversions may have run script: the receiver's pixels are checked
  // again.
  if (!b.core->canvas) return b.setInteger(-1);
  if (source) {
    if (!source->hasContent()) return b.setInteger(-3);
    // A bitmap drawn into itself is drawn from a copy of its pixels.
    render::BitmapDataCore* copy =
        source == b.core ? render::BitmapDataCore::cloneFrom(b.core->player, *b.core) : nullptr;
    // A script may give a clip rectangle beyond the bitmap, so this branch cuts it to the canvas.
    // The display branch passes the clip on uncut.
    player::SRECT onCanvas;
    player::rectIntersect(clip, render::bitmapWholeRect(*b.core), &onCanvas);
    // No copy is the usual case, with another bitmap as the source. A self-draw whose copy has no
    // content is skipped.
    if (!copy || copy->hasContent())
      player::drawBitmapIntoBitmap(b.core, copy ? copy : source, params, onCanvas, smoothing, factor);
    releaseBitmapCore(nullptr, copy);
    return;
  }
  // Reached only when argument 0 is no bitmap; -2 means it names no display object either.
  player::SObject* node = drawSourceNode(b, b.call->arg(0));
  if (!node) return b.setInteger(-2);
  player::DrawAccessPolicy* policy = b.natives().host().drawAccessPolicy();
  // Without a policy nobody can approve the access, so the draw is refused with the same code the
  // policy check uses.
  if (!policy) return b.setInteger(kDrawRefused);
  player::SecurityContext* caller = b.natives().services().currentSecurityContext();
  player::DrawAccessError refused;
  const int32_t status = player::drawDisplayObject(b.core, *policy, caller, node, params, clip, &refused);
  // Only a refusal is reported to the debugger; every status, this one included, becomes the
  // script's result.
  if (status == kDrawRefused) notifyDebuggerOfRefusedDraw(*policy, refused);
  b.setInteger(status);
}

// --- noise ---

void bitmapNoisePixels(const BitmapCall& b) {
  const int32_t seed = b.integer(0);
  const int32_t low = b.argc() >= 2 ? clampInteger(b.integer(1), 0, 255) : 0;
  // The lower limit is the value already read, so the range is never inverted: low 200 with high
  // 100 gives 200 to 200.
  const int32_t high = b.argc() >= 3 ? clampInteger(b.integer(2), low, 255) : 255;
  const int32_t channels = b.argc() >= 4 ? b.integer(3) : 7;
  const bool grey = b.argc() >= 5 && b.boolean(4);
  const player::SRECT whole = render::bitmapWholeRect(*b.core);
  render::bitmapNoise(b.core->canvas, whole, seed, uint32_t(low), uint32_t(high), channels, grey);
  b.core->markRectChanged(whole);
  b.setInteger(0);
}

// The offsets argument: one point for every octave, or an array of points.
void readPerlinOffsets(const BitmapCall& b, int32_t octaves, std::vector<double>& xs,
                       std::vector<double>& ys) {
  // Returning early leaves the zeros the caller put in both vectors, so every octave has offset
  // (0, 0).
  if (b.argc() < 9 || b.call->arg(8).kind() != kAtomObject) return;
  ScriptObject* offsets = b.calls().toObject(b.call->arg(8));
  if (!offsets) return;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, offsets, b.natives().services());
  // A missing property leaves the target as it was, so a point with only "x" keeps 0 as its "y".
  const auto numberOf = [&](ScriptObject* o, const char* name, double* out) {
    ScriptProperty* p = o->findVariableNamed(name);
    if (p) *out = nativeNumber(b.calls(), p->value);
    return p != nullptr;
  };
  double x = 0, y = 0;
  // An object counts as a single point only when it has both properties; otherwise it is read as
  // an array.
  if (offsets->findVariableNamed("x") && offsets->findVariableNamed("y")) {
    numberOf(offsets, "x", &x);
    numberOf(offsets, "y", &y);
    std::fill(xs.begin(), xs.begin() + octaves, x);
    std::fill(ys.begin(), ys.begin() + octaves, y);
    return;
  }
  // Points beyond the octave count are ignored and missing ones stay 0: with 4 octaves and 2
  // points, octaves 2 and 3 have no offset. The limit also keeps the writes inside the vectors.
  const int32_t count = std::min(offsets->getLength(), octaves);
  for (int32_t i = 0; i < count; ++i) {
    HeldAtom element;
    offsets->getElement(i, element.atom);
    ScriptObject* point = element.atom.kind() == kAtomObject ? b.calls().toObject(element.atom) : nullptr;
    // An element that is not an object is skipped, not treated as the end, so later points keep
    // their own octaves.
    if (!point) continue;
    numberOf(point, "x", &xs[size_t(i)]);
    numberOf(point, "y", &ys[size_t(i)]);
  }
}

void bitmapPerlin(const BitmapCall& b) {
  const double baseX = b.number(0), baseY = b.number(1);
  // The clamp bounds the work and the vector sizes below; a negative count becomes 0.
  const int32_t octaves = clampInteger(b.integer(2), 0, kMaxPerlinOctaves);
  const int32_t seed = b.integer(3);
  const bool stitch = b.boolean(4), fractal = b.boolean(5);
  const int32_t channels = b.argc() >= 7 ? b.integer(6) : 7;
  const bool grey = b.argc() >= 8 && b.boolean(7);
  // One entry more than there are octaves, so the vectors are not empty even with 0 octaves; the
  // extra entry stays 0.
  std::vector<double> xs(size_t(octaves) + 1, 0.0), ys(size_t(octaves) + 1, 0.0);
  readPerlinOffsets(b, octaves, xs, ys);
  // The offsets may have run script through their conversions, so the canvas is tested again
  // before drawing.
  if (!b.core->canvas) return;
  const player::SRECT whole = render::bitmapWholeRect(*b.core);
  if (!render::bitmapPerlinNoise(b.core->canvas, whole, baseX, baseY, octaves, seed, stitch, fractal,
                                 channels, grey, xs, ys))
    return;
  b.core->markRectChanged(whole);
  b.setInteger(0);
}

void bitmapDissolve(const BitmapCall& b) {
  const SourceTriple t = readSourceTriple(b);
  if (t.status) return b.setInteger(t.status);
  const int32_t seed = b.integer(3), count = b.integer(4);
  uint32_t fill = b.argc() >= 6 ? uint32_t(b.integer(5)) : 0;
  // A receiver without alpha gets an opaque fill: 0x123456 becomes 0xFF123456, and the default 0
  // becomes 0xFF000000.
  if (!b.transparent()) fill |= 0xFF000000u;
  // The number returned goes back to the script, which can pass it as the seed of its next call to
  // continue the dissolve.
  const int32_t next = render::bitmapPixelDissolve(t.source->canvas, t.rect, b.core->canvas, t.at, seed,
                                                   count, fill, b.core->player);
  b.core->markRectChanged(placedRect(t));
  b.setInteger(next);
}

// --- comparison and hit tests ---

void bitmapCompareWith(const BitmapCall& b) {
  // The result is a number or an object: -2 for no usable bitmap, -3 for different widths, -4 for
  // different heights, 0 when the comparison yields no difference bitmap, else a new object
  // holding that bitmap. Width is tested first, so it decides when both differ.
  render::BitmapDataCore* other = bitmapSourceOfValue(b.call, b.call->arg(0), true);
  if (!other || !other->canvas) return b.setInteger(-2);
  if (other->width() != b.core->width()) return b.setInteger(-3);
  if (other->height() != b.core->height()) return b.setInteger(-4);
  render::BitmapDataCore* difference = render::bitmapCompare(*b.core, *other);
  if (!difference) return b.setInteger(0);
  makeBitmapDataObject(b.call->result, b.call, difference);
}

void bitmapHitTestWith(const BitmapCall& b) {
  player::SPOINT first;
  if (!b.point(0, &first)) return b.setInteger(-2);
  const uint32_t firstThreshold = uint32_t(clampInteger(b.integer(1), 0, 255));
  player::SRECT r;
  // The kind of argument 2 is found by trying each in turn. The rectangle must come before the
  // point, because a rectangle also has "x" and "y" and would pass as a point.
  if (b.rect(2, &r)) return b.setBoolean(render::bitmapHitTestRect(*b.core, firstThreshold, first, r));
  player::SPOINT p;
  if (b.point(2, &p)) return b.setBoolean(render::bitmapHitTestPoint(*b.core, firstThreshold, first, p));
  render::BitmapDataCore* other = bitmapSourceOfValue(b.call, b.call->arg(2), true);
  if (!other || !other->hasContent()) return b.setInteger(-3);
  player::SPOINT second{0, 0};
  // The second point may be left out and is then (0, 0), but one that is given and unreadable is
  // an error, -4.
  if (b.argc() >= 4 && !b.point(3, &second)) return b.setInteger(-4);
  const uint32_t secondThreshold = b.argc() >= 5 ? uint32_t(clampInteger(b.integer(4), 0, 255)) : 1;
  b.setBoolean(render::bitmapHitTestBitmap(*b.core, firstThreshold, first, *other, secondThreshold, second));
}

struct BitmapMethod {
  // Matched against the call's methodIndex. The fewest count lets a body read that many arguments
  // unchecked; anything beyond needs its own argc test.
  int32_t index;
  int32_t fewest;
  bool reload;
  void (*run)(const BitmapCall& b);
};

// Rows are found by index, so their order is free, but an index must not appear twice: the search
// doesn't stop at a match and the last row would win. Rows without reload can run on a core that
// has content but no canvas.
constexpr BitmapMethod kBitmapMethods[] = {
    {1, 2, true, bitmapGetPixel},
    {2, 3, true, bitmapSetPixel},
    {3, 2, true, bitmapFill},
    {4, 3, true, bitmapCopy},
    {5, 4, true, bitmapApplyFilterPixels},
    {6, 2, true, bitmapScrollPixels},
    {8, 1, true, bitmapDraw},
    {7, 5, true, bitmapThresholdPixels},
    {9, 5, true, bitmapDissolve},
    {10, 2, true, bitmapGetPixel32},
    {11, 3, true, bitmapSetPixel32},
    {12, 3, true, bitmapFlood},
    {13, 2, true, bitmapColorBounds},
    {14, 6, true, bitmapPerlin},
    {15, 2, true, bitmapColorTransformPixels},
    {16, 3, true, bitmapHitTestWith},
    {17, 4, true, bitmapPalettePixels},
    {18, 6, true, bitmapMergePixels},
    {19, 1, true, bitmapNoisePixels},
    {20, 5, true, bitmapCopyChannelPixels},
    {21, 0, true, bitmapClone},
    {22, 0, false, bitmapDispose},
    {23, 2, false, bitmapGenerateFilterRect},
    {24, 1, true, bitmapCompareWith},
    {100, 0, false, bitmapWidth},
    {102, 0, false, bitmapHeight},
    {104, 0, false, bitmapRect},
    {106, 0, false, bitmapTransparent},
};

// Index 40, static: a new object over the exported library bitmap, sharing
// its pixels until the first write; the result stays as it was without one.
void createFromLibrary(ClassicNativeCall* call, ScriptObject* classObject) {
  // Runs before bitmapDataNatives stores its -1, so each early return leaves the result untouched.
  // The timeline's movie is needed because the name is looked up among that movie's exports.
  if (call->argc < 1 || !call->timeline || !call->timeline->movie()) return;
  ClassicNatives& natives = *call->player;
  player::CharacterDefinition* character = nullptr;
  {
    NativeText name(natives.calls().atomToNewText(call->argv[0]));
    if (!name.text) return;
    character = call->timeline->movie()->findExportedCharacter(name.text);
  }
  render::SBitmapCore* pixels = character ? player::bitmapCoreOf(character) : nullptr;
  if (!pixels) return;
  // A bitmap nothing has drawn yet is decoded now, as a draw would.
  if (!pixels->bits && !pixels->external && !pixels->cacheItem)
    player::decodeBitmapCharacter(*pixels, *call->timeline->movie(), false);
  // The new core belongs to this function until replaceNativeData below, so a core without content
  // is released here.
  render::BitmapDataCore* core =
      render::BitmapDataCore::initForLibraryBitmap(natives.host().rasterPlayer(), pixels);
  if (!core || !core->hasContent()) {
    releaseBitmapCore(nullptr, core);
    return;
  }
  ClassicPlayerServices& services = natives.services();
  ScriptObject* made = natives.newPlainObject();
  HeldAtom held;
  ScriptAtom::setObject(held.atom, made, services);
  // The receiver of this static call is the class itself, so its "prototype" becomes the new
  // object's "__proto__", as a constructor call would link it.
  if (ScriptProperty* prototype = classObject->findVariableNamed("prototype"))
    made->setVariableNamed("__proto__", prototype->value, 0);
  made->replaceNativeData(kBitmapDataObjectKind, core, releaseBitmapCore);
  ScriptAtom::assign(call->result, held.atom);
}

void constructBitmapData(ClassicNativeCall* call, ScriptObject* self) {
  // A plain call without new does nothing and leaves the receiver as it is.
  if (!call->isConstructing) return;
  if (call->argc < 2) {
    // Replaces the object under construction with undefined, as the failure path below also does
    // for a refused size or a core without content.
    ScriptAtom::setUndefined(call->thisValue);
    return;
  }
  ClassicCalls& calls = call->player->calls();
  const int32_t width = nativeInteger(calls, call->argv[0]);
  const int32_t height = nativeInteger(calls, call->argv[1]);
  // Left-out arguments give a transparent bitmap filled with 0xFFFFFFFF, opaque white.
  const bool transparent = call->argc < 3 || calls.atomToBoolean(call->argv[2]);
  const uint32_t fill = call->argc < 4 ? 0xFFFFFFFFu : uint32_t(nativeInteger(calls, call->argv[3]));
  // The size rule of the running code's version, checked before any size
  // is multiplied.
  render::RasterPlayer* raster = call->player->host().rasterPlayer();
  const bool allowed = player::isBitmapSizeAllowed(runningMovieVersion(*call->player, raster), width, height);
  render::BitmapDataCore* core =
      allowed ? render::BitmapDataCore::createForBitmapData(raster, width, height, transparent, fill)
              : nullptr;
  if (!core || !core->hasContent()) {
    releaseBitmapCore(nullptr, core);
    ScriptAtom::setUndefined(call->thisValue);
    return;
  }
  // Attached only once the core is known to be good, so a failed construction leaves the object's
  // native data alone.
  self->replaceNativeData(kBitmapDataObjectKind, core, releaseBitmapCore);
}

}  // namespace

// Null when there is no display or it has no display list, so callers have to allow for a missing
// raster player.
render::RasterPlayer* ClassicNativeHost::rasterPlayer() {
  const ClassicDisplay* display = this->display();
  player::DisplayList* list = display ? display->displayList() : nullptr;
  return list ? list->m_raster.player() : nullptr;
}

void bitmapDataNatives(ClassicNativeCall* call) {
  if (call->thisValue.kind() != kAtomObject) return;
  ScriptObject* self = call->player->calls().toObject(call->thisValue);
  if (!self) return;
  // Argument conversions may run script that drops the last other reference to the receiver, so it
  // is held until the method returns.
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, call->player->services());
  // The constructor and the library call come before the lookup, because they need no existing
  // bitmap in the receiver and must not get the default -1.
  if (call->methodIndex == 0) return constructBitmapData(call, self);
  if (call->methodIndex == kCreateFromLibrary) return createFromLibrary(call, self);
  // The default for every path below: an unknown index, too few arguments, a receiver without
  // content, or a method that stores nothing itself.
  ScriptAtom::setInt(call->result, -1, call->player->services());
  const BitmapMethod* method = nullptr;
  for (const BitmapMethod& m : kBitmapMethods)
    if (m.index == call->methodIndex) method = &m;
  if (!method || call->argc < method->fewest) return;
  // Arguments are counted before this, so a call that will be turned away does not cause a reload
  // of library pixels.
  render::BitmapDataCore* core = bitmapSourceOfValue(call, call->thisValue, method->reload);
  if (!core || !core->hasContent()) return;
  // Methods that touch pixels need the core's own canvas.
  if (method->reload && !core->canvas) return;
  method->run(BitmapCall{call, self, core});
}

}  // namespace classic
