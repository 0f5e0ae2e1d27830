// Encodings of the shared records; see Records.h.
#include "tools/moviewriter/Records.h"

#include <algorithm>
#include <initializer_list>

#include "base/Check.h"

namespace moviewriter {
namespace {

int widest(std::initializer_list<int32_t> values) {
  int bits = 0;
  for (int32_t v : values) bits = std::max(bits, BitWriter::signedBits(v));
  return bits;
}

}  // namespace

void writeRect(BitWriter& out, const Rect& r) {
  const int bits = widest({r.xMin, r.xMax, r.yMin, r.yMax});
  out.ub(uint32_t(bits), 5);
  for (int32_t v : {r.xMin, r.xMax, r.yMin, r.yMax}) out.sb(v, bits);
  out.align();
}

void writeMatrix(BitWriter& out, const Matrix& m) {
  // Scale and rotate-skew pairs are optional; the translation pair is always there.
  auto pair = [&](int32_t a, int32_t b) {
    const int bits = widest({a, b});
    out.ub(uint32_t(bits), 5);
    out.sb(a, bits);
    out.sb(b, bits);
  };
  out.ub(m.hasScale, 1);
  if (m.hasScale) pair(m.scaleX, m.scaleY);
  out.ub(m.hasRotate, 1);
  if (m.hasRotate) pair(m.rotateSkew0, m.rotateSkew1);
  pair(m.translateX, m.translateY);
  out.align();
}

void writeColorTransform(BitWriter& out, const ColorTransform& cx, bool withAlpha) {
  const int terms = withAlpha ? 4 : 3;
  int bits = 0;
  for (int i = 0; i < terms; ++i) {
    if (cx.hasMult) bits = std::max(bits, BitWriter::signedBits(cx.mult[i]));
    if (cx.hasAdd) bits = std::max(bits, BitWriter::signedBits(cx.add[i]));
  }
  out.ub(cx.hasAdd, 1);
  out.ub(cx.hasMult, 1);
  out.ub(uint32_t(bits), 4);
  if (cx.hasMult)
    for (int i = 0; i < terms; ++i) out.sb(cx.mult[i], bits);
  if (cx.hasAdd)
    for (int i = 0; i < terms; ++i) out.sb(cx.add[i], bits);
  out.align();
}

void writeRgb(BitWriter& out, Rgba c) {
  out.u8(c.r);
  out.u8(c.g);
  out.u8(c.b);
}

void writeRgba(BitWriter& out, Rgba c) {
  writeRgb(out, c);
  out.u8(c.a);
}

// The flags byte (two reserved bits, sync stop, sync no-multiple, envelope,
// loops, out point, in point), then the present fields in the reverse order
// of their bits.
void writeSoundInfo(BitWriter& out, const SoundInfo& info) {
  out.ub(0, 2);
  out.ub(info.syncStop, 1);
  out.ub(info.syncNoMultiple, 1);
  out.ub(info.envelope.has_value(), 1);
  out.ub(info.loopCount.has_value(), 1);
  out.ub(info.outPoint.has_value(), 1);
  out.ub(info.inPoint.has_value(), 1);
  if (info.inPoint) out.u32(*info.inPoint);
  if (info.outPoint) out.u32(*info.outPoint);
  if (info.loopCount) out.u16(*info.loopCount);
  if (info.envelope) {
    PLUMO_CHECK(info.envelope->size() <= 0xFF);
    out.u8(uint8_t(info.envelope->size()));
    for (const SoundEnvelopePoint& p : *info.envelope) {
      out.u32(p.position);
      out.u16(p.leftLevel);
      out.u16(p.rightLevel);
    }
  }
}

}  // namespace moviewriter
