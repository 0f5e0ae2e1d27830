// The classic convolution filter (id 1109): index 0 constructs, 1 to 18
// get and set matrixX, matrixY, matrix, divisor, bias, preserveAlpha,
// clamp, color and alpha of the render::ConvolutionFilter the object owns.
#include <cmath>
#include <memory>
#include <algorithm>
#include <span>

#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "render/filters/Filters.h"

namespace classic {

namespace {

constexpr int32_t kMaxMatrixSide = 15;
// The most entries a script's array gives the matrix: a longer "length"
// would allocate and walk without bound.
constexpr int32_t kMaxMatrixEntries = 1 << 16;

// Stores the dimensions; grows the entries (zeros after the old ones) when
// their product exceeds them. The matrix never shrinks.
void setMatrixSize(render::ConvolutionFilter& f, int32_t columns, int32_t rows) {
  f.matrixX = columns;
  f.matrixY = rows;
  const int32_t needed = columns * rows;
  if (needed <= f.matrixSize) return;
  auto grown = std::make_unique<float[]>(size_t(needed));
  for (int32_t i = 0; i < f.matrixSize; ++i) grown[i] = f.matrix[i];
  f.matrix = std::move(grown);
  f.matrixSize = needed;
}

// A matrix read from a script value: the entries of a classic object read
// as an array (its length, at most kMaxMatrixEntries; 0.0 past its current
// length); none for any other value. Reading runs script, so it is done
// before the filter is touched.
struct ReadMatrix {
  std::unique_ptr<float[]> entries;
  int32_t count = 0;
};

ReadMatrix readMatrix(ClassicCalls& calls, const ScriptAtom& value) {
  ReadMatrix out;
  ScriptObject* array = value.kind() == kAtomObject ? objectOfAtom(value) : nullptr;
  if (!array) return out;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, array, calls.services());
  out.count = std::min(array->getLength(), kMaxMatrixEntries);
  if (out.count < 1) {
    out.count = 0;
    return out;
  }
  out.entries = std::make_unique<float[]>(size_t(out.count));
  for (int32_t i = 0; i < out.count; ++i) {
    if (i >= array->getLength()) break;  // the rest stay 0.0
    HeldAtom element;
    array->getElement(i, element.atom);
    out.entries[i] = float(nativeNumber(calls, element.atom));
  }
  return out;
}

// The matrix becomes the read entries, then the dimensions' size update.
void setMatrix(render::ConvolutionFilter& f, ReadMatrix read) {
  f.matrix = std::move(read.entries);
  f.matrixSize = read.count;
  setMatrixSize(f, f.matrixX, f.matrixY);
}

// v clamped to 0..1 (NaN passes) times 255, truncated; NaN gives 0.
uint32_t alphaByte(double v) {
  if (v < 0) v = 0;
  if (v > 1) v = 1;
  return std::isnan(v) ? 0 : uint32_t(v * 255.0);
}

void setAlpha(render::ConvolutionFilter& f, double v) {
  f.color = (f.color & 0xFFFFFFu) | alphaByte(v) << 24;
}

// The constructor's arguments in order: matrixX, matrixY, matrix, divisor,
// bias, preserveAlpha, clamp, color, alpha; a missing one keeps its default.
void construct(ClassicNativeCall* call, ScriptObject* self) {
  ClassicCalls& calls = call->player->calls();
  auto* f = new render::ConvolutionFilter();
  f->divisor = 1.0f;
  f->preserveAlpha = 1;
  f->clamp = 1;
  const int32_t argc = call->argc;
  const auto arg = [call](int32_t i) -> const ScriptAtom& { return call->arg(i); };
  const int32_t columns = argc > 0 ? clampInteger(nativeInteger(calls, arg(0)), 0, kMaxMatrixSide) : 0;
  const int32_t rows = argc > 1 ? clampInteger(nativeInteger(calls, arg(1)), 0, kMaxMatrixSide) : 0;
  f->matrixX = columns;
  f->matrixY = rows;
  if (argc > 2) setMatrix(*f, readMatrix(calls, arg(2)));
  else setMatrixSize(*f, columns, rows);
  if (argc > 3) f->divisor = float(nativeNumber(calls, arg(3)));
  if (argc > 4) f->bias = float(nativeNumber(calls, arg(4)));
  if (argc > 5) f->preserveAlpha = calls.atomToBoolean(arg(5)) ? 1 : 0;
  if (argc > 6) f->clamp = calls.atomToBoolean(arg(6)) ? 1 : 0;
  if (argc > 7) f->color = uint32_t(nativeInteger(calls, arg(7))) & 0xFFFFFFu;
  if (argc > 8) setAlpha(*f, nativeNumber(calls, arg(8)));
  // A second construction of the same object lets its first filter go.
  self->replaceNativeData(kConvolutionFilterObjectKind, f, deleteNativeObject);
}

}  // namespace

void convolutionFilterNatives(ClassicNativeCall* call) {
  ScriptObject* self = nativeReceiver(call, kConvolutionFilterObjectKind);
  if (!self) return;
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  ClassicPlayerServices& services = calls.services();
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, services);
  if (call->methodIndex == 0) {
    if (call->isConstructing) construct(call, self);
    return;
  }
  // The setter's argument is converted first: conversions run script, which
  // may replace the object's filter.
  const ScriptAtom& value = call->arg(0);
  const int32_t index = call->methodIndex;
  int32_t integer = 0;
  double number = 0;
  bool boolean = false;
  ReadMatrix read;
  if (index == 2 || index == 4 || index == 16) integer = nativeInteger(calls, value);
  else if (index == 8 || index == 10 || index == 18) number = nativeNumber(calls, value);
  else if (index == 12 || index == 14) boolean = calls.atomToBoolean(value);
  else if (index == 6) read = readMatrix(calls, value);
  if (self->kind() != kConvolutionFilterObjectKind) return;
  auto* f = static_cast<render::ConvolutionFilter*>(self->nativeData());
  if (!f) return;
  ScriptAtom& result = call->result;
  switch (index) {
    case 1:
      ScriptAtom::setInt(result, f->matrixX, services);
      break;
    case 2:
      setMatrixSize(*f, clampInteger(integer, 0, kMaxMatrixSide), f->matrixY);
      break;
    case 3:
      ScriptAtom::setInt(result, f->matrixY, services);
      break;
    case 4:
      setMatrixSize(*f, f->matrixX, clampInteger(integer, 0, kMaxMatrixSide));
      break;
    case 5:
      makeNumberArray(result, natives, f->matrix.get(), f->matrixSize);
      break;
    case 6:
      setMatrix(*f, std::move(read));
      break;
    case 7:
      ScriptAtom::setNumber(result, double(f->divisor), services);
      break;
    case 8:
      f->divisor = float(number);
      break;
    case 9:
      ScriptAtom::setNumber(result, double(f->bias), services);
      break;
    case 10:
      f->bias = float(number);
      break;
    case 11:
      ScriptAtom::setBoolean(result, f->preserveAlpha);
      break;
    case 12:
      f->preserveAlpha = boolean ? 1 : 0;
      break;
    case 13:
      ScriptAtom::setBoolean(result, f->clamp);
      break;
    case 14:
      f->clamp = boolean ? 1 : 0;
      break;
    case 15:
      ScriptAtom::setNumber(result, double(f->color & 0xFFFFFFu), services);
      break;
    case 16:
      f->color = (f->color & 0xFF000000u) | (uint32_t(integer) & 0xFFFFFFu);
      break;
    case 17:
      ScriptAtom::setNumber(result, double(f->color >> 24) / 255.0, services);
      break;
    case 18:
      setAlpha(*f, number);
      break;
    default:
      break;
  }
}

}  // namespace classic
