// The glyph outline context: transform set-up, the path builder that maps the
// charstring's font-unit points to device space, and the outline buffer with
// its curve forms.
#include "text/engine/cff/GlyphOutliner.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "text/engine/cff/Charstring.h"
#include "text/engine/cff/HintMap.h"
#include "text/engine/cff/StemDarkening.h"
#include "text/engine/core/CubicFlattener.h"
#include "text/engine/core/FixedPoint.h"

namespace cts {
namespace {

constexpr int64_t kMaxMatrixEntry = int64_t(2000) << 16;
constexpr int64_t kMaxTranslation = int64_t(24000) << 16;
// The largest segment: kind and three points.
constexpr uint32_t kLargestSegmentBytes = 28;

int32_t outlineSaturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

Status outlinerFailure(uint32_t location, uint32_t kind) {
  return failureCode(location, kOutlinerModule, kind);
}
Status bufferFailure(uint32_t location, uint32_t kind) {
  return failureCode(location, kOutlineBufferModule, kind);
}

struct Point {
  int32_t x, y;
};

// Collects segments into the caller's record, then into an overflow array.
class OutlineBuffer {
 public:
  void start(MemoryServices* memory, Status* status, FCM_OutlineRecord* record, uint32_t curveMode) {
    memory_ = memory;
    status_ = status;
    record_ = record;
    curveMode_ = curveMode == 0 ? 2 : curveMode;
    written_ = 0;
    limitWords_ = (uint64_t(record->capacity) + 3) / 4;
    if (record->words == nullptr) limitWords_ = 0;
    overflowCount_ = 0;
    record->moves = record->lines = record->quadratics = record->cubics = 0;
    xMin_ = yMin_ = INT32_MAX;
    xMax_ = yMax_ = INT32_MIN;
    area_ = 0;
  }
  void release() {
    if (overflow_ != nullptr) memory_->release(memory_, overflow_);
    overflow_ = nullptr;
    overflowCapacity_ = overflowCount_ = 0;
  }

  void move(Point p) {
    store(kOutlineMove, &p, 1);
    ++record_->moves;
    last_ = start_ = p;
  }
  void line(Point p) {
    store(kOutlineLine, &p, 1);
    ++record_->lines;
    feed(&p, 1);
  }
  void cubic(Point c1, Point c2, Point e);
  void quadratic(Point c, Point e) {
    const Point pts[2] = {c, e};
    store(kOutlineQuadratic, pts, 2);
    ++record_->quadratics;
    feed(pts, 2);
  }

  // Appends the overflow words to the caller's block; false on failure.
  bool finish();
  int64_t area() const { return area_; }
  bool hasBox() const { return xMax_ >= xMin_ && yMax_ >= yMin_; }
  void box(FCM_OutlineRecord& r) const {
    r.xMin = xMin_;
    r.yMin = yMin_;
    r.xMax = xMax_;
    r.yMax = yMax_;
  }

 private:
  void store(uint32_t kind, const Point* pts, uint32_t n);
  void feed(const Point* pts, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      xMin_ = std::min(xMin_, pts[i].x);
      yMin_ = std::min(yMin_, pts[i].y);
      xMax_ = std::max(xMax_, pts[i].x);
      yMax_ = std::max(yMax_, pts[i].y);
    }
    const Point e = pts[n - 1];
    // Only the sign matters: a hostile outline's sum saturates, never wraps.
    const int64_t term = (int64_t(last_.x) * e.y - int64_t(e.x) * last_.y) >> 16;
    if (__builtin_add_overflow(area_, term, &area_)) area_ = term < 0 ? INT64_MIN : INT64_MAX;
    last_ = e;
  }
  void cubicAsQuadratics(Point p0, Point p1, Point p2, Point p3);

  MemoryServices* memory_ = nullptr;
  Status* status_ = nullptr;
  FCM_OutlineRecord* record_ = nullptr;
  uint32_t curveMode_ = 2;
  uint64_t written_ = 0;
  uint64_t limitWords_ = 0;
  uint32_t* overflow_ = nullptr;
  uint64_t overflowCount_ = 0;
  uint64_t overflowCapacity_ = 0;
  int32_t xMin_, yMin_, xMax_, yMax_;
  int64_t area_ = 0;
  Point last_{}, start_{};

  friend class FlattenSink;
};

class FlattenSink final : public SegmentSink {
 public:
  explicit FlattenSink(OutlineBuffer& buffer) : buffer_(buffer) {}
  void emit(const LineSegment& l) override { buffer_.line({l.x1, l.y1}); }

 private:
  OutlineBuffer& buffer_;
};

void OutlineBuffer::store(uint32_t kind, const Point* pts, uint32_t n) {
  if (*status_ != 0) return;
  const uint32_t words = 1 + 2 * n;
  uint32_t w[7];
  w[0] = kind;
  for (uint32_t i = 0; i < n; ++i) {
    w[1 + 2 * i] = uint32_t(pts[i].x);
    w[2 + 2 * i] = uint32_t(pts[i].y);
  }
  if (overflowCount_ == 0 && (limitWords_ - written_) * 4 > kLargestSegmentBytes) {
    std::memcpy(record_->words + written_, w, words * 4);
    written_ += words;
    return;
  }
  if (overflowCount_ + words > overflowCapacity_) {
    const uint64_t grown = overflowCapacity_ * 2 + 64;
    if (grown * 4 > UINT32_MAX) {
      setStatus(*status_, bufferFailure(1, kOutlineBufferFull));
      return;
    }
    void* block = overflow_;
    if (!reallocateBlock(*memory_, block, grown * 4, *status_, bufferFailure(2, kOutlineBufferFull))) return;
    overflow_ = static_cast<uint32_t*>(block);
    overflowCapacity_ = grown;
  }
  std::memcpy(overflow_ + overflowCount_, w, words * 4);
  overflowCount_ += words;
}

void OutlineBuffer::cubic(Point c1, Point c2, Point e) {
  const Point s = last_;
  if (curveMode_ == 1) {
    cubicAsQuadratics(s, c1, c2, e);
    return;
  }
  if (curveMode_ == 3) {
    FlattenSink sink(*this);
    const CubicSegment seg{s.x, s.y, c1.x, c1.y, c2.x, c2.y, e.x, e.y, kOutlineCubic};
    if (flattenCubic(sink, seg, 0) == 0) setStatus(*status_, bufferFailure(3, kCharstringRefused));
    return;
  }
  const Point pts[3] = {c1, c2, e};
  store(kOutlineCubic, pts, 3);
  ++record_->cubics;
  feed(pts, 3);
}

// Equal parameter steps, each one quadratic through the step's end points
// with the control point from the derivatives at both ends.
void OutlineBuffer::cubicAsQuadratics(Point p0, Point p1, Point p2, Point p3) {
  static constexpr int32_t kPieceLimits[] = {1,    80,    270,   640,   1250,  2160,  3430, 5120,
                                             7290, 10000, 13310, 17280, 21970, 27440, 65535};
  const auto third = [](int32_t a, int32_t b, int32_t c, int32_t d) {
    return std::llabs(-int64_t(a) + 3 * int64_t(b) - 3 * int64_t(c) + d);
  };
  const int64_t g64 = std::max(third(p0.x, p1.x, p2.x, p3.x), third(p0.y, p1.y, p2.y, p3.y));
  const int64_t g = (g64 + 0xFFFF) >> 16;
  int64_t n = 15;
  for (int i = 0; i < 15; ++i) {
    if (g <= kPieceLimits[i]) {
      n = i + 1;
      break;
    }
  }
  const auto at = [&](int64_t k, int32_t a, int32_t b, int32_t c, int32_t d) {
    const int64_t j = n - k;
    const __int128 num = __int128(j * j * j) * a + __int128(3 * j * j * k) * b + __int128(3 * j * k * k) * c +
                         __int128(k * k * k) * d;
    const int64_t den = n * n * n;
    return int64_t(num >= 0 ? (num + den / 2) / den : (num - den / 2) / den);
  };
  // n² × P'(k/n) / 3, kept exact.
  const auto slope = [&](int64_t k, int32_t a, int32_t b, int32_t c, int32_t d) {
    const int64_t j = n - k;
    return j * j * (int64_t(b) - a) + 2 * j * k * (int64_t(c) - b) + k * k * (int64_t(d) - c);
  };
  Point from = p0;
  for (int64_t k = 0; k < n; ++k) {
    const Point to = k + 1 == n ? p3
                                : Point{outlineSaturate(at(k + 1, p0.x, p1.x, p2.x, p3.x)),
                                        outlineSaturate(at(k + 1, p0.y, p1.y, p2.y, p3.y))};
    // h × (P'(u0) − P'(u1)) / 4 = 3 (s0 − s1) / (4 n³) with s = n² P' / 3.
    const int64_t den = 4 * n * n * n;
    const int64_t dx = 3 * (slope(k, p0.x, p1.x, p2.x, p3.x) - slope(k + 1, p0.x, p1.x, p2.x, p3.x));
    const int64_t dy = 3 * (slope(k, p0.y, p1.y, p2.y, p3.y) - slope(k + 1, p0.y, p1.y, p2.y, p3.y));
    const Point c{outlineSaturate((int64_t(from.x) + to.x) / 2 + dx / den),
                  outlineSaturate((int64_t(from.y) + to.y) / 2 + dy / den)};
    quadratic(c, to);
    from = to;
  }
}

bool OutlineBuffer::finish() {
  FCM_OutlineRecord& r = *record_;
  if (overflowCount_ != 0 && *status_ == 0) {
    const uint64_t total = written_ + overflowCount_;
    void* block = r.words;
    if (total * 4 > UINT32_MAX ||
        !reallocateBlock(*memory_, block, total * 4, *status_, bufferFailure(4, kOutlineBufferFull))) {
      setStatus(*status_, bufferFailure(5, kOutlineBufferFull));
    } else {
      r.words = static_cast<uint32_t*>(block);
      std::memcpy(r.words + written_, overflow_, overflowCount_ * 4);
      written_ = total;
      r.capacity = uint32_t(total * 4);
    }
  }
  overflowCount_ = 0;
  r.wordCount = uint32_t(written_);
  return *status_ == 0;
}

// Stem darkening's state for one pass over a glyph: the amounts (font
// units), the reverse flag of the orientation pass and the miter limit.
struct Darkening {
  int32_t x = 0, y = 0;
  bool reverse = false;
  bool on() const { return x != 0 || y != 0; }
};

// The path builder: the charstring's font-unit points through the combined
// matrix into device space. With hinting on and no rotation (the matrix's
// b is 0) y goes through the hint map, whose scale is d's magnitude, and
// then d's sign; x is only transformed. Under a quarter turn (a and d 0) y
// goes through the map at c's magnitude into device x. With darkening each segment is
// offset in character space by its direction and held back until the next
// one shows where the two meet.
class PathBuilder final : public FCM_PathSink {
 public:
  PathBuilder(OutlineBuffer& buffer, const int32_t matrix[4], Point translation,
              const FCM_CffPrivate* hinting, Darkening darkening)
      : buffer_(buffer),
        translation_(translation),
        quarterTurn_(matrix[0] == 0 && matrix[3] == 0),
        hinting_(hinting != nullptr && (matrix[1] == 0 || quarterTurn_)),
        darkening_(darkening),
        topRaise_(outlineSaturate(2 * int64_t(darkening.y))),
        miterLimit_(outlineSaturate(2 * std::max(std::llabs(darkening.x), std::llabs(darkening.y)))) {
    std::memcpy(m_, matrix, sizeof m_);
    // The scale of character y: d's, or c's under a quarter turn (y turns into device x).
    const int32_t yScale = quarterTurn_ ? m_[2] : m_[3];
    if (hinting_) FCM_BuildBlueZones(zones_, *hinting, yScale < 0 ? -yScale : yScale, topRaise_);
  }
  void hints(const FCM_Stem* stems, uint32_t count, const uint8_t* mask, uint32_t maskBits) override {
    if (!hinting_) return;
    // The segment held back belongs to the old map.
    if (pending_) {
      emit(segment_);
      pending_ = false;
    }
    stemCount_ = std::min(count, kCharstringMaxStems);
    std::memcpy(stems_, stems, stemCount_ * sizeof(FCM_Stem));
    hasMask_ = mask != nullptr;
    maskBits_ = std::min(maskBits, kCharstringMaxStems);
    if (hasMask_) std::memcpy(mask_, mask, (maskBits_ + 7) / 8);
    mapPending_ = true;
  }
  void moveTo(int32_t x, int32_t y) override {
    closePath();
    characterStart_ = characterCurrent_ = {x, y};
    open_ = true;
    if (darkening_.on()) {
      movePending_ = true;
      return;
    }
    start_ = device(x, y);
    buffer_.move(start_);
    current_ = start_;
  }
  void lineTo(int32_t x, int32_t y) override {
    if (darkening_.on()) return darkenedLine({x, y});
    characterCurrent_ = {x, y};
    current_ = device(x, y);
    buffer_.line(current_);
  }
  void curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) override {
    if (darkening_.on()) return darkenedCurve({x1, y1}, {x2, y2}, {x3, y3});
    const Point c1 = device(x1, y1), c2 = device(x2, y2);
    characterCurrent_ = {x3, y3};
    current_ = device(x3, y3);
    buffer_.cubic(c1, c2, current_);
  }
  // The contour's start keeps the device point its own map gave it. A
  // hinted contour closes when it ends elsewhere in character space (a new
  // hint map may have moved its end onto or off its start); an unhinted one
  // when its device points differ, as the reference drawings do. A darkened
  // contour closes with a line back to its start in character space, then
  // its last segment meets its first.
  void closePath() override {
    if (!open_) return;
    open_ = false;
    if (darkening_.on()) return closeDarkened();
    const bool elsewhere =
        hinting_ ? characterCurrent_.x != characterStart_.x || characterCurrent_.y != characterStart_.y
                 : current_.x != start_.x || current_.y != start_.y;
    if (elsewhere) buffer_.line(start_);
    current_ = start_;
  }

 private:
  // An offset segment in character space: its points (start, the two
  // controls of a curve, end) and the directions it leaves and arrives in.
  struct Segment {
    DarkeningVector start, c1, c2, end;
    DarkeningVector in, out;
    bool curve;
  };

  static DarkeningVector shifted(Point p, DarkeningVector by) {
    return {outlineSaturate(int64_t(p.x) + by.x), outlineSaturate(int64_t(p.y) + by.y)};
  }
  static DarkeningVector direction(Point from, Point to) {
    return {outlineSaturate(int64_t(to.x) - from.x), outlineSaturate(int64_t(to.y) - from.y)};
  }
  static bool isZero(DarkeningVector v) { return v.x == 0 && v.y == 0; }
  DarkeningVector offsetOf(DarkeningVector d) const {
    return FCM_DarkeningOffset(d.x, d.y, darkening_.x, darkening_.y, darkening_.reverse);
  }

  void darkenedLine(Point to) {
    const DarkeningVector d = direction(characterCurrent_, to);
    if (isZero(d)) return;  // nothing to offset, and no direction to offset it by
    const DarkeningVector o = offsetOf(d);
    add({shifted(characterCurrent_, o), {}, {}, shifted(to, o), d, d, false});
    characterCurrent_ = to;
  }
  void darkenedCurve(Point c1, Point c2, Point to) {
    const Point from = characterCurrent_;
    // A leg of no length takes its direction from the next control point.
    DarkeningVector in = direction(from, c1);
    if (isZero(in)) in = direction(from, c2);
    if (isZero(in)) in = direction(from, to);
    DarkeningVector out = direction(c2, to);
    if (isZero(out)) out = direction(c1, to);
    if (isZero(out)) out = direction(from, to);
    if (isZero(in)) return;  // every point the same
    const DarkeningVector oIn = offsetOf(in), oOut = offsetOf(out);
    add({shifted(from, oIn), shifted(c1, oIn), shifted(c2, oOut), shifted(to, oOut), in, out, true});
    characterCurrent_ = to;
  }
  void add(Segment s) {
    if (movePending_) {
      movePending_ = false;
      contourStarted_ = true;
      start_ = deviceOf(s.start);
      buffer_.move(start_);
      current_ = start_;
      first_ = s;
    } else if (pending_) {
      join(segment_, s.start, s.in);
    } else {
      connect(s.start);
    }
    segment_ = s;
    pending_ = true;
  }
  // Emits the held segment, ending where it meets the one that starts at
  // b running along v, or unchanged with a connecting line to b.
  void join(Segment& old, DarkeningVector b, DarkeningVector v) {
    DarkeningVector meet;
    if ((old.end.x != b.x || old.end.y != b.y) &&
        FCM_JoinOffsetSegments(old.end, old.out, b, v, miterLimit_, meet)) {
      old.end = meet;
      emit(old);
      return;
    }
    emit(old);
    connect(b);
  }
  void connect(DarkeningVector to) {
    const Point p = deviceOf(to);
    if (p.x != current_.x || p.y != current_.y) buffer_.line(p);
    current_ = p;
  }
  void emit(const Segment& s) {
    current_ = deviceOf(s.end);
    if (s.curve) return buffer_.cubic(deviceOf(s.c1), deviceOf(s.c2), current_);
    buffer_.line(current_);
  }
  void closeDarkened() {
    if (characterCurrent_.x != characterStart_.x || characterCurrent_.y != characterStart_.y)
      darkenedLine(characterStart_);
    movePending_ = false;
    if (!contourStarted_) return;
    contourStarted_ = false;
    if (pending_) join(segment_, first_.start, first_.in);
    pending_ = false;
    // Back to the device point the move had: a hint mask since then may map
    // the same character point elsewhere.
    if (current_.x != start_.x || current_.y != start_.y) buffer_.line(start_);
    current_ = start_;
  }

  Point deviceOf(DarkeningVector p) { return device(p.x, p.y); }
  Point device(int32_t x, int32_t y) {
    const int32_t dx =
        outlineSaturate(((int64_t(x) * m_[0] + int64_t(y) * m_[2] + 0x8000) >> 16) + translation_.x);
    if (!hinting_)
      return {dx,
              outlineSaturate(((int64_t(x) * m_[1] + int64_t(y) * m_[3] + 0x8000) >> 16) + translation_.y)};
    if (mapPending_) {
      map_.build(zones_, stems_, stemCount_, hasMask_ ? mask_ : nullptr, maskBits_, topRaise_);
      mapPending_ = false;
    }
    const int64_t mapped = map_.map(y);
    if (quarterTurn_)
      return {outlineSaturate((m_[2] < 0 ? -mapped : mapped) + translation_.x),
              outlineSaturate(((int64_t(x) * m_[1] + 0x8000) >> 16) + translation_.y)};
    return {dx, outlineSaturate((m_[3] < 0 ? -mapped : mapped) + translation_.y)};
  }
  OutlineBuffer& buffer_;
  int32_t m_[4];
  Point translation_;
  Point start_{}, current_{};
  Point characterStart_{}, characterCurrent_{};
  bool open_ = false;
  bool quarterTurn_;  // x into device y and y into device x, nothing else
  bool hinting_;
  bool mapPending_ = true;
  bool hasMask_ = false;
  Darkening darkening_;
  int32_t topRaise_;
  int32_t miterLimit_;
  bool movePending_ = false;
  bool contourStarted_ = false;  // its move is out
  bool pending_ = false;
  Segment segment_{}, first_{};
  BlueZones zones_;
  HintMap map_;
  FCM_Stem stems_[kCharstringMaxStems];
  uint32_t stemCount_ = 0;
  uint8_t mask_[kCharstringMaxStems / 8] = {};
  uint32_t maskBits_ = 0;
};

}  // namespace

struct FCM_GlyphOutliner {
  MemoryServices* memory;
  MemoryServices* bufferMemory;
  Status status;
  uint32_t mode;
  uint32_t options;
  uint32_t curveMode;
  OutlineBuffer buffer;
  FCM_TableReader* table;
  FCM_CffProgram* program;
  int32_t multiplier;
  bool unusable;
  int32_t darkX = 0, darkY = 0;  // the last darkening amounts, font units
};

FCM_GlyphOutliner* FCM_NewGlyphOutliner(MemoryServices* memory, Status& status, ZVS_FCM_Font_* font,
                                        MemoryServices* bufferMemory, uint32_t mode, uint32_t options) {
  if (!FCM_HasCFFOutlines(font)) {
    setStatus(status, outlinerFailure(1, kUnsupportedFormat));
    return nullptr;
  }
  if (mode >= 3 || options >= 16) {
    setStatus(status, outlinerFailure(2, kInvalidInput));
    return nullptr;
  }
  void* block = allocateBlock(*memory, sizeof(FCM_GlyphOutliner), status, outlinerFailure(3, kOutOfMemory));
  if (block == nullptr) return nullptr;
  auto* o =
      new (block) FCM_GlyphOutliner{memory,          bufferMemory,          0,       mode,    options, 0,
                                    OutlineBuffer{}, FCM_GetCFFTable(font), nullptr, 1 << 16, false};
  o->program = FCM_OpenCFF(memory, o->status, o->table, font->fontIndex);
  if (o->program == nullptr) {
    setStatus(status, o->status);
    FCM_FreeGlyphOutliner(o);
    return nullptr;
  }
  o->program->status = &o->status;
  return o;
}

void FCM_FreeGlyphOutliner(FCM_GlyphOutliner* o) {
  if (o == nullptr) return;
  FCM_CloseCFF(o->program);
  o->buffer.release();
  MemoryServices* memory = o->memory;
  o->~FCM_GlyphOutliner();
  memory->release(memory, o);
}

void FCM_SetCurveMode(FCM_GlyphOutliner* o, Status& status, uint32_t curveMode) {
  if (curveMode >= 4) return setStatus(status, outlinerFailure(4, kInvalidInput));
  o->curveMode = curveMode;
}
void FCM_SetOutlinerOptions(FCM_GlyphOutliner* o, Status& status, uint32_t options) {
  if (options >= 16) return setStatus(status, outlinerFailure(5, kInvalidInput));
  o->options = options;
}
void FCM_SetOutlinerMode(FCM_GlyphOutliner* o, Status& status, uint32_t mode) {
  if (mode >= 3) return setStatus(status, outlinerFailure(6, kInvalidInput));
  o->mode = mode;
}

uint32_t FCM_GetOutlinerGlyphCount(FCM_GlyphOutliner* o) {
  return o == nullptr || o->unusable || o->program == nullptr ? 0 : FCM_GetGlyphCount(*o->program);
}

void FCM_GetGlyphOutline(FCM_GlyphOutliner* o, Status& status, uint32_t glyph, const FCM_GlyphTransform& t,
                         FCM_OutlineRecord& record) {
  const auto fail = [&](Status code) {
    setStatus(status, code);
    record.xMin = record.yMin = record.xMax = record.yMax = 0;
    record.moves = record.lines = record.quadratics = record.cubics = 0;
    record.wordCount = 0;
    record.penX = t.tx;
    record.penY = t.ty;
  };
  for (int64_t v : {int64_t(t.a), int64_t(t.b), int64_t(t.c), int64_t(t.d)})
    if (std::llabs(v) > kMaxMatrixEntry) return fail(outlinerFailure(7, kTransformOutOfRange));
  if (std::llabs(int64_t(t.tx)) > kMaxTranslation || std::llabs(int64_t(t.ty)) > kMaxTranslation)
    return fail(outlinerFailure(8, kTransformOutOfRange));
  if (o == nullptr || o->unusable || o->program == nullptr)
    return fail(outlinerFailure(9, kUnsupportedFormat));
  FCM_CffProgram& p = *o->program;
  o->status = 0;
  if (glyph >= FCM_GetGlyphCount(p)) return fail(outlinerFailure(10, kInvalidInput));
  if (!FCM_SelectFontDict(p, glyph)) return fail(o->status);

  // Combined matrix: FontMatrix (2.30) × transform (16.16).
  const int32_t* fm = p.fontMatrix;
  int32_t m[4] = {outlineSaturate(int64_t(mul30(fm[0], t.a)) + mul30(fm[1], t.c)),
                  outlineSaturate(int64_t(mul30(fm[0], t.b)) + mul30(fm[1], t.d)),
                  outlineSaturate(int64_t(mul30(fm[2], t.a)) + mul30(fm[3], t.c)),
                  outlineSaturate(int64_t(mul30(fm[2], t.b)) + mul30(fm[3], t.d))};
  if (o->multiplier > (1 << 16)) {
    m[0] = mul16(m[0], o->multiplier);
    m[1] = mul16(m[1], o->multiplier);
  }
  // Darkening, and the orientation pass: a glyph whose contours run against
  // the expected winding (clockwise outer contours under an upright matrix,
  // counter-clockwise under a mirrored one) would be thinned, so it is built
  // a second time with the directions reversed. Each glyph starts unreversed:
  // its outline never depends on the glyph drawn before it.
  Darkening darkening;
  if (o->options & kOutlineDarkening) {
    int64_t size = 0;
    for (int64_t v : {int64_t(t.a), int64_t(t.b), int64_t(t.c), int64_t(t.d)})
      size = std::max<int64_t>(size, std::llabs(v));
    const auto emFactor = [](int32_t entry) {
      return outlineSaturate((int64_t(entry) * 1000 + (1 << 13)) >> 14);
    };
    o->darkX = FCM_DarkeningAmount(o->darkX, p.priv.stdVW, emFactor(fm[0]), int32_t(size));
    o->darkY = FCM_DarkeningAmount(o->darkY, 0, emFactor(fm[3]), int32_t(size));
    darkening.x = o->darkX;
    darkening.y = o->darkY;
  }
  const int64_t determinant = int64_t(m[0]) * m[3] - int64_t(m[1]) * m[2];
  const int expected = determinant < 0 ? -1 : 1;
  int32_t width = 0;
  for (int pass = 0; pass < 2; ++pass) {
    o->buffer.start(o->bufferMemory, &o->status, &record, o->curveMode);
    PathBuilder builder(o->buffer, m, {t.tx, t.ty}, (o->options & kOutlineHinting) ? &p.priv : nullptr,
                        darkening);
    FCM_RunGlyphProgram(p, o->status, glyph, builder, width);
    const int64_t area = o->buffer.area();
    if (o->status != 0 || !darkening.on() || area == 0 || (area < 0 ? -1 : 1) == expected) break;
    darkening.reverse = true;
  }
  if (o->status != 0) {
    o->buffer.finish();
    return fail(o->status);
  }
  if (!o->buffer.finish()) return fail(o->status);
  // The advance keeps its fraction along an upright or quarter-turned
  // baseline (sub-pixel placement); the other direction, and both under any
  // other rotation, go to whole pixels.
  const auto whole = [](int64_t v) { return (v + 0x8000) & ~int64_t(0xFFFF); };
  const bool snapX = t.b != 0, snapY = t.b == 0 || t.a != 0;
  const int64_t advanceX = mul16(width, m[0]), advanceY = mul16(width, m[1]);
  record.penX = outlineSaturate(int64_t(t.tx) + (snapX ? whole(advanceX) : advanceX));
  record.penY = outlineSaturate(int64_t(t.ty) + (snapY ? whole(advanceY) : advanceY));
  if (o->buffer.hasBox()) {
    o->buffer.box(record);
  } else {
    record.xMin = record.yMin = record.xMax = record.yMax = 0;
  }
}

}  // namespace cts
