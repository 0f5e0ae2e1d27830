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

#include "binding/core/PlayerClassClosure.h"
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

// The drop-shadow family's natives (FilterProperties.cpp): one set serves
// the drop shadow, glow, bevel and both gradient filters, each reaching the
// family record through surfaceFilter. The bevel's highlightColor and
// highlightAlpha are color and alpha.
class DropShadowFilterObject : public EmbeddedFilterObject<BitmapFilterObject, render::DropShadowFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;

  // The family record this object answers (its kind checked in debug
  // builds: any other kind is a corrupt object).
  render::DropShadowFilter& familyRecord();

  double blurX();
  void setBlurX(double value);
  double blurY();
  void setBlurY(double value);
  int32_t quality();
  void setQuality(int32_t value);
  double strength();
  void setStrength(double value);
  double angle();
  void setAngle(double degrees);
  double distance();
  void setDistance(double value);
  uint32_t color();
  void setColor(uint32_t value);
  double alpha();
  void setAlpha(double value);
  uint32_t shadowColor();
  void setShadowColor(uint32_t value);
  double shadowAlpha();
  void setShadowAlpha(double value);
  AotBool inner();
  void setInner(AotBool value);
  AotBool knockout();
  void setKnockout(AotBool value);
  AotBool hideObject();
  void setHideObject(AotBool value);
  // "full" when onTop is set, else "inner" or "outer"; the setter takes
  // "inner", "outer" and reads anything else as "full" (#2007 for null).
  String* type();
  void setType(String* value);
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
// The gradient arrays: colors sets the count (at most 16) and the colour
// bytes, alphas the alpha bytes of the counted entries (255 past its end),
// ratios shrinks the count to its length; each rebuilds the ramp.
class GradientGlowAndBevelFilterObject final
    : public EmbeddedFilterObject<DropShadowFilterObject, render::GradientGlowAndBevelFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;

  ArrayObject* colors();
  void setColors(ArrayObject* value);
  ArrayObject* alphas();
  void setAlphas(ArrayObject* value);
  ArrayObject* ratios();
  void setRatios(ArrayObject* value);
};
class BlurFilterObject final : public EmbeddedFilterObject<BitmapFilterObject, render::BlurFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;

  double blurX();
  void setBlurX(double value);
  double blurY();
  void setBlurY(double value);
  int32_t quality();
  void setQuality(int32_t value);
};
// The convolution's matrix has as many entries as the record stores, which
// stays above matrixX × matrixY after a dimension shrank.
class ConvolutionFilterObject final
    : public EmbeddedFilterObject<BitmapFilterObject, render::ConvolutionFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;

  ArrayObject* matrix();
  void setMatrix(ArrayObject* value);
  double matrixX();
  void setMatrixX(double value);
  double matrixY();
  void setMatrixY(double value);
  double divisor();
  void setDivisor(double value);
  double bias();
  void setBias(double value);
  AotBool preserveAlpha();
  void setPreserveAlpha(AotBool value);
  AotBool clamp();
  void setClamp(AotBool value);
  uint32_t color();
  void setColor(uint32_t value);
  double alpha();
  void setAlpha(double value);
};
// A new script colour matrix is the identity (a movie's record starts at 0).
class ColorMatrixFilterObject final
    : public EmbeddedFilterObject<BitmapFilterObject, render::ColorMatrixFilter> {
 public:
  ColorMatrixFilterObject(VTable* ivtable, ScriptObject* prototype);

  ArrayObject* matrix();
  void setMatrix(ArrayObject* value);
};
// mapBitmap shares the pixels of the BitmapData it was given; every read
// wraps them in a new BitmapData.
class DisplacementMapFilterObject final
    : public EmbeddedFilterObject<BitmapFilterObject, render::DisplacementMapFilter> {
 public:
  using EmbeddedFilterObject::EmbeddedFilterObject;

  ScriptObject* mapBitmap();
  void setMapBitmap(ScriptObject* value);
  ScriptObject* mapPoint();
  void setMapPoint(ScriptObject* value);
  uint32_t componentX();
  void setComponentX(uint32_t value);
  uint32_t componentY();
  void setComponentY(uint32_t value);
  double scaleX();
  void setScaleX(double value);
  double scaleY();
  void setScaleY(double value);
  String* mode();
  void setMode(String* value);
  uint32_t color();
  void setColor(uint32_t value);
  double alpha();
  void setAlpha(double value);
};

// The shader filter also holds the script Shader it was given (counted,
// null until set); its record's context is the core. No compiled shader
// program exists in this player, so preparing one always throws: #2171
// without byte code, else #2004.
class ShaderFilterObject final : public EmbeddedFilterObject<BitmapFilterObject, render::ShaderFilter> {
 public:
  ShaderFilterObject(VTable* ivtable, ScriptObject* prototype);
  ~ShaderFilterObject() override;
  ScriptObject* shader() const { return m_shader; }
  // #2007 for null, #2171 for a shader without byte code (the old one kept).
  void setShader(ScriptObject* value);
  // The extensions as a Rectangle (left, top, right - left, bottom - top);
  // the setter takes the Rectangle's edges rounded half to even, all 0 for
  // null, RangeError #2006 for a negative one.
  ScriptObject* extendBy();
  void setExtendBy(ScriptObject* value);
  void prepareFilter() override;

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
