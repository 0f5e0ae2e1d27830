// The filter classes and the conversions between records and script
// filters (see BitmapFilterClasses.h).
#include "binding/filters/BitmapFilterClasses.h"

#include "base/Check.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/filters/BitmapFilters.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

namespace p = abc::player;

// Copies field by field rather than assigning the record, so the list link of to stays its own.
// The plain family kinds and the gradient kinds both come through here, so a field added to the
// family record and missed here would keep its script default in every object that
// createScriptObject makes.
void copyDropShadowState(render::DropShadowFilter& to, const render::DropShadowFilter& from) {
  to.color = from.color;
  to.shadowColor = from.shadowColor;
  to.blurX = from.blurX;
  to.blurY = from.blurY;
  to.quality = from.quality;
  to.strength = from.strength;
  to.angle = from.angle;
  to.distance = from.distance;
  to.inner = from.inner;
  to.knockout = from.knockout;
  to.compositeSource = from.compositeSource;
  to.isBevel = from.isBevel;
  to.full = from.full;
}

// Replaces what the script constructor set in to by from's state; both are
// records of the same kind.
void copyRecordState(render::SurfaceFilter& to, const render::SurfaceFilter& from) {
  using namespace render;
  // The kind is read from from alone, and the casts of to rely on createScriptObject having
  // checked that both kinds match.
  switch (from.typeId()) {
    case kBlurKind: {
      auto& t = static_cast<BlurFilter&>(to);
      const auto& f = static_cast<const BlurFilter&>(from);
      t.blurX = f.blurX;
      t.blurY = f.blurY;
      t.quality = f.quality;
      return;
    }
    case kDropShadowKind:
    case kGlowKind:
    case kBevelKind:
      copyDropShadowState(static_cast<DropShadowFilter&>(to), static_cast<const DropShadowFilter&>(from));
      return;
    // The family part goes first, then the gradient's own fields. The ramp and rampStale travel
    // together, so a ramp that was out of date in the source is still marked so in the copy.
    case kGradientGlowKind:
    case kGradientBevelKind: {
      auto& t = static_cast<GradientGlowAndBevelFilter&>(to);
      const auto& f = static_cast<const GradientGlowAndBevelFilter&>(from);
      copyDropShadowState(t, f);
      t.numColors = f.numColors;
      t.ratios = f.ratios;
      t.colors = f.colors;
      t.ramp = f.ramp;
      t.rampStale = f.rampStale;
      return;
    }
    // The script constructor has already prepared an identity matrix. Copying matrix without the
    // fixed-point fields would leave the identity's prepared values beside the new entries.
    case kColorMatrixKind: {
      auto& t = static_cast<ColorMatrixFilter&>(to);
      const auto& f = static_cast<const ColorMatrixFilter&>(from);
      t.matrix = f.matrix;
      t.fixedReady = f.fixedReady;
      t.alphaOnly = f.alphaOnly;
      t.fixedMatrix = f.fixedMatrix;
      return;
    }
    // The convolution matrix sits behind a pointer with its own size, so the record copies itself
    // instead of having its fields assigned here.
    case kConvolutionKind:
      static_cast<ConvolutionFilter&>(to).copyFrom(static_cast<const ConvolutionFilter&>(from));
      return;
    case kDisplacementMapKind:
      static_cast<DisplacementMapFilter&>(to).copyFrom(static_cast<const DisplacementMapFilter&>(from));
      return;
    case kShaderKind:
      static_cast<ShaderFilter&>(to).copyFrom(static_cast<const ShaderFilter&>(from));
      return;
    default:
      PLUMO_UNREACHABLE("a record kind without a script class");
  }
}

}  // namespace

// The cast to void* fixes the type deduced for the record's constructor argument.
ShaderFilterObject::ShaderFilterObject(VTable* ivtable, ScriptObject* prototype)
    : EmbeddedFilterObject(ivtable, prototype, static_cast<void*>(ivtable->toplevel()->core())) {
  gc::writeBarrierRCInit(&m_shader, nullptr);
}

// Gives up the counted reference that setShader stored through the barrier.
ShaderFilterObject::~ShaderFilterObject() {
  gc::releaseRCPointer(&m_shader);
  m_shader = nullptr;
}

ScriptObject* BitmapFilterClass::createInstance(VTable*, ScriptObject*) { throwCannotInstantiate(this); }

BitmapFilterObject* createScriptObject(const render::SurfaceFilter& record, PlayerToplevel* toplevel) {
  ClassClosure* cls = toplevel->getClassById(uint32_t(record.playerClassId()));
  auto* made = dynamic_cast<BitmapFilterObject*>(toplevel->constructWithSignature(cls));
  // Guards the unchecked casts in copyRecordState, so it has to come before the copy.
  PLUMO_CHECK(made && made->filterType() == record.typeId());
  copyRecordState(*made->surfaceFilter(), record);
  return made;
}

void setFilterRecords(PlayerToplevel* toplevel, render::SurfaceFilterList& list, ArrayObject* filters) {
  // Cleared before the null test, so that assigning null removes all filters.
  list.clear();
  if (!filters) return;
  const uint32_t count = filters->getLength();
  for (uint32_t i = 0; i < count; ++i) {
    const Atom element = filters->getUintProperty(i);
    BitmapFilterObject* filter = nullptr;
    // The class test comes first because atomPtr is meaningful only for an atom that holds an
    // object.
    if (toplevel->isInstanceOfClassId(element, p::cls::BitmapFilter))
      filter = dynamic_cast<BitmapFilterObject*>(static_cast<ScriptObject*>(atomPtr(element)));
    if (!filter)
      toplevel->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError,
                                  toplevel->core()->internIntString(0),
                                  toplevel->core()->internLatin1("Filter"));
    // Preparing comes before cloning: a filter that throws here adds nothing, and the clone
    // carries whatever preparing changed in the record.
    filter->prepareFilter();
    list.append(filter->surfaceFilter()->clone());
  }
}

ArrayObject* filterArrayOf(PlayerToplevel* toplevel, const render::SurfaceFilterList& list) {
  ArrayObject* array = toplevel->arrayClass()->newArray(uint32_t(list.count()));
  // Reading the filters twice gives different objects each time, so a script that changes one has
  // to assign the array back for the change to reach the list.
  for (const render::SurfaceFilter* f = list.head(); f; f = f->next()) {
    Atom made = createScriptObject(*f, toplevel)->asAtom();
    array->push(&made, 1);
  }
  return array;
}

}  // namespace velmora
