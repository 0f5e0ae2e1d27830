// The filter-list record: a count, then per filter an id byte and the
// record of that kind, little-endian numbers throughout.

#include "player/movie/FilterListReader.h"

#include <bit>
#include <memory>

#include "render/filters/Filters.h"

namespace player {

namespace {

using namespace render;

// Reads guarded by the tag end: past it every read gives zeros and flags
// the reader.
class FilterRecordReader {
 public:
  explicit FilterRecordReader(SParser& reader) : m_reader(reader) {}

  // A read that does not fit consumes no bytes: skip flags the error, moves the position and
  // returns a zero that widens to the result type.
  uint8_t byte() { return fits(1) ? m_reader.getByte() : skip(1); }
  uint16_t word() { return fits(2) ? m_reader.getWord() : skip(2); }
  uint32_t dword() { return fits(4) ? m_reader.getDWord() : skip(4); }
  // RGBA as an ARGB word.
  uint32_t color() {
    // The bytes 11 22 33 44 load as 0x44332211 and come out as 0x44112233: red and blue change
    // places while green and alpha stay.
    const uint32_t rgba = dword();
    return (rgba & 0xff) << 16 | (rgba & 0xff00) | (rgba >> 16 & 0xff) | (rgba & 0xff000000u);
  }
  // 16.16: blur lengths unsigned, angle and distance signed.
  double unsignedFixed() { return dword() * (1.0 / 65536); }
  // The cast comes before the scaling so the top bit counts as a sign: 0xFFFF8000 gives -0.5,
  // where unsignedFixed would give 65535.5.
  double signedFixed() { return static_cast<int32_t>(dword()) * (1.0 / 65536); }
  float single() { return std::bit_cast<float>(dword()); }

  int32_t position() const { return m_reader.position(); }

 private:
  bool fits(int64_t n) const {
    // An end of -1 means the reader has no limit of its own; it is replaced by kNoEnd, as -1 would
    // otherwise win the minimum and refuse every read.
    const int64_t end = std::min<int64_t>(m_reader.tagEnd(), m_reader.end() == -1 ? kNoEnd : m_reader.end());
    return m_reader.position() >= 0 && m_reader.position() + n <= end;
  }
  uint8_t skip(int32_t n) {
    m_reader.setError();
    // Moving on keeps later reads failing too: a word with one byte left steps past the end, so a
    // following byte read does not pick up that last byte. The 64-bit sum is capped so the
    // position cannot wrap.
    m_reader.setPosition(static_cast<int32_t>(std::min<int64_t>(int64_t(m_reader.position()) + n, kNoEnd)));
    return 0;
  }

  SParser& m_reader;
};

// The drop-shadow family's common tail: blurs, then the angle and distance
// when the kind has them, the strength and the flag byte whose low bits are
// the quality (five bits, four when the kind has the full flag).
void readShadowTail(FilterRecordReader& in, DropShadowFilter* f, bool withOffset, bool withFull) {
  f->blurX = in.unsignedFixed();
  f->blurY = in.unsignedFixed();
  if (withOffset) {
    f->angle = in.signedFixed();
    f->distance = in.signedFixed();
  } else {
    f->angle = f->distance = 0.0;
  }
  f->strength = in.word();
  // With flags 0xB3, inner and compositeSource are 1 and knockout is 0. With withFull, full is 1
  // and quality 3; without it, bit 4 belongs to the quality, which is 19.
  const uint8_t flags = in.byte();
  f->inner = flags >> 7 & 1;
  f->knockout = flags >> 6 & 1;
  f->compositeSource = flags >> 5 & 1;
  f->full = withFull ? flags >> 4 & 1 : 0;
  f->quality = withFull ? flags & 0x0f : flags & 0x1f;
}

std::unique_ptr<SurfaceFilter> readDropShadow(FilterRecordReader& in, std::unique_ptr<DropShadowFilter> f,
                                              bool withOffset) {
  f->color = in.color();
  readShadowTail(in, f.get(), withOffset, false);
  return f;
}

std::unique_ptr<SurfaceFilter> readBevel(FilterRecordReader& in) {
  auto f = std::make_unique<BevelFilter>();
  f->color = in.color();
  f->shadowColor = in.color();
  readShadowTail(in, f.get(), true, true);
  return f;
}

std::unique_ptr<SurfaceFilter> readGradient(FilterRecordReader& in, bool bevel) {
  auto f = std::make_unique<GradientGlowAndBevelFilter>(bevel);
  const int32_t count = in.byte();
  // Colours past kMaxGradientColors are still read, then dropped, because the ratios start only
  // after the last declared colour. The ratio loop does the same so that the tail is read from its
  // right place.
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t c = in.color();
    if (i < kMaxGradientColors) f->colors[i] = c;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t r = in.byte();
    if (i < kMaxGradientColors) f->ratios[i] = r;
  }
  f->numColors = static_cast<uint8_t>(std::min(count, kMaxGradientColors));
  f->rampStale = true;
  readShadowTail(in, f.get(), true, true);
  return f;
}

std::unique_ptr<SurfaceFilter> readBlur(FilterRecordReader& in) {
  auto f = std::make_unique<BlurFilter>();
  f->blurX = in.unsignedFixed();
  f->blurY = in.unsignedFixed();
  // The quality is the upper five bits, so 0x18 gives 3; the low three bits are dropped.
  f->quality = in.byte() >> 3;
  return f;
}

std::unique_ptr<SurfaceFilter> readConvolution(FilterRecordReader& in) {
  auto f = std::make_unique<ConvolutionFilter>();
  const int32_t columns = in.byte();
  const int32_t rows = in.byte();
  f->divisor = in.single();
  f->bias = in.single();
  // The shape must be set before the loop, which takes its number of values from matrixSize.
  f->setMatrixShape(columns, rows);
  for (int32_t i = 0; i < f->matrixSize; ++i) f->matrix[i] = in.single();
  f->color = in.color();
  const uint8_t flags = in.byte();
  f->clamp = flags >> 1 & 1;
  f->preserveAlpha = flags & 1;
  return f;
}

std::unique_ptr<SurfaceFilter> readColorMatrix(FilterRecordReader& in) {
  auto f = std::make_unique<ColorMatrixFilter>();
  for (float& v : f->matrix) v = in.single();
  // This runs after the last value is in, so that it works on the complete matrix.
  f->prepare();
  return f;
}

}  // namespace

int32_t readFilterList(SParser& reader, SurfaceFilterList* list) {
  FilterRecordReader in(reader);
  // The count is one byte, which bounds the loop at 255 even when the tag is cut short. Past the
  // end the id reads as 0, so the remaining rounds append drop shadows with zero fields.
  const int32_t count = in.byte();
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<SurfaceFilter> f;
    switch (in.byte()) {
      case 0:
        f = readDropShadow(in, std::make_unique<DropShadowFilter>(), true);
        break;
      case 1:
        f = readBlur(in);
        break;
      case 2:
        f = readDropShadow(in, std::make_unique<GlowFilter>(), false);
        break;
      case 3:
        f = readBevel(in);
        break;
      case 4:
        f = readGradient(in, false);
        break;
      case 5:
        f = readConvolution(in);
        break;
      case 6:
        f = readColorMatrix(in);
        break;
      case 7:
        f = readGradient(in, true);
        break;
      default:
        // Filters appended before the unknown id stay in the list.
        reader.setError();
        return in.position();
    }
    list->append(std::move(f));
  }
  return in.position();
}

}  // namespace player
