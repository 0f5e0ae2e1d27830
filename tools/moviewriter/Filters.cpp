// The filter-list encoder; see Filters.h. All numbers are little-endian and
// every flag byte is filled from its top bit down.
#include "tools/moviewriter/Filters.h"

#include <bit>

#include "base/Check.h"

namespace moviewriter {

namespace {

// Turns filter structs into bytes: writeFilterList() puts out a count, then for each filter the id
// from filterId() and the body from FilterWriter, both chosen by the variant's active type. The
// shadow, glow, bevel and gradient kinds share writeShadowParams(), whose two switches decide
// which fields are stored. FilterWriter holds only a reference to the caller's BitWriter, so bytes
// land in call order. A kind added to Filter needs an overload in both visitors, or std::visit
// will not compile.
void writeFloat(BitWriter& out, float value) { out.u32(std::bit_cast<uint32_t>(value)); }

// Blurs, then the angle and distance when the kind has them, the strength,
// and the flag byte: inner, knockout, composite source, then the full-bevel
// flag and four quality bits for the bevel kinds or five quality bits.
void writeShadowParams(BitWriter& out, const ShadowParams& p, bool withOffset, bool bevelKind) {
  out.u32(p.blurX);
  out.u32(p.blurY);
  if (withOffset) {
    out.u32(uint32_t(p.angle));
    out.u32(uint32_t(p.distance));
  }
  out.u16(p.strength);
  out.ub(p.inner, 1);
  out.ub(p.knockout, 1);
  out.ub(p.compositeSource, 1);
  // Either branch brings the flags to exactly eight bits, and ub() checks that the quality fits
  // its field. A bevel with only compositeSource and full set and quality 3 gives 0x33.
  if (bevelKind) {
    out.ub(p.full, 1);
    out.ub(p.quality, 4);
  } else {
    // The five-bit quality layout has no place for this flag, so it must not be set here.
    PLUMO_CHECK(!p.full);
    out.ub(p.quality, 5);
  }
  out.align();
}

struct FilterWriter {
  BitWriter& out;

  void operator()(const DropShadowFilter& f) {
    writeRgba(out, f.color);
    writeShadowParams(out, f.params, true, false);
  }
  void operator()(const BlurFilter& f) {
    out.u32(f.blurX);
    out.u32(f.blurY);
    out.ub(f.quality, 5);
    out.ub(0, 3);
  }
  void operator()(const GlowFilter& f) {
    writeRgba(out, f.color);
    writeShadowParams(out, f.params, false, false);
  }
  void operator()(const BevelFilter& f) {
    writeRgba(out, f.highlight);
    writeRgba(out, f.shadow);
    writeShadowParams(out, f.params, true, true);
  }
  void operator()(const GradientGlowAndBevelFilter& f) {
    PLUMO_CHECK(f.colors.size() == f.ratios.size() && f.colors.size() <= 0xFF);
    out.u8(uint8_t(f.colors.size()));
    for (const Rgba& c : f.colors) writeRgba(out, c);
    for (uint8_t r : f.ratios) out.u8(r);
    writeShadowParams(out, f.params, true, true);
  }
  void operator()(const ConvolutionFilter& f) {
    // No entry count is stored; a reader works it out from columns and rows, so the list must
    // match their product.
    PLUMO_CHECK(f.matrix.size() == size_t(f.columns) * f.rows);
    out.u8(f.columns);
    out.u8(f.rows);
    writeFloat(out, f.divisor);
    writeFloat(out, f.bias);
    for (float v : f.matrix) writeFloat(out, v);
    writeRgba(out, f.color);
    out.ub(0, 6);
    out.ub(f.clamp, 1);
    out.ub(f.preserveAlpha, 1);
  }
  void operator()(const ColorMatrixFilter& f) {
    for (float v : f.matrix) writeFloat(out, v);
  }
  // Adds nothing after the id byte, which writeFilterList() has already written.
  void operator()(const UnknownFilter& f) { PLUMO_CHECK(f.id > 7); }
};

}  // namespace

uint8_t filterId(const Filter& filter) {
  struct Id {
    uint8_t operator()(const DropShadowFilter&) const { return uint8_t(FilterId::DropShadow); }
    uint8_t operator()(const BlurFilter&) const { return uint8_t(FilterId::Blur); }
    uint8_t operator()(const GlowFilter&) const { return uint8_t(FilterId::Glow); }
    uint8_t operator()(const BevelFilter&) const { return uint8_t(FilterId::Bevel); }
    uint8_t operator()(const GradientGlowAndBevelFilter& f) const {
      // One struct serves two ids; its bevel field matters only here, as the body is laid out the
      // same for both.
      return uint8_t(f.bevel ? FilterId::GradientBevel : FilterId::GradientGlow);
    }
    uint8_t operator()(const ConvolutionFilter&) const { return uint8_t(FilterId::Convolution); }
    uint8_t operator()(const ColorMatrixFilter&) const { return uint8_t(FilterId::ColorMatrix); }
    uint8_t operator()(const UnknownFilter& f) const { return f.id; }
  };
  return std::visit(Id{}, filter);
}

void writeFilterList(BitWriter& out, std::span<const Filter> filters) {
  PLUMO_CHECK(filters.size() <= 0xFF);
  out.u8(uint8_t(filters.size()));
  for (const Filter& f : filters) {
    out.u8(filterId(f));
    std::visit(FilterWriter{out}, f);
  }
}

std::vector<uint8_t> encodeFilterList(std::span<const Filter> filters) {
  BitWriter out;
  writeFilterList(out, filters);
  return out.take();
}

}  // namespace moviewriter
