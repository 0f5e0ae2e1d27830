// The colour-matrix filter (id 1110: constructor and matrix property), the
// displacement-map filter (id 1111: constructor and nine properties) and
// the clone that every classic filter class shares (id 1112), over the
// render::ColorMatrixFilter, render::DisplacementMapFilter and
// render::SurfaceFilter::clone.
#include <array>
#include <memory>
#include <string>

#include "classic/calls/FilterScriptArrays.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/natives/ClassicFilterNatives.h"
#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/filters/BitmapDataMap.h"
#include "render/filters/FilterFieldRules.h"
#include "render/filters/Filters.h"

namespace classic {

namespace {

namespace ff = render::filterfields;

// The object of a classic-object receiver (held by the caller's atom);
// null for any other value.
ScriptObject* mapFilterReceiver(ClassicNativeCall* call) {
  if (call->thisValue.kind() != kAtomObject) return nullptr;
  return call->player->calls().toObject(call->thisValue);
}

template <class Filter>
Filter* filterOfKind(ScriptObject* self, uint8_t kind) {
  return self->kind() == kind ? static_cast<Filter*>(self->nativeData()) : nullptr;
}

// --- colour matrix ---

// The 20 matrix entries of an Array argument (0 past its length); false,
// out untouched, for any other value.
bool readColorMatrix(ClassicCalls& calls, const ScriptAtom& value,
                     std::array<float, render::kColorMatrixSize>& out) {
  std::array<float, render::kColorMatrixSize> read{};
  if (!readScriptNumberArray(calls, value, read.data(), render::kColorMatrixSize)) return false;
  out = read;
  return true;
}

// --- displacement map ---

void setMapBitmap(render::DisplacementMapFilter& f, render::BitmapDataCore* core) {
  render::BitmapDataMap* map = render::BitmapDataMap::create(core);
  f.setMapBitmap(map);
  map->release();  // the filter holds its own user
  f.mapMeasured = 0;
}

// The constructor's arguments as the filter reads them, with the map
// bitmap and the point through the classic values; a map it makes is given
// back when the reading ends (the filter keeps its own user).
class MapFilterArguments final : public render::FilterArguments {
 public:
  MapFilterArguments(ClassicNativeCall* call, ClassicCalls& calls, std::span<const ScriptAtom> args)
      : m_call(call), m_calls(calls), m_args(args), m_plain(calls, args) {}
  ~MapFilterArguments() {
    if (m_map) m_map->release();
  }
  MapFilterArguments(const MapFilterArguments&) = delete;
  MapFilterArguments& operator=(const MapFilterArguments&) = delete;

  int32_t count() const override { return m_plain.count(); }
  double number(int32_t i) override { return m_plain.number(i); }
  int32_t integer(int32_t i) override { return m_plain.integer(i); }
  bool boolean(int32_t i) override { return m_plain.boolean(i); }
  double angleRadians(int32_t i) override { return m_plain.angleRadians(i); }
  std::string text(int32_t i) override { return m_plain.text(i); }
  int32_t arrayLength(int32_t i) override { return m_plain.arrayLength(i); }
  double arrayNumber(int32_t i, int32_t e) override { return m_plain.arrayNumber(i, e); }
  int32_t arrayInteger(int32_t i, int32_t e) override { return m_plain.arrayInteger(i, e); }
  render::FilterMapBitmap* mapBitmap(int32_t i) override {
    // A BitmapData object or a clip that shows a bitmap, brought up to date.
    render::BitmapDataCore* core = bitmapSourceOfValue(m_call, m_args[size_t(i)], true);
    if (!core || m_map) return m_map;
    m_map = render::BitmapDataMap::create(core);
    return m_map;
  }
  bool point(int32_t i, player::SPOINT* out) override {
    player::SPOINT p;
    if (!m_calls.readPoint(m_args[size_t(i)], &p)) return false;
    *out = p;
    return true;
  }

 private:
  ClassicNativeCall* m_call;
  ClassicCalls& m_calls;
  std::span<const ScriptAtom> m_args;
  ClassicFilterArguments m_plain;
  render::BitmapDataMap* m_map = nullptr;
};

// "wrap", "clamp", "ignore", "color" or "unknown".
void setModeText(ClassicNativeCall* call, const char* text) {
  ClassicPlayerServices& services = call->player->services();
  ScriptAtom::setUndefined(call->result);
  ScriptAtom::initStringFromText(call->result, services, text, services.codeVersion());
}

void getDisplacementProperty(ClassicNativeCall* call, render::DisplacementMapFilter& f, int32_t index) {
  ClassicNatives& natives = *call->player;
  ClassicPlayerServices& services = natives.services();
  ScriptAtom& result = call->result;
  switch (index) {
    case 1: {
      auto* map = dynamic_cast<render::BitmapDataMap*>(f.mapBitmap());
      if (!map || !map->core()) return;
      map->core()->addUser(nullptr);  // the new object's reference
      makeBitmapDataObject(result, call, map->core());
      return;
    }
    case 3: {
      const double xy[] = {double(f.mapPoint.x), double(f.mapPoint.y)};
      constructClassAtPath(natives, call->timeline, "plumo.geom.Point", xy, 2, result);
      return;
    }
    case 5:
      return ScriptAtom::setInt(result, f.componentX, services);
    case 7:
      return ScriptAtom::setInt(result, f.componentY, services);
    case 9:
      return ScriptAtom::setNumber(result, double(f.scaleX), services);
    case 11:
      return ScriptAtom::setNumber(result, double(f.scaleY), services);
    case 13:
      return setModeText(call, render::displacementModeName(f.mode));
    case 15:
      return ScriptAtom::setInt(result, int32_t(ff::colorOf(f.color)), services);
    case 17:
      return ScriptAtom::setNumber(result, ff::alphaOf(f.color), services);
    default:
      return;
  }
}

// A displacement setter's argument, converted before the filter is read.
struct DisplacementValue {
  double number = 0;
  int32_t integer = 0;
  std::string text;
  bool hasPoint = false;
  player::SPOINT point{0, 0};
};

DisplacementValue readDisplacementValue(ClassicCalls& calls, const ScriptAtom& value, int32_t index) {
  DisplacementValue out;
  switch (index) {
    case 4:
      out.hasPoint = calls.readPoint(value, &out.point);
      break;
    case 6:
    case 8:
    case 16:
      out.integer = nativeInteger(calls, value);
      break;
    case 10:
    case 12:
    case 18:
      out.number = nativeNumber(calls, value);
      break;
    case 14: {
      NativeText text(calls.atomToNewText(value));
      out.text = text.text ? text.text : "";
      break;
    }
    default:
      break;
  }
  return out;
}

void setDisplacementProperty(render::DisplacementMapFilter& f, int32_t index, const DisplacementValue& v) {
  switch (index) {
    case 4:
      f.mapPoint = v.hasPoint ? v.point : player::SPOINT{0, 0};
      return;
    case 6:
      f.componentX = v.integer;
      f.mapMeasured = 0;
      return;
    case 8:
      f.componentY = v.integer;
      f.mapMeasured = 0;
      return;
    case 10:
      f.scaleX = ff::displacementScale(v.number);
      return;
    case 12:
      f.scaleY = ff::displacementScale(v.number);
      return;
    case 14:
      f.mode = ff::parseDisplacementMode(v.text);
      return;
    case 16:
      return ff::storeColor(f.color, uint32_t(v.integer));
    case 18:
      return ff::storeAlpha(f.color, v.number);
    default:
      return;
  }
}

}  // namespace

void colorMatrixFilterNatives(ClassicNativeCall* call) {
  ScriptObject* self = mapFilterReceiver(call);
  if (!self) return;
  ClassicCalls& calls = call->player->calls();
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, calls.services());
  switch (call->methodIndex) {
    case 0: {
      if (!call->isConstructing) return;
      auto f = std::make_unique<render::ColorMatrixFilter>();
      f->matrix[0] = f->matrix[6] = f->matrix[12] = f->matrix[18] = 1.0f;
      if (call->argc > 0) readColorMatrix(calls, call->arg(0), f->matrix);
      f->prepare();
      self->replaceNativeData(kColorMatrixFilterObjectKind, f.release(), deleteNativeObject);
      return;
    }
    case 1: {
      auto* f = filterOfKind<render::ColorMatrixFilter>(self, kColorMatrixFilterObjectKind);
      if (f) makeNumberArray(call->result, *call->player, f->matrix.data(), render::kColorMatrixSize);
      return;
    }
    case 2: {
      if (self->kind() != kColorMatrixFilterObjectKind) return;
      std::array<float, render::kColorMatrixSize> read{};
      const bool readAll = readColorMatrix(calls, call->arg(0), read);
      auto* f = filterOfKind<render::ColorMatrixFilter>(self, kColorMatrixFilterObjectKind);
      if (!f) return;
      if (readAll) f->matrix = read;
      f->prepare();
      return;
    }
    default:
      return;
  }
}

void displacementMapFilterNatives(ClassicNativeCall* call) {
  ScriptObject* self = mapFilterReceiver(call);
  if (!self) return;
  ClassicCalls& calls = call->player->calls();
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, calls.services());
  const int32_t index = call->methodIndex;
  if (index == 0) {
    if (!call->isConstructing) return;
    MapFilterArguments args(call, calls, {call->argv, size_t(call->argc)});
    auto* f = new render::DisplacementMapFilter(args);
    self->replaceNativeData(kDisplacementMapFilterObjectKind, f, deleteNativeObject);
    return;
  }
  if (index < 1 || index > 18) return;
  if (!filterOfKind<render::DisplacementMapFilter>(self, kDisplacementMapFilterObjectKind)) return;
  if (index % 2 == 1) {
    getDisplacementProperty(
        call, *filterOfKind<render::DisplacementMapFilter>(self, kDisplacementMapFilterObjectKind), index);
    return;
  }
  if (call->argc < 1) return;
  if (index == 2) {
    render::BitmapDataCore* core = bitmapSourceOfValue(call, call->arg(0), true);
    auto* f = filterOfKind<render::DisplacementMapFilter>(self, kDisplacementMapFilterObjectKind);
    if (core && f) setMapBitmap(*f, core);
    return;
  }
  const DisplacementValue value = readDisplacementValue(calls, call->arg(0), index);
  // The conversion may have run script that replaced the object's filter.
  if (auto* f = filterOfKind<render::DisplacementMapFilter>(self, kDisplacementMapFilterObjectKind))
    setDisplacementProperty(*f, index, value);
}

void filterCloneNative(ClassicNativeCall* call) {
  ScriptObject* self = mapFilterReceiver(call);
  if (!self || call->methodIndex != 1) return;
  const uint8_t kind = self->kind();
  if (kind < kFirstFilterObjectKind || kind > kLastFilterObjectKind || !self->nativeData()) return;
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, calls.services());
  ClassicGlobalObjects* globals = natives.globals();
  ScriptObject* copy = globals ? globals->newObject(calls.names()) : natives.newPlainObject();
  if (!copy) return;
  ScriptAtom::setObject(call->result, copy, calls.services());
  if (ScriptProperty* proto = self->findVariableNamed("__proto__")) {
    HeldAtom link;
    ScriptAtom::assign(link.atom, proto->valueAtom());
    copy->setVariable(calls.nameAtom("__proto__"), link.atom, 0);
  }
  auto* filter = static_cast<render::SurfaceFilter*>(self->nativeData());
  copy->replaceNativeData(kind, filter->clone().release(), deleteNativeObject);
}

}  // namespace classic
