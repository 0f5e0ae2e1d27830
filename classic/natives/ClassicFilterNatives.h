// The classic bitmap filter classes: the drop shadow (id 1101), blur
// (1102), glow (1103), bevel (1107), gradient glow and gradient bevel
// (1108), colour matrix (1110) and displacement map (1111) natives, and
// the clone every filter class shares (1112). Each object owns one
// render::SurfaceFilter of its kind as native data (made with new,
// released by deleteNativeObject); the convolution filter (1109) is
// ConvolutionNatives.cpp.
//
// Invariant: native data is cast only after the object's kind names its
// filter class; an accessor on an object of another kind does nothing. A
// setter converts its argument (which may run script) before it looks at
// the object's filter.
#pragma once

#include <cstdint>

#include "classic/natives/ClassicNatives.h"

namespace classic {

// The object kinds of the filter classes (34, the convolution filter, is
// kConvolutionFilterObjectKind).
enum ClassicFilterObjectKind : uint8_t {
  kDropShadowFilterObjectKind = 28,
  kBlurFilterObjectKind = 29,
  kGlowFilterObjectKind = 30,
  kBevelFilterObjectKind = 31,
  kGradientGlowFilterObjectKind = 32,
  kGradientBevelFilterObjectKind = 33,
  kColorMatrixFilterObjectKind = 35,
  kDisplacementMapFilterObjectKind = 36,
};

// The gradient bevel's construction index of id 1108 (0 makes a gradient
// glow).
inline constexpr int32_t kGradientBevelConstructIndex = 1000;

void dropShadowFilterNatives(ClassicNativeCall* call);       // id 1101
void blurFilterNatives(ClassicNativeCall* call);             // id 1102
void glowFilterNatives(ClassicNativeCall* call);             // id 1103
void bevelFilterNatives(ClassicNativeCall* call);            // id 1107
void gradientFilterNatives(ClassicNativeCall* call);         // id 1108
void colorMatrixFilterNatives(ClassicNativeCall* call);      // id 1110
void displacementMapFilterNatives(ClassicNativeCall* call);  // id 1111
void filterCloneNative(ClassicNativeCall* call);             // id 1112

}  // namespace classic
