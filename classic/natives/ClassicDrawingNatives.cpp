// The drawing natives of a classic movie clip (id 901, see the header):
// the dispatch, the paths, solid and bitmap fills, line styles, gradient
// fills and the scale-9 grid. Versions: a movie of version 8 or later (by
// the running code's version) reads alphas as fractional numbers, takes the
// v8 line options and 16 gradient stops; older ones read whole numbers, no
// options and 8 stops.
#include "classic/natives/ClassicDrawingNatives.h"

#include "classic/natives/DisplayLookups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/DisplayArguments.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "player/core/DisplayProperties.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "render/bitmap/BitmapDataCore.h"

namespace classic {

namespace {

// Turns a script's drawing calls on a movie clip into commands on the GraphicsCommandList of the
// clip's display node. The entry point finds the node, serves child clip creation and the scale-9
// grid directly, and for other indexes makes sure the list exists before it picks a drawing
// function. Those functions share one order: check the argument count, convert the arguments, then
// fetch the list again through commandListOf and append a single command. The fetch comes last
// because a conversion can run script, so a list pointer taken earlier must not be kept across it.
// A call rejected on the way appends nothing.
enum DrawingMethod : int32_t {
  kCreateEmptyClip = 0,
  kBeginFill = 1,
  kBeginGradientFill = 2,
  kMoveTo = 3,
  kLineTo = 4,
  kCurveTo = 5,
  kLineStyle = 6,
  kEndFill = 7,
  kClear = 8,
  kLineGradientStyle = 9,
  kBeginBitmapFill = 11,
  kGetScale9Grid = 12,
  kSetScale9Grid = 13,
};

constexpr int32_t kStopsVersion8 = 16;
constexpr int32_t kStopsVersion7 = 8;
constexpr double kDrawingTwipsPerPixel = 20.0;

// What one call works on: the player's display parts and the receiver's node.
struct DrawingTarget {
  // Null when the receiver is no timeline or the host has no display. A non-null node implies a
  // non-null display, so one test of the node covers both.
  const ClassicDisplay* display = nullptr;
  player::SObject* node = nullptr;
};

DrawingTarget drawingTargetOf(ClassicNativeCall* call) {
  DrawingTarget t;
  player::ScriptThread* timeline = ScriptAtom::toScriptThread(call->thisValue);
  if (!timeline) return t;
  t.display = call->player->host().display();
  t.node = t.display ? t.display->movies.timelineObject(timeline) : nullptr;
  return t;
}

// The receiver's command list, made and bound to its node on first use;
// null when the receiver is no clip with a node. Looked up again after the
// conversions, which may have run script.
player::GraphicsCommandList* commandListOf(ClassicNativeCall* call) {
  player::SObject* node = drawingTargetOf(call).node;
  if (!node) return nullptr;
  if (!node->props().graphics) node->setGraphics(new player::GraphicsCommandList(node));
  return node->props().graphics;
}

// Dereferences the display without a test, so call it only once the target's node is known to be
// non-null.
bool version8(const DrawingTarget& t) { return t.display->properties.effectiveMovieVersion() > 7; }

double argNumber(ClassicNativeCall* call, int32_t i) {
  return nativeNumber(call->player->calls(), call->arg(i));
}
int32_t argInteger(ClassicNativeCall* call, int32_t i) {
  return nativeInteger(call->player->calls(), call->arg(i));
}
bool argBoolean(ClassicNativeCall* call, int32_t i) {
  return call->player->calls().atomToBoolean(call->arg(i));
}
// Returns a std::string of its own, so the result does not depend on the converted text held by
// the local. A conversion that yields no text gives the empty string.
std::string argText(ClassicNativeCall* call, int32_t i) {
  NativeText t(call->player->calls().atomToNewText(call->arg(i)));
  return t.text ? t.text : "";
}
int32_t argTwips(ClassicNativeCall* call, int32_t i) { return pixelsToTwips(argNumber(call, i)); }

// An alpha argument on the scale 0 to 100: whole numbers up to version 7.
float alphaPercent(ClassicNativeCall* call, int32_t i, bool v8) {
  // With 33.5 the version 8 path keeps the fraction, while the older path goes through the integer
  // conversion first.
  return v8 ? float(argNumber(call, i)) : float(argInteger(call, i));
}

// The comparison is exact and case-sensitive: "Round" does not match a table word "round".
uint32_t styleBitsOf(std::span<const player::GraphicsStyleWord> words, const std::string& value) {
  return player::styleWordBits(words, [&value](std::string_view word) { return word == value; });
}

// --- paths and fills ---

void drawPath(ClassicNativeCall* call, int32_t method) {
  const int32_t needed = method == kCurveTo ? 4 : 2;
  // A curve needs control point and end point, so curveTo with three arguments is dropped whole
  // instead of being drawn with a zero coordinate.
  if (call->argc < needed) return;
  int32_t c[4] = {};
  // All coordinates are converted before the list is fetched. At 20 twips a pixel, lineTo(10, 5)
  // becomes the point (200, 100).
  for (int32_t i = 0; i < needed; ++i) c[i] = argTwips(call, i);
  player::GraphicsCommandList* list = commandListOf(call);
  if (!list) return;
  if (method == kMoveTo) list->moveTo(c[0], c[1], 0);
  else if (method == kLineTo) list->lineTo(c[0], c[1], 1);
  else list->curveTo(c[0], c[1], c[2], c[3]);
}

void beginFill(ClassicNativeCall* call, bool v8) {
  uint32_t colour = 0xFFFFFF;
  float alpha = 100.0f;
  // Stays 1 when there is no first argument or it is undefined. The command is still appended
  // then, with this flag set, so the call is not a no-op.
  uint8_t noFill = 1;
  if (call->argc > 0) {
    if (!isUndefined(call->arg(0))) {
      colour = uint32_t(argInteger(call, 0));
      noFill = 0;
    }
    // Read even when the colour is undefined, so the conversion of the second argument, with its
    // side effects, takes place either way.
    if (call->argc > 1) alpha = alphaPercent(call, 1, v8);
  }
  if (player::GraphicsCommandList* list = commandListOf(call)) list->beginFill(colour, alpha, noFill);
}

void beginBitmapFill(ClassicNativeCall* call, const DrawingTarget& t) {
  // This early test only rejects calls without a bitmap before other arguments are converted. Its
  // result is not kept, as those conversions could leave it stale.
  if (call->argc < 1 || !bitmapSourceOfValue(call, call->arg(0), false)) return;
  player::MATRIX identity, matrix;
  player::matrixSetIdentity(&identity, &t.display->properties);
  matrix = identity;
  player::MATRIX read;
  if (call->argc > 1 && call->player->calls().readMatrix(call->arg(1), &read)) {
    // One bitmap pixel is 20 twips; the translations are twips already.
    player::matrixSetFromDoubles(&matrix, player::matrixGetA(read) * kDrawingTwipsPerPixel,
                                 player::matrixGetB(read) * kDrawingTwipsPerPixel,
                                 player::matrixGetC(read) * kDrawingTwipsPerPixel,
                                 player::matrixGetD(read) * kDrawingTwipsPerPixel, read.tx, read.ty);
  } else {
    // Without a readable matrix the fill is unrotated and unmoved, with the same scale of 20 that
    // an identity matrix from the script would give.
    player::matrixSetFromDoubles(&matrix, kDrawingTwipsPerPixel, 0, 0, kDrawingTwipsPerPixel, 0, 0);
  }
  const bool repeat = call->argc > 2 ? argBoolean(call, 2) : true;
  const bool smooth = call->argc > 3 ? argBoolean(call, 3) : false;
  // The conversions may have run script: the bitmap is read again.
  render::BitmapDataCore* bitmap = bitmapSourceOfValue(call, call->arg(0), false);
  player::GraphicsCommandList* list = commandListOf(call);
  if (bitmap && list) list->beginBitmapFill(bitmap, matrix, repeat ? 1 : 0, smooth ? 1 : 0, 0);
}

// --- line style ---

void lineStyle(ClassicNativeCall* call, bool v8) {
  const int32_t argc = call->argc;
  double thickness = 1;
  uint32_t colour = 0;
  float alpha = 100.0f;
  // Cleared only by a defined thickness. lineStyle() and lineStyle(undefined) both append a
  // command with this flag at 1 and the default thickness of 1.
  uint8_t noLine = 1;
  uint32_t options = 0;
  uint32_t miter = 0;
  if (argc > 0) {
    if (!isUndefined(call->arg(0))) {
      noLine = 0;
      thickness = argNumber(call, 0);
    }
    if (argc > 1) {
      colour = uint32_t(argInteger(call, 1));
      if (argc > 2) alpha = alphaPercent(call, 2, v8);
    }
  }
  // Before version 8 the arguments from the fourth on are not even converted, and both options and
  // miter stay 0.
  if (v8 && argc > 3) {
    options = argBoolean(call, 3) ? player::kLinePixelHinting : 0;
    if (argc > 4) options |= styleBitsOf(player::kScaleModeWords, argText(call, 4));
    if (argc > 5) options |= styleBitsOf(player::kCapsStyleWords, argText(call, 5));
    if (argc > 6) {
      // Kept apart from the options because the joint also decides the default miter limit.
      const uint32_t joint = styleBitsOf(player::kJointStyleWords, argText(call, 6));
      options |= joint;
      miter = joint == player::kLineJoinMiter ? 0x300 : 0;  // 3.0 in 8.8
    }
    // An explicit limit replaces the default whatever the joint is. It is stored in 8.8 fixed
    // point: 2.5 gives 640, which is 0x280.
    if (argc > 7) miter = truncateSaturatedUnsigned(argNumber(call, 7) * 256.0) & 0xFFFF;
  }
  if (player::GraphicsCommandList* list = commandListOf(call))
    list->lineStyle(truncateSaturated(thickness), colour, alpha, noLine, uint16_t(options), int32_t(miter));
}

// --- gradients ---

// The stops read from the three arrays, in fixed tables.
struct GradientStopTables {
  // At most kStopsVersion8, the size of the tables. Entries from count on stay zero and are not
  // passed on.
  int32_t count = 0;
  std::array<uint32_t, kStopsVersion8> colours{};
  std::array<double, kStopsVersion8> alphas{};
  std::array<int32_t, kStopsVersion8> ratios{};
};

// Up to version 7 a stop element counts only when it is a number: it is
// truncated (saturating); any other element gives 0.
int32_t version7Element(const ScriptAtom& value) {
  if (value.kind() == kAtomInteger) return value.integerValue();
  // A number 127.9 gives 127, whereas the string "127" falls through to 0 because nothing is
  // converted here.
  if (value.kind() == kAtomNumber) return truncateSaturated(value.numberValue());
  return 0;
}

// Requires count to be no more than 16, since the tables are written without a bounds check. The
// count is fixed by the caller, so it holds even if a conversion run here changes the arrays'
// lengths.
void readGradientStops(ClassicNativeCall* call, ScriptObject* colours, ScriptObject* alphas,
                       ScriptObject* ratios, int32_t count, bool v8, GradientStopTables* out) {
  ClassicCalls& calls = call->player->calls();
  out->count = count;
  for (int32_t i = 0; i < count; ++i) {
    HeldAtom c, a, r;
    colours->getElement(i, c.atom);
    alphas->getElement(i, a.atom);
    ratios->getElement(i, r.atom);
    const size_t k = size_t(i);
    if (v8) {
      out->colours[k] = uint32_t(nativeInteger(calls, c.atom));
      // Rounded to float precision before it is stored as a double, so 33.3 is kept as about
      // 33.2999992.
      out->alphas[k] = double(float(nativeNumber(calls, a.atom)));
      out->ratios[k] = nativeInteger(calls, r.atom);
    } else {
      out->colours[k] = uint32_t(version7Element(c.atom));
      out->alphas[k] = double(float(version7Element(a.atom)));
      out->ratios[k] = version7Element(r.atom);
    }
  }
}

ScriptObject* objectArgument(ClassicNativeCall* call, int32_t i) {
  const ScriptAtom& value = call->arg(i);
  // Tests the kind and converts nothing: a string or number in place of an array or matrix gives
  // null, which makes the caller give up.
  return value.kind() == kAtomObject ? objectOfAtom(value) : nullptr;
}

// The focal point ratio times 255 in the low 9 bits (two's complement).
uint32_t focalBits(double ratio) {
  // A ratio of 0.5 gives 127, or 0x7F; -0.5 gives -127, which is 0x181 in nine bits. A ratio of 2
  // is held at 255.
  const int32_t focal = clampInteger(truncateSaturated(ratio * 255.0), -255, 255);
  return uint32_t(focal) & player::kGradientFocalMask;
}

void gradientStyle(ClassicNativeCall* call, const DrawingTarget& t, uint8_t line) {
  const int32_t argc = call->argc;
  // A missing or undefined type is a request in its own right: it appends a gradient command with
  // no stops and the "none" flag set, unlike the rejected calls below, which append nothing.
  if (argc == 0 || isUndefined(call->arg(0))) {
    const player::MATRIX none{0, 0, 0, 0, 0, 0, 0};
    if (player::GraphicsCommandList* list = commandListOf(call))
      list->beginGradientFill(0, {}, {}, {}, none, 1, 0, line);
    return;
  }
  const bool v8 = version8(t);
  // Version 8 takes five to eight arguments, older movies exactly five. A version 7 call with a
  // sixth argument is therefore ignored, not trimmed.
  if (v8 ? argc < 5 || argc > 8 : argc != 5) return;
  const std::string type = argText(call, 0);
  uint32_t flags = 0;
  if (argc > 5) flags |= styleBitsOf(player::kSpreadMethodWords, argText(call, 5));
  if (argc > 6) flags |= styleBitsOf(player::kInterpolationWords, argText(call, 6));
  uint8_t kind = 0;
  // The focal ratio is read only for "radial" with all eight arguments. A radial call with fewer
  // passes through the whole chain with kind 0 and no focal bits; a linear call ignores its eighth
  // argument.
  if (type == "radial" && argc == 8) flags |= focalBits(argNumber(call, 7));
  else if (type == "linear") kind = 1;
  else if (type != "radial") return;
  ScriptObject* colours = objectArgument(call, 1);
  ScriptObject* alphas = objectArgument(call, 2);
  ScriptObject* ratios = objectArgument(call, 3);
  if (!colours || !alphas || !ratios) return;
  // The three arrays describe the same stops by index, so unequal lengths reject the whole call.
  if (colours->getLength() != alphas->getLength() || ratios->getLength() != colours->getLength()) return;
  ScriptObject* matrixObject = objectArgument(call, 4);
  if (!matrixObject) return;
  // Surplus stops are cut off: 20 of them become 16 in version 8 and 8 before it. This clamp is
  // what keeps readGradientStops inside its tables.
  const int32_t count = std::clamp(colours->getLength(), 0, v8 ? kStopsVersion8 : kStopsVersion7);
  GradientStopTables stops;
  readGradientStops(call, colours, alphas, ratios, count, v8, &stops);
  player::MATRIX identity, matrix;
  player::matrixSetIdentity(&identity, &t.display->properties);
  // A matrix object that cannot be turned into a matrix ends the call with no command appended.
  if (!gradientMatrixFromObject(*call->player, matrixObject, t.display->properties.isVersion8OrLater(),
                                identity, &matrix))
    return;
  // The spans built from this count point into the local tables, so they are valid only while
  // beginGradientFill runs.
  const size_t n = size_t(stops.count);
  if (player::GraphicsCommandList* list = commandListOf(call))
    list->beginGradientFill(kind, {stops.colours.data(), n}, {stops.alphas.data(), n},
                            {stops.ratios.data(), n}, matrix, 0, flags, line);
}

// --- the scale-9 grid ---

void getScale9Grid(ClassicNativeCall* call, player::SObject* node) {
  const player::SRECT& grid = node->props().scale9Grid;
  // An empty grid is marked by this value in xmin. The call's result is then left as it was.
  if (grid.xmin == player::kEmptyCoord) return;
  // Whole pixels, the division truncating toward zero.
  constexpr int64_t kTwips = int64_t(kDrawingTwipsPerPixel);
  // Sizes are divided from the 64-bit difference, not from rounded edges: xmin 30 and xmax 80 give
  // x 1 and width 2, though the edges alone truncate to 1 and 4.
  const auto pixels = [](int64_t v) { return int32_t(v / kTwips); };
  makeRectangleObject(call, pixels(grid.xmin), pixels(grid.ymin), pixels(int64_t(grid.xmax) - grid.xmin),
                      pixels(int64_t(grid.ymax) - grid.ymin));
}

}  // namespace

void classicDrawingNative(ClassicNativeCall* call) {
  const DrawingTarget target = drawingTargetOf(call);
  // From here on the display is non-null too, which version8 and the fill functions rely on.
  if (!target.node) return;
  const int32_t method = call->methodIndex;
  switch (method) {
    case kCreateEmptyClip:
      placeChildClip(call, kEmptyChildClip, ScriptAtom::toScriptThread(call->thisValue));
      return;
    case kSetScale9Grid:
      setScale9GridFromScript(target.node, call);
      return;
    case kGetScale9Grid:
      getScale9Grid(call, target.node);
      return;
    default:
      break;
  }
  // Every other index gives the node its command list, also when it then
  // draws nothing.
  if (!commandListOf(call)) return;
  // Decided once, before any argument is converted, and handed on; gradientStyle works it out
  // again from the same target.
  const bool v8 = version8(target);
  switch (method) {
    case kMoveTo:
    case kLineTo:
    case kCurveTo:
      return drawPath(call, method);
    case kBeginFill:
      return beginFill(call, v8);
    case kLineStyle:
      return lineStyle(call, v8);
    case kBeginGradientFill:
      return gradientStyle(call, target, 0);
    case kLineGradientStyle:
      return gradientStyle(call, target, 1);
    case kBeginBitmapFill:
      return beginBitmapFill(call, target);
    case kEndFill:
      // Used without a null test because the check above has just succeeded and no argument has
      // been converted since.
      commandListOf(call)->endFill();
      return;
    case kClear:
      commandListOf(call)->clear(true);
      return;
    // Index 10, which the enum leaves out, ends here: the node has its list by now, but no command
    // is added.
    default:
      return;
  }
}

}  // namespace classic
