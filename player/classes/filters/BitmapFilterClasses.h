// The script filter classes of plumo.filters: BitmapFilterObject, the
// abstract instance every script filter is, and the ten concrete instance
// classes, each embedding one filter record of render/filters by value (the
// record the display lists and the bitmap operations use), with their class
// objects. The functions at the end turn records into script filters and
// script filters into a surface's filter list.
//
// Invariants: a record lives and dies with its object and is never shared;
// surfaceFilter is never null; a list filled from script filters holds
// clones, so changing a filter afterwards changes nothing the list renders.
#pragma once

#include <cstdint>

#include "player/classes/core/PlayerClassClosure.h"
#include "render/filters/Filters.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class ArrayObject;
class PlayerToplevel;

class BitmapFilterObject : public PlayerScriptObject {
 public:
  BitmapFilterObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}
  ~BitmapFilterObject() override = default;

  // The embedded record.
  virtual render::SurfaceFilter* surfaceFilter() = 0;
  // The filter kind (render::FilterKind) of the record.
  virtual int32_t filterType() const = 0;
  // Makes the record usable by the renderer, throwing when it cannot.
  virtual void prepareFilter() = 0;
};

// An instance class of Base that embeds a Record; the record's constructor
// takes the arguments after the vtable and prototype.
template <class Base, class Record>
class EmbeddedFilterObject : public Base {
 public:
  template <class... RecordArguments>
  EmbeddedFilterObject(VTable* ivtable, ScriptObject* prototype, RecordArguments... arguments)
      : Base(ivtable, prototype), m_record(arguments...) {}

  render::SurfaceFilter* surfaceFilter() override { return &m_record; }
  int32_t filterType() const override { return m_record.typeId(); }
  void prepareFilter() override {}
  Record& record() { return m_record; }

 private:
  Record m_record;
};

class DropShadowFilterObject : public EmbeddedFilterObject<BitmapFilterObject, render::DropShadowFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;
};
// The glow, bevel and gradient objects carry the drop-shadow part and then
// their own record, which is the one they answer and work on.
class GlowFilterObject final : public EmbeddedFilterObject<DropShadowFilterObject, render::GlowFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;
};
class BevelFilterObject final : public EmbeddedFilterObject<DropShadowFilterObject, render::BevelFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;
};
// Constructed with the bevel flag: 0 for GradientGlowFilter, 1 for
// GradientBevelFilter.
class GradientGlowAndBevelFilterObject final
    : public EmbeddedFilterObject<DropShadowFilterObject, render::GradientGlowAndBevelFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;
};
class BlurFilterObject final : public EmbeddedFilterObject<BitmapFilterObject, render::BlurFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;
};
class ConvolutionFilterObject final
    : public EmbeddedFilterObject<BitmapFilterObject, render::ConvolutionFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;
};
class ColorMatrixFilterObject final
    : public EmbeddedFilterObject<BitmapFilterObject, render::ColorMatrixFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;
};
class DisplacementMapFilterObject final
    : public EmbeddedFilterObject<BitmapFilterObject, render::DisplacementMapFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;
};

// The shader filter also holds the script Shader it was given (counted,
// null until set); its record's context is the core.
class ShaderFilterObject final : public EmbeddedFilterObject<BitmapFilterObject, render::ShaderFilter> {
 public:
  ShaderFilterObject(VTable* ivtable, ScriptObject* prototype);
  ~ShaderFilterObject() override;
  ScriptObject* shader() const { return m_shader; }

 private:
  ScriptObject* m_shader = nullptr;  // counted
};

// BitmapFilter itself: constructing it is ArgumentError #2012.
class BitmapFilterClass final : public PlayerClassClosure {
 public:
  explicit BitmapFilterClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

// The class object of a concrete filter: instances of Instance, with room
// for the slots a script subclass declares; the record's constructor gets
// the arguments.
template <class Instance, auto... RecordArguments>
class FilterClass final : public PlayerClassClosure {
 public:
  explicit FilterClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override {
    return ScriptObject::createSized<Instance>(ivtable, ivtable, prototype, RecordArguments...);
  }
};

using DropShadowFilterClass = FilterClass<DropShadowFilterObject>;
using BlurFilterClass = FilterClass<BlurFilterObject>;
using GlowFilterClass = FilterClass<GlowFilterObject>;
using BevelFilterClass = FilterClass<BevelFilterObject>;
using GradientGlowFilterClass = FilterClass<GradientGlowAndBevelFilterObject, false>;
using GradientBevelFilterClass = FilterClass<GradientGlowAndBevelFilterObject, true>;
using ConvolutionFilterClass = FilterClass<ConvolutionFilterObject>;
using ColorMatrixFilterClass = FilterClass<ColorMatrixFilterObject>;
using DisplacementMapFilterClass = FilterClass<DisplacementMapFilterObject>;
using ShaderFilterClass = FilterClass<ShaderFilterObject>;

// A new script filter of the record's class (a gradient record picks the
// bevel or the glow class by its flag), constructed with every script
// default and then given the record's state.
BitmapFilterObject* createScriptObject(const render::SurfaceFilter& record, PlayerToplevel* toplevel);

// The filters setter's conversion: list emptied; then, for a non-null
// array, each element (ArgumentError #2005 "0" "Filter" unless it is a
// BitmapFilter) prepared and a clone of its record appended. An error
// leaves the clones made before it.
void setFilterRecords(PlayerToplevel* toplevel, render::SurfaceFilterList& list, ArrayObject* filters);
// The filters getter's conversion: a new Array of new script filters, one a
// record, in list order.
ArrayObject* filterArrayOf(PlayerToplevel* toplevel, const render::SurfaceFilterList& list);

}  // namespace velmora
