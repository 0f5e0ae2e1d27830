// Encodings of the shared records; see Records.h.
#include "app/movie/writer/Records.h"

#include <algorithm>
#include <initializer_list>

namespace moviewriter {
namespace {

// Packs rectangles, matrices, colour transforms and colours into a BitWriter. In the bit-packed
// records a group of values shares one signed width, the largest that any of them needs, and that
// width is written before them. Those records end with align, so what follows starts on a byte
// boundary.
int widest(std::initializer_list<int32_t> values) {
  int bits = 0;
  for (int32_t v : values) bits = std::max(bits, BitWriter::signedBits(v));
  return bits;
}

}  // namespace

void writeRect(BitWriter& out, const Rect& r) {
  // For 0 to 11000 by 0 to 8000, 11000 needs 15 bits with its sign: 5 + 4 x 15 = 65 bits, padded
  // to 9 bytes.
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
  // The add flag precedes the multiply flag, yet the multiply terms precede the add terms; a
  // reader relies on both orders.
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

}  // namespace moviewriter
