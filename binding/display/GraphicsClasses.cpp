// The drawing API natives over the node's command list (see
// GraphicsClasses.h): the conversions into the list's units, the argument
// checks, the two rounded-rectangle outlines and the shader fill set-up.
#include "binding/display/GraphicsClasses.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/display/Graphics.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/display/ShaderClasses.h"
#include "player/core/PlayerParts.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

namespace p = abc::player;

// ---- the rounding rules ----

// A double to the nearest integer, ties to even, through ToInt32 (twips
// already scaled, whole-pixel line widths, focal ratios).
int32_t nearestInteger(double value) { return doubleToInt32(std::nearbyint(value)); }

// Script pixels to twips, ties to even; NaN is 0.
int32_t pixelsToTwips(double pixels) { return std::isnan(pixels) ? 0 : nearestInteger(pixels * 20.0); }

// Script pixels to twips truncated toward zero (matrix translations); NaN is 0.
int32_t truncatedTwips(double pixels) { return std::isnan(pixels) ? 0 : doubleToInt32(pixels * 20.0); }

// A fraction to the list's percent through single precision; NaN is 0.
float alphaPercent(double alpha) { return std::isnan(alpha) ? 0.0f : float(alpha) * 100.0f; }

// The miter limit in 8.8, truncated toward zero.
int32_t miterLimit88(double limit) { return doubleToInt32(limit * 256.0); }

// Pixels to twips as doubles, NaN positions 0 (sizes are checked first).
double positionTwips(double pixels) { return std::isnan(pixels) ? 0.0 : pixels * 20.0; }

// A null text matches no name, so callers must handle null themselves wherever it means something
// other than "no match".
bool textIs(String* text, const char* name) { return text && text->equalsLatin1(name); }

// The bits of the first word of the table that the text is.
uint32_t wordBits(std::span<const player::GraphicsStyleWord> words, String* text) {
  // The lookup hands each word on through data() as a C string, so the table's words must be
  // null-terminated. With a null text the test fails for every word.
  return player::styleWordBits(words, [text](std::string_view word) { return textIs(text, word.data()); });
}

// Packs the hinting bit and the three word groups into one flag word. A null or unknown name
// throws nothing here, unlike the type of a gradient or the winding of a path, which raise an
// error for an unknown name.
uint16_t lineFlags(AotBool pixelHinting, String* scaleMode, String* caps, String* joints) {
  const uint32_t flags = (pixelHinting ? player::kLinePixelHinting : 0) |
                         wordBits(player::kScaleModeWords, scaleMode) |
                         wordBits(player::kCapsStyleWords, caps) | wordBits(player::kJointStyleWords, joints);
  // The list takes 16-bit flags, so a style bit added above bit 15 would be lost here without a
  // warning.
  return uint16_t(flags);
}

// The Matrix's Number property.
double matrixField(PlayerToplevel* top, ScriptObject* matrix, const char* name) {
  // The value is read by property name and converted to a Number, so the matrix needs no native
  // type of its own.
  return atomToNumber(top->getPublicProperty(matrix->asAtom(), name));
}

// a, b, c, d times scale, tx and ty as truncated twips, into form.
void setFromScriptMatrix(PlayerToplevel* top, ScriptObject* matrix, double scale, player::MATRIX* form) {
  // The scale touches only a to d; the translation is turned into twips whatever the scale. With
  // scale 20 an a of 2 becomes 40, while a tx of 1.99 becomes 39.8 twips and is cut to 39.
  player::matrixSetFromDoubles(
      form, matrixField(top, matrix, "a") * scale, matrixField(top, matrix, "b") * scale,
      matrixField(top, matrix, "c") * scale, matrixField(top, matrix, "d") * scale,
      truncatedTwips(matrixField(top, matrix, "tx")), truncatedTwips(matrixField(top, matrix, "ty")));
}

// A typed vector's elements, none for null.
template <class Vector, class T>
std::vector<T> elementsOf(ScriptObject* vector) {
  // The elements are copied out so that the list gets contiguous storage. The cast fails for null
  // and for a vector of another element type alike, and both give an empty result.
  std::vector<T> out;
  auto* typed = dynamic_cast<Vector*>(vector);
  if (!typed) return out;
  out.reserve(typed->getLength());
  for (uint32_t i = 0; i < typed->getLength(); ++i) out.push_back(typed->elementAt(i));
  return out;
}

// Goes through the common vector base, so the length can be checked before the element type
// matters. Null and objects that are no vector count as 0.
uint32_t lengthOf(ScriptObject* vector) {
  auto* base = dynamic_cast<VectorBaseObject*>(vector);
  return base ? base->getLength() : 0;
}

}  // namespace

// ---- the object ----

GraphicsObject::GraphicsObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  // Runs for every construction, including one begun by script; createGraphicsFor goes through
  // constructNative to pass this check.
  PlayerAvmCore::of(core())->checkNativeConstruction(toplevel(), traits());
}

// Only the link is dropped. The drawing hangs off the node and stays there for other Graphics
// objects bound to it.
GraphicsObject::~GraphicsObject() { m_displayObject = nullptr; }

// The node pointer is stored through the collector's write barrier; a plain assignment would hide
// the new reference from the collector.
void GraphicsObject::setDisplayObject(player::SObject* node) { gc::writeBarrier(&m_displayObject, node); }

// Asking for the list has a side effect: the first call on a node allocates one. The pointer is
// read back from the node after setGraphics, so the node's record stays the one source of the
// answer. Code that must not create a list reads props().graphics instead, as copyFrom does.
player::GraphicsCommandList* GraphicsObject::commandList() {
  if (!m_displayObject) return nullptr;
  if (player::GraphicsCommandList* list = m_displayObject->props().graphics) return list;
  m_displayObject->setGraphics(new player::GraphicsCommandList(m_displayObject));
  return m_displayObject->props().graphics;
}

// Callers go straight on after this call without a return, so it must never come back to them.
void GraphicsObject::throwInvalidParameters() const {
  toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
}

void GraphicsObject::identityMatrix(player::MATRIX* out) const {
  // The node is tested here because the style natives build their matrix before they look at the
  // list, so this also runs for a Graphics without a node.
  const bool onList = m_displayObject && m_displayObject->getDisplayList();
  player::matrixSetIdentity(out, onList ? &PlayerAvmCore::of(core())->parts().version : nullptr);
}

// ---- natives ----

void GraphicsObject::clear() {
  if (player::GraphicsCommandList* list = commandList()) list->clear(true);
}

void GraphicsObject::beginFill(uint32_t color, double alpha) {
  player::GraphicsCommandList* list = commandList();
  if (!list) return;
  // A colour with all 32 bits set, which is what -1 becomes as an unsigned value, goes out as
  // 0xFFFFFF with the last argument 1. Every other colour, plain 0xFFFFFF included, is passed
  // unchanged with 0.
  const bool white = color == 0xFFFFFFFFu;
  list->beginFill(white ? 0xFFFFFFu : color, alphaPercent(alpha), white ? 1 : 0);
}

void GraphicsObject::lineStyle(double thickness, uint32_t color, double alpha, AotBool pixelHinting,
                               String* scaleMode, String* caps, String* joints, double miterLimit) {
  player::GraphicsCommandList* list = commandList();
  if (!list) return;
  // NaN is tested before rounding because the conversion would turn it into 0, which is a valid
  // thickness. The separate argument keeps "no line" and "thickness 0" apart.
  const bool noLine = std::isnan(thickness);
  const uint16_t flags = lineFlags(pixelHinting, scaleMode, caps, joints);
  // The script's miter limit counts only for miter joints; the others get 0x300, which is 3.0 in
  // 8.8. A limit of 1.999 becomes 511.7 and is cut to 511.
  const int32_t limit = (flags & player::kLineJoinMiter) ? miterLimit88(miterLimit) : 0x300;
  // The thickness stays in whole pixels and is not scaled to twips. Ties go to the even number, so
  // 2.5 gives 2 and 3.5 gives 4.
  list->lineStyle(noLine ? 0 : nearestInteger(thickness), color, alphaPercent(alpha), noLine ? 1 : 0, flags,
                  limit);
}

void GraphicsObject::beginGradientFill(String* type, ArrayObject* colors, ArrayObject* alphas,
                                       ArrayObject* ratios, ScriptObject* matrix, String* spreadMethod,
                                       String* interpolationMethod, double focalPointRatio) {
  gradientStyle(false, type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod,
                focalPointRatio);
}

void GraphicsObject::lineGradientStyle(String* type, ArrayObject* colors, ArrayObject* alphas,
                                       ArrayObject* ratios, ScriptObject* matrix, String* spreadMethod,
                                       String* interpolationMethod, double focalPointRatio) {
  gradientStyle(true, type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod,
                focalPointRatio);
}

// Shared by the fill and the line form, which differ only in the last argument of the list call.
// Arguments are checked and converted first and the list is fetched last, so an error or an early
// return adds no command and makes no list.
void GraphicsObject::gradientStyle(bool isLine, String* type, ArrayObject* colors, ArrayObject* alphas,
                                   ArrayObject* ratios, ScriptObject* matrix, String* spreadMethod,
                                   String* interpolationMethod, double focalPointRatio) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!type) top->checkNullArgument(kNullStringAtom, "type");
  // The colours are dereferenced below, so this check has to throw for null. Alphas and ratios may
  // be null and get defaults in the loop.
  if (!colors) top->checkNullArgument(kNullObjectAtom, "colors");
  uint32_t flags = wordBits(player::kSpreadMethodWords, spreadMethod) |
                   wordBits(player::kInterpolationWords, interpolationMethod);
  uint8_t gradientType = 1;
  if (textIs(type, "radial")) {
    gradientType = 0;
    // The focal ratio becomes a signed number from -255 to 255: 0.5 gives 127.5, which rounds to
    // 128, and 2.0 is held at 255. Linear gradients ignore it.
    const int32_t focal = std::clamp(nearestInteger(focalPointRatio * 255.0), -255, 255);
    // A negative focal value has its high bits set as an unsigned number; the mask keeps them from
    // overwriting the spread and interpolation flags.
    flags |= uint32_t(focal) & player::kGradientFocalMask;
  } else if (!textIs(type, "linear")) {
    top->throwArgumentErrorString(kInvalidEnumError, core()->internLatin1("type"));
  }
  const uint32_t n = colors->getLength();
  // Arrays of different lengths drop the call silently instead of throwing. The full lengths are
  // compared before the cut to 16, so 20 colours with 16 alphas are refused.
  if ((alphas && alphas->getLength() != n) || (ratios && ratios->getLength() != n)) return;
  const uint32_t count = std::min<uint32_t>(n, 16);

  player::MATRIX form;
  identityMatrix(&form);
  // The script's scale factors go in unchanged here (scale 1.0), whereas the bitmap and shader
  // styles multiply them by 20.
  if (matrix) setFromScriptMatrix(top, matrix, 1.0, &form);
  else player::matrixSetFromDoubles(&form, 0.1220703125, 0, 0, 0.1220703125, 0, 0);

  std::array<uint32_t, 16> colours{};
  std::array<double, 16> percents{};
  std::array<int32_t, 16> stops{};
  // Keeps the divisor at 1 or more when there is one colour or none.
  const uint32_t spacing = count > 1 ? count - 1 : 1;
  for (uint32_t i = 0; i < count; ++i) {
    colours[i] = uint32_t(atomToInt32(colors->getUintProperty(i)));
    percents[i] = alphas ? double(float(atomToNumber(alphas->getUintProperty(i))) * 100.0f) : 100.0;
    // Without ratios the stops are spread evenly over 0 to 255 by integer division: four colours
    // give 0, 85, 170 and 255, three give 0, 127 and 255.
    stops[i] = ratios ? atomToInt32(ratios->getUintProperty(i)) : int32_t(i * 255 / spacing);
  }
  player::GraphicsCommandList* list = commandList();
  if (!list) return;
  // The spans point into arrays on this stack frame, so the list has to copy whatever it keeps
  // beyond the call.
  list->beginGradientFill(gradientType, {colours.data(), count}, {percents.data(), count},
                          {stops.data(), count}, form, 0, flags, isLine ? 1 : 0);
}

void GraphicsObject::beginBitmapFill(ScriptObject* bitmap, ScriptObject* matrix, AotBool repeat,
                                     AotBool smooth) {
  bitmapStyle(false, bitmap, matrix, repeat, smooth);
}

void GraphicsObject::lineBitmapStyle(ScriptObject* bitmap, ScriptObject* matrix, AotBool repeat,
                                     AotBool smooth) {
  bitmapStyle(true, bitmap, matrix, repeat, smooth);
}

void GraphicsObject::bitmapStyle(bool isLine, ScriptObject* bitmap, ScriptObject* matrix, AotBool repeat,
                                 AotBool smooth) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!bitmap) top->checkNullArgument(kNullObjectAtom, "bitmap");
  player::MATRIX form;
  identityMatrix(&form);
  // Factor 20 maps one bitmap pixel to 20 twips, so with no matrix the bitmap shows at its natural
  // size, and an a of 2 gives 40 twips per pixel.
  if (matrix) setFromScriptMatrix(top, matrix, 20.0, &form);
  else player::matrixSetFromDoubles(&form, 20.0, 0, 0, 20.0, 0, 0);
  player::GraphicsCommandList* list = commandList();
  if (!list) return;
  auto* data = dynamic_cast<BitmapDataObject*>(bitmap);
  // An object that is no BitmapData is not refused: the command is still sent, with a null bitmap.
  list->beginBitmapFill(data ? data->bitmapCore() : nullptr, form, repeat ? 1 : 0, smooth ? 1 : 0,
                        isLine ? 1 : 0);
}

void GraphicsObject::beginShaderFill(ScriptObject* shader, ScriptObject* matrix) {
  setShaderStyle(false, shader, matrix);
}

void GraphicsObject::lineShaderStyle(ScriptObject* shader, ScriptObject* matrix) {
  setShaderStyle(true, shader, matrix);
}

void GraphicsObject::setShaderStyle(bool, ScriptObject* shader, ScriptObject* matrix) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!shader) top->checkNullArgument(kNullObjectAtom, "shader");
  auto* object = dynamic_cast<ShaderObject*>(shader);
  // Null data covers both an object of another class and a shader that holds none. Past the next
  // check data is set, which also proves that object is not null for its use at the end.
  ShaderDataObject* data = object ? object->data() : nullptr;
  if (!data) top->throwErrorOfClass(ErrorClass::kArgumentError, kShaderObjectContainsNoError);
  data->prepareForFill();
  player::MATRIX form;
  identityMatrix(&form);
  if (matrix) setFromScriptMatrix(top, matrix, 20.0, &form);
  else player::matrixSetFromDoubles(&form, 20.0, 0, 0, 20.0, 0, 0);
  // Called only for its side effect: the node has its list even though the call goes on to fail.
  commandList();
  // With a compiler, the compiled shader's instance would be appended here
  // with the matrix and the line flag; without one there is none to fill with.
  if (!data->compiledShader(ShaderDataObject::kBlendOrFillUse, object->precision())) throwInvalidParameters();
}

void GraphicsObject::moveTo(double x, double y) {
  // Both coordinates are rounded to twips with ties to even: 0.125 pixels are 2.5 twips and become
  // 2, while 0.375 are 7.5 and become 8.
  if (player::GraphicsCommandList* list = commandList()) list->moveTo(pixelsToTwips(x), pixelsToTwips(y), 0);
}

void GraphicsObject::lineTo(double x, double y) {
  if (player::GraphicsCommandList* list = commandList()) list->lineTo(pixelsToTwips(x), pixelsToTwips(y), 1);
}

void GraphicsObject::curveTo(double controlX, double controlY, double anchorX, double anchorY) {
  if (player::GraphicsCommandList* list = commandList())
    list->curveTo(pixelsToTwips(controlX), pixelsToTwips(controlY), pixelsToTwips(anchorX),
                  pixelsToTwips(anchorY));
}

void GraphicsObject::drawRect(double x, double y, double width, double height) {
  if (std::isnan(width) || std::isnan(height)) throwInvalidParameters();
  player::GraphicsCommandList* list = commandList();
  if (!list) return;
  const double left = positionTwips(x), top = positionTwips(y);
  // The far edges are worked out from the unrounded near ones, and rounding comes last. An x and a
  // width of 0.125 give edges 2.5 and 5, sent as 2 and 5, so a neighbour starting at 0.25 meets it
  // exactly. Rounding the width by itself would end at 4.
  const double right = left + width * 20.0, bottom = top + height * 20.0;
  list->moveTo(nearestInteger(left), nearestInteger(top), 0);
  list->lineTo(nearestInteger(right), nearestInteger(top), 1);
  list->lineTo(nearestInteger(right), nearestInteger(bottom), 1);
  list->lineTo(nearestInteger(left), nearestInteger(bottom), 1);
  // The outline is closed explicitly by returning to the rounded start point.
  list->lineTo(nearestInteger(left), nearestInteger(top), 1);
}

void GraphicsObject::drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                                   double ellipseHeight) {
  // A NaN height means "same as the width". This must come before the NaN check, or leaving the
  // height out would count as an error.
  if (std::isnan(ellipseHeight)) ellipseHeight = ellipseWidth;
  if (std::isnan(width) || std::isnan(height) || std::isnan(ellipseWidth) || std::isnan(ellipseHeight))
    throwInvalidParameters();
  if (!commandList()) return;
  appendRoundRect(positionTwips(x), positionTwips(y), width * 20.0, height * 20.0, ellipseWidth * 20.0,
                  ellipseHeight * 20.0);
}

void GraphicsObject::drawRoundRectComplex(double x, double y, double width, double height,
                                          double topLeftRadius, double topRightRadius,
                                          double bottomLeftRadius, double bottomRightRadius) {
  for (double value : {width, height, topLeftRadius, topRightRadius, bottomLeftRadius, bottomRightRadius})
    if (std::isnan(value)) throwInvalidParameters();
  if (!commandList()) return;
  appendRoundRectComplex(positionTwips(x), positionTwips(y), width * 20.0, height * 20.0,
                         topLeftRadius * 20.0, topRightRadius * 20.0, bottomLeftRadius * 20.0,
                         bottomRightRadius * 20.0);
}

void GraphicsObject::drawPath(ScriptObject* commands, ScriptObject* data, String* winding) {
  // The list is fetched first, but its absence is acted on only after the checks, so bad arguments
  // throw even without a node. A call that then draws nothing can still leave a new list on the
  // node.
  player::GraphicsCommandList* list = commandList();
  // Empty input returns before the winding is looked at, so an unknown winding name raises no
  // error in that case.
  if (lengthOf(commands) == 0 || lengthOf(data) == 0) return;
  // The data holds x and y pairs, so an odd count is an error.
  if (lengthOf(data) % 2 != 0) throwInvalidParameters();
  // Even-odd is rule 1 and also applies to a null winding; non-zero is 2.
  int32_t rule = 1;
  if (textIs(winding, "nonZero")) rule = 2;
  else if (winding && !textIs(winding, "evenOdd"))
    toplevel()->throwArgumentErrorString(kInvalidEnumError, core()->internLatin1("winding"));
  if (!list) return;
  const std::vector<int32_t> codes = elementsOf<IntVectorObject, int32_t>(commands);
  const std::vector<double> coordinates = elementsOf<DoubleVectorObject, double>(data);
  list->drawPath(codes, coordinates, rule);
}

void GraphicsObject::drawTriangles(ScriptObject* vertices, ScriptObject* indices, ScriptObject* uvtData,
                                   String* culling) {
  player::GraphicsCommandList* list = commandList();
  const uint32_t numbers = lengthOf(vertices);
  if (numbers == 0) return;
  // With indices, three of them make a triangle. Without, three consecutive points do, which is
  // six numbers: 12 numbers are two triangles, 8 are an error.
  if (indices ? lengthOf(indices) % 3 != 0 : numbers % 6 != 0) throwInvalidParameters();
  const uint32_t points = numbers / 2;
  // Each point takes either two or three texture values throughout: four points need 8 or 12.
  if (uvtData && lengthOf(uvtData) != points * 2 && lengthOf(uvtData) != points * 3) throwInvalidParameters();
  int32_t rule = 0;
  if (textIs(culling, "positive")) rule = 1;
  else if (textIs(culling, "negative")) rule = -1;
  else if (culling && !textIs(culling, "none"))
    toplevel()->throwArgumentErrorString(kInvalidEnumError, core()->internLatin1("culling"));
  if (!list) return;
  // Null indices or texture data become empty vectors, so from here on the list cannot tell null
  // from an empty vector.
  const std::vector<double> v = elementsOf<DoubleVectorObject, double>(vertices);
  const std::vector<int32_t> i = elementsOf<IntVectorObject, int32_t>(indices);
  const std::vector<double> uvt = elementsOf<DoubleVectorObject, double>(uvtData);
  list->drawTriangles(v, i, uvt, rule);
}

void GraphicsObject::endFill() {
  if (player::GraphicsCommandList* list = commandList()) list->endFill();
}

void GraphicsObject::copyFrom(ScriptObject* sourceGraphics) {
  if (!m_displayObject) return;
  auto* source = dynamic_cast<GraphicsObject*>(sourceGraphics);
  player::SObject* sourceNode = source ? source->m_displayObject : nullptr;
  // Copying a node's drawing onto itself would destroy it before it is read.
  if (sourceNode == m_displayObject) return;
  // Read from the node's record and not through commandList(), so a source that never drew is not
  // given a list by being copied.
  player::GraphicsCommandList* from = sourceNode ? sourceNode->props().graphics : nullptr;
  // The clone is made for the receiving node, and release() hands its ownership to that node.
  m_displayObject->setGraphics(from ? from->cloneFor(m_displayObject).release() : nullptr);
  m_displayObject->invalidate(1);
}

// ---- the outlines (twips) ----

void GraphicsObject::appendRoundRect(double x, double y, double w, double h, double ew, double eh) {
  player::GraphicsCommandList* list = commandList();
  if (!list) return;
  // Cosine and sine of 22.5 degrees, and the cosine of 45. Each corner is two quadratic curves of
  // 45 degrees that meet at k times the radii.
  constexpr double c = 0.923879532511, s = 0.382683432365, k = 0.707106781187;
  // The ellipse sizes are full diameters, so limiting them to the box keeps opposite corners from
  // overlapping; at the limit they meet in the middle.
  if (ew > w) ew = w;
  if (eh > h) eh = h;
  const bool square = eh == 0 || ew == 0;
  const double rx = square ? 0 : ew * 0.5, ry = square ? 0 : eh * 0.5;
  // A curve's control point lies where the tangents at its ends cross, which is farther out than
  // the radius by 1/cos(22.5). So c * qx is rx again and s * qx is about 0.414 of it.
  const double qx = rx / c, qy = ry / c;
  // xl, xr, yt and yb run through the corner centres; R, B, L and T are the outer edges. With x 0,
  // w 2000 and ew 400, rx is 200, xl 200, xr 1800 and R 2000.
  const double xr = x + w - rx, yb = y + h - ry, xl = x + rx, yt = y + ry;
  const double R = xr + rx, B = yb + ry, L = xl - rx, T = yt - ry;
  auto move = [&](double px, double py) { list->moveTo(nearestInteger(px), nearestInteger(py), 0); };
  auto line = [&](double px, double py) { list->lineTo(nearestInteger(px), nearestInteger(py), 1); };
  auto curve = [&](double cx, double cy, double ax, double ay) {
    list->curveTo(nearestInteger(cx), nearestInteger(cy), nearestInteger(ax), nearestInteger(ay));
  };
  move(R, yb);
  // With both radii 0 the centre lines fall on the edges, so these four lines are the plain
  // rectangle. One zero ellipse size is enough to get here.
  if (square) {
    line(xl, B);
    line(L, yt);
    line(xr, T);
    line(R, yb);
    return;
  }
  // From the right edge the outline runs through the bottom right, bottom left, top left and top
  // right corners, and the last line returns to the start.
  curve(xr + c * qx, yb + s * qy, xr + k * rx, yb + k * ry);
  curve(xr + s * qx, yb + c * qy, xr, B);
  line(xl, B);
  curve(xl - s * qx, yb + c * qy, xl - k * rx, yb + k * ry);
  curve(xl - c * qx, yb + s * qy, L, yb);
  line(L, yt);
  curve(xl - c * qx, yt - s * qy, xl - k * rx, yt - k * ry);
  curve(xl - s * qx, yt - c * qy, xl, T);
  line(xr, T);
  curve(xr + s * qx, yt - c * qy, xr + k * rx, yt - k * ry);
  curve(xr + c * qx, yt - s * qy, R, yt);
  line(R, yb);
}

void GraphicsObject::appendRoundRectComplex(double x, double y, double w, double h, double tl, double tr,
                                            double bl, double br) {
  player::GraphicsCommandList* list = commandList();
  if (!list) return;
  // Radii too large for a side are both set to half of it, not scaled in proportion: 80 and 40 on
  // a width of 100 become 50 and 50. Each test sees the results of those before it, so the order
  // of the four affects the outcome.
  if (w < tl + tr) tl = tr = w * 0.5;
  if (w < bl + br) bl = br = w * 0.5;
  if (h < tl + bl) tl = bl = h * 0.5;
  if (h < tr + br) tr = br = h * 0.5;
  const double R = x + w, B = y + h;
  // Distances from the box corner as parts of the radius: 1 - cos(45) for the middle of the arc
  // and 1 - tan(22.5) for the control points. A radius of 100 puts them about 29.3 and 58.6 from
  // the edges.
  constexpr double k1 = 0.292893218813453, k2 = 0.585786437626905;
  auto line = [&](double px, double py) { list->lineTo(nearestInteger(px), nearestInteger(py), 1); };
  auto curve = [&](double cx, double cy, double ax, double ay) {
    list->curveTo(nearestInteger(cx), nearestInteger(cy), nearestInteger(ax), nearestInteger(ay));
  };
  // A straight edge is drawn only when the coordinate that changes along
  // it differs after rounding.
  auto differ = [](double a, double b) { return nearestInteger(a) != nearestInteger(b); };
  // The pen starts where the bottom right arc begins. With a radius of 0 that is the corner
  // itself, so a skipped arc leaves no gap.
  list->moveTo(nearestInteger(R), nearestInteger(B - br), 0);
  if (br != 0) {
    curve(R, B - k2 * br, R - k1 * br, B - k1 * br);
    curve(R - k2 * br, B, R - br, B);
  }
  // When two radii fill the side, as 100 and 100 on a width of 200, the arcs already meet and no
  // line is added.
  if (differ(R - br, x + bl)) line(x + bl, B);
  if (bl != 0) {
    curve(x + k2 * bl, B, x + k1 * bl, B - k1 * bl);
    curve(x, B - k2 * bl, x, B - bl);
  }
  if (differ(B - bl, y + tl)) line(x, y + tl);
  if (tl != 0) {
    curve(x, y + k2 * tl, x + k1 * tl, y + k1 * tl);
    curve(x + k2 * tl, y, x + tl, y);
  }
  if (differ(x + tl, R - tr)) line(R - tr, y);
  if (tr != 0) {
    curve(R - k2 * tr, y, R - k1 * tr, y + k1 * tr);
    curve(R, y + k2 * tr, R, y + tr);
  }
  // Closes the outline at the start point. If this line is skipped, the pen is already there after
  // rounding.
  if (differ(y + tr, B - br)) line(R, B - br);
}

// ---- the class and the owners' helper ----

ScriptObject* GraphicsClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<GraphicsObject>(ivtable, ivtable, prototype);
}

GraphicsObject* createGraphicsFor(DisplayObject* owner) {
  auto* top = static_cast<PlayerToplevel*>(owner->toplevel());
  ClassClosure* cls = top->getClassById(p::cls::Graphics);
  // The cast relies on GraphicsClass::createInstance making a GraphicsObject for this class.
  auto* made = static_cast<GraphicsObject*>(owner->playerCore()->constructNative(top, cls));
  // The node is linked only after construction, so the constructor cannot use it.
  if (made) made->setDisplayObject(owner->coreObject());
  return made;
}

}  // namespace velmora
