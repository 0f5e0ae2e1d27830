// Fill preparation (RColor::buildCache and freeCache: solid, bitmap, gradient
// and shader fills) and the bitmap fill procedures: the span painter and the
// pixel builder that map each device pixel back into the bitmap and sample
// it in chunks that stay inside it, the direct copies into the canvas row
// and the direct source-over of transparent 1:1 rows.
//
// Invariant: while a bitmap fill's cache is valid its sampled bitmap is
// locked and its use record holds one count for the fill; freeCache gives
// both back exactly once. Interior chunks only ever hand the samplers
// positions whose integer parts lie inside the sampled bitmap.
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "render/bitmap/BitmapCacheItem.h"
#include "render/raster/Composite.h"
#include "render/raster/DensityFill.h"
#include "render/raster/RColor.h"
#include "render/raster/RasterContext.h"

namespace render {

namespace {

// Above this inverse scale (16.16) the fill shrinks the bitmap to half or
// less and samples the next mip level instead.
constexpr int64_t kMipThreshold = 0x1ffff;

int32_t toFixed(double v) { return int32_t(std::clamp<double>(std::lrint(v), INT32_MIN, INT32_MAX)); }

// Inverts a fill matrix (its a-d 16.16, translation in 1/65536 device
// pixel) into device pixels to fill units, a-d 16.16; the translation comes
// out in 1/65536 fill unit divided by translationDivisor. A singular matrix
// gives all zeros (every pixel samples the fill's origin).
MATRIX invertFillMatrix(const MATRIX& m, double translationDivisor) {
  const double a = player::matrixGetA(m), b = player::matrixGetB(m), c = player::matrixGetC(m),
               d = player::matrixGetD(m);
  const double det = a * d - b * c;
  MATRIX out{0, 0, 0, 0, 0, 0, player::kFixedForm};
  if (det == 0 || !std::isfinite(det)) return out;
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  out.a = toFixed(ia * 65536);
  out.b = toFixed(ib * 65536);
  out.c = toFixed(ic * 65536);
  out.d = toFixed(id * 65536);
  out.tx = toFixed(-(ia * double(m.tx) + ic * double(m.ty)) / translationDivisor);
  out.ty = toFixed(-(ib * double(m.tx) + id * double(m.ty)) / translationDivisor);
  return out;
}

double sumOfSquares(int32_t x, int32_t y) { return double(x) * x + double(y) * y; }

// The solid procedures and the packed pixel of the canvas format.
void prepareSolid(RColor& colour, const RasterContext& context) {
  colour.spanProcedure = solidSpanProcedure;
  colour.runProcedure = solidRunProcedure;
  const RunPixel& p = colour.pixel;
  const uint32_t r = p.red & 0xff, g = p.green & 0xff, b = p.blue & 0xff, a = p.alpha & 0xff;
  uint32_t packed = 0;
  switch (context.m_pixelFormat) {
    case kFormat555: {
      const uint32_t half = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
      packed = half | half << 16;
      break;
    }
    case kFormat24Bit:
      packed = b | g << 8 | r << 16;
      break;
    case kFormat32Opaque:
    case kFormat32Premultiplied:
      packed = a << 24 | r << 16 | g << 8 | b;
      break;
    default:
      break;
  }
  if (auto* cache = dynamic_cast<PackedSolidCache*>(colour.typeCache())) cache->packed = packed;
  else if (auto* record = dynamic_cast<SolidRecordCache*>(colour.typeCache())) {
    record->packed = packed;
    record->pixel = p;
  }
}

// A bitmap that cannot give pixels paints transparent black.
void becomeTransparentSolid(RColor& colour, const RasterContext& context) {
  colour.setType(kFillSolid);
  colour.pixel = {0, 0, 0, 0};
  colour.blend = kBlendTransparent;
  prepareSolid(colour, context);
}

bool canGivePixels(const SBitmapCore* core) {
  if (!core) return false;
  if (core->format == kBitmapPixelSource) return core->pixelSource != nullptr;
  return core->external || core->bits || core->cacheItem;
}

// Returns false when the fill became a transparent solid instead.
bool prepareBitmap(RColor& colour, RasterContext& context) {
  BitmapFillCache* info = colour.bitmapCache();
  info->mipLevel = 0;
  SBitmapCore* source = info->bitmap;
  if (!canGivePixels(source)) return becomeTransparentSolid(colour, context), false;

  MATRIX m = invertFillMatrix(info->matrix, 1);
  BitmapCacheList* cacheList = context.player() ? context.player()->bitmapCacheList() : nullptr;
  SBitmapCore* sampled = source;
  if (source->format >= kBitmap8Bit && source->format <= kBitmap32Bit) {
    const double smallest = std::min(
        {sumOfSquares(m.a, m.b), sumOfSquares(m.c, m.d), sumOfSquares(m.a, m.c), sumOfSquares(m.b, m.d)});
    for (int64_t s = int64_t(std::sqrt(smallest)); s > kMipThreshold; s /= 2) {
      SBitmapCore* level = sampled->getMipLevel(cacheList);
      if (!level) break;
      m.a /= 2, m.b /= 2, m.c /= 2, m.d /= 2, m.tx /= 2, m.ty /= 2;
      ++info->mipLevel;
      sampled = level;
    }
  }

  if (cacheList && sampled->cacheItem) cacheList->markItemUsed(sampled->cacheItem);
  sampled->lockingForFill = true;
  sampled->lockBits();
  sampled->lockingForFill = false;
  if (sampled->format != kBitmapPixelSource && !sampled->external && !sampled->publishedBits) {
    sampled->unlockBits();
    return becomeTransparentSolid(colour, context), false;
  }

  info->useRecord = source->attachUseRecord();
  info->sampled = sampled;
  info->inverse = m;
  const bool transparent = colour.blend != kBlendOpaque;
  buildFillTransformTable(info->transform, context.m_movieVersion, &info->transformTable, !transparent);

  const bool version8 = context.m_movieVersion >= 8;
  info->samplerState = 0;
  info->samplerOffsetX = info->samplerOffsetY = 0;
  if (version8) {
    info->samplerState = kSamplerVersion8 | ((context.m_qualityFlags & 4) ? kSamplerBestQuality : 0);
    info->samplerOffsetX = std::min({m.a, m.c, 0});
    info->samplerOffsetY = std::min({m.b, m.d, 0});
  }
  // One bitmap pixel per device pixel across, unrotated: the movie's version
  // decides whether a fractional translation still point-samples.
  const auto whole = [](int32_t v) { return (std::abs(v) + 15) & ~31; };
  const bool oneToOne = whole(m.a) == 0x10000 && whole(m.b) == 0 && m.b == 0 && m.c == 0 &&
                        (!version8 || ((m.tx | m.ty) & 0xffff) == 0);
  const bool point = sampled->format == kBitmapPixelSource || !(context.m_qualityFlags & 1) ||
                     (info->flags & kBitmapFillNotSmoothed) || oneToOne;
  const double lengthX = std::sqrt(sumOfSquares(m.a, m.c)), lengthY = std::sqrt(sumOfSquares(m.b, m.d));
  BitmapFilter filter = BitmapFilter::kPoint;
  if (point) {
    if (version8) {
      info->samplerOffsetX += int32_t(std::lrint(lengthX / 2));
      info->samplerOffsetY += int32_t(std::lrint(lengthY / 2));
    }
  } else {
    info->samplerState |= kSamplerSmoothing;
    filter = version8 ? BitmapFilter::kBilinear8
                      : (transparent ? BitmapFilter::kBilinearTransparent : BitmapFilter::kBilinearOpaque);
    // At best quality a footprint wider than a pixel one way is averaged.
    const bool minified =
        std::max(std::abs(m.a), std::abs(m.c)) > 0x10000 || std::max(std::abs(m.b), std::abs(m.d)) > 0x10000;
    if (version8 && (info->samplerState & kSamplerBestQuality) && minified)
      filter = BitmapFilter::kAreaAverage8;
    if (version8) {
      info->samplerOffsetX -= int32_t(std::lrint((65536 - lengthX) / 2));
      info->samplerOffsetY -= int32_t(std::lrint((65536 - lengthY) / 2));
    }
  }
  info->fetch = bitmapFetchProcedure(sampled->format, filter);
  info->copy = filter == BitmapFilter::kPoint && !info->transformTable
                   ? bitmapCopyProcedure(context.m_pixelFormat, sampled->format)
                   : nullptr;
  info->fetchContext = {
      sampled, m.a, m.b, sampled->colorTable, m.c, m.d, bool(info->flags & kBitmapFillClipped), transparent};
  info->sample = bitmapSampleRun;
  colour.spanProcedure = bitmapPaintSpan;
  colour.runProcedure = bitmapRunProcedure;
  return true;
}

// Mapped bitmaps (type 6) without usable pixels paint their own colour as
// a solid; otherwise the bitmap is locked and held like a bitmap fill's.
void prepareMappedBitmap(RColor& colour, RasterContext& context) {
  PerspectiveFillCache* info = colour.perspectiveCache();
  SBitmapCore* bitmap = info->bitmap;
  const auto becomeSolid = [&] {
    colour.setType(kFillSolid);
    prepareSolid(colour, context);
  };
  if (!canGivePixels(bitmap)) return becomeSolid();
  if (context.player() && bitmap->cacheItem)
    if (BitmapCacheList* cacheList = context.player()->bitmapCacheList())
      cacheList->markItemUsed(bitmap->cacheItem);
  bitmap->lockingForFill = true;
  bitmap->lockBits();
  bitmap->lockingForFill = false;
  if (bitmap->format != kBitmapPixelSource && !bitmap->external && !bitmap->publishedBits) {
    bitmap->unlockBits();
    return becomeSolid();
  }
  info->useRecord = bitmap->attachUseRecord();
  info->palette = bitmap->colorTable;
  const bool transparent = colour.blend != kBlendOpaque;
  buildFillTransformTable(info->transform, context.m_movieVersion, &info->transformTable, !transparent);
  info->samplerState = 0;
  if (context.m_movieVersion >= 8)
    info->samplerState = kSamplerVersion8 | ((context.m_qualityFlags & 4) ? kSamplerBestQuality : 0);
  const bool point = bitmap->format == kBitmapPixelSource || !(context.m_qualityFlags & 1) ||
                     (info->flags & kBitmapFillNotSmoothed);
  if (!point) info->samplerState |= kSamplerSmoothing;
  info->sample = perspectiveSampleRun;
  colour.spanProcedure = perspectiveSpan;
  colour.runProcedure = perspectiveRunProcedure;
}

// Gradient fills take their ramp from the player; without one they paint
// with the solid procedures and stay unprepared, so the next paint asks again.
bool prepareGradient(RColor& colour, RasterContext& context) {
  GradientFillCache* info = colour.gradientCache();
  info->ramp = context.player() ? context.player()->getGradientRamp(*info) : nullptr;
  info->rowMemo.ramp = nullptr;
  if (!info->ramp) {
    prepareSolid(colour, context);
    return false;
  }
  // Pixels * 256 to the gradient square * 256.
  info->inverse = invertFillMatrix(info->matrix, 256);
  colour.spanProcedure = gradientSpan;
  colour.runProcedure = gradientRunProcedure;
  return true;
}

void prepareShader(RColor& colour, RasterContext& context) {
  ShaderFillCache* info = colour.shaderCache();
  const MATRIX m = invertFillMatrix(info->matrix, 1);
  info->inverse = m;
  // Sample at the centre of each pixel's footprint, from its smaller corner.
  const auto offset = [](int32_t first, int32_t second) {
    const double length = std::sqrt(sumOfSquares(first, second));
    return -int32_t(std::lrint((65536 - length) / 2)) + std::min({first, second, 0});
  };
  info->offsetX = offset(m.a, m.c);
  info->offsetY = offset(m.b, m.d);
  buildFillTransformTable(info->transform, context.m_movieVersion, &info->transformTable,
                          colour.blend == kBlendOpaque);
  colour.spanProcedure = shaderSpan;
  colour.runProcedure = shaderRunProcedure;
}

// The number of pixels, at most left, from p stepping by s before the
// position leaves [0, limit); at least 1 for a position inside.
int32_t chunkLength(int64_t p, int64_t s, int64_t limit, int32_t left) {
  int64_t n = left;
  if (s > 0) n = (s + limit - p - 1) / s;
  else if (s < 0) n = (s - p + 1) / s;
  return int32_t(std::clamp<int64_t>(n, 1, left));
}

int32_t wrapInto(int64_t p, int64_t limit) {
  p %= limit;
  return int32_t(p < 0 ? p + limit : p);
}

// Gives back a prepared fill's lock on the bitmap it sampled (while the
// use record still names a bitmap) and its count on the use record.
void releaseBitmapHold(BitmapUseRecord** record, SBitmapCore* sampled) {
  if (!*record) return;
  if ((*record)->bitmap && sampled) sampled->unlockBits();
  releaseUseRecord(*record, false);
  *record = nullptr;
}

}  // namespace

void RColor::buildCache() {
  if (state & kColorCacheValid) return;
  RasterContext* context = m_context;
  if (!context || !context->m_canvas) {
    spanProcedure = doNothingSpan;
    runProcedure = doNothingRun;
    return;
  }
  switch (fillType) {
    case kFillSolid:
      prepareSolid(*this, *context);
      break;
    case kFillBitmap:
      prepareBitmap(*this, *context);
      break;
    case kFillGradient:
      if (!prepareGradient(*this, *context)) return;
      break;
    case kFillShader:
      prepareShader(*this, *context);
      break;
    case kFillPerspective:
      prepareMappedBitmap(*this, *context);
      break;
    case kFillCoverageClipped:
    case kFillCoverage:
      spanProcedure = densitySpan;
      runProcedure = densityRunProcedure;
      break;
    default:
      break;
  }
  state |= kColorCacheValid;
  fetchKey = 0x80008000;
}

void RColor::freeCache() {
  // The blend-stack copy goes with the cache, prepared or not.
  freeOwnLayerRecord();
  if (!(state & kColorCacheValid)) return;
  state &= uint8_t(~kColorCacheValid);
  if (BitmapFillCache* info = bitmapCache()) {
    releaseBitmapHold(&info->useRecord, info->sampled);
    info->sampled = nullptr;
    info->fetch = nullptr;
    info->copy = nullptr;
    delete std::exchange(info->transformTable, nullptr);
  } else if (PerspectiveFillCache* mapped = perspectiveCache()) {
    releaseBitmapHold(&mapped->useRecord, mapped->bitmap);
    mapped->sample = nullptr;
    delete std::exchange(mapped->transformTable, nullptr);
  } else if (GradientFillCache* gradient = gradientCache()) {
    if (gradient->ramp && m_context && m_context->player())
      m_context->player()->releaseGradientRamp(*gradient);
    gradient->ramp = nullptr;
    gradient->rowMemo.ramp = nullptr;
  } else if (RDensityInfo* density = densityInfo()) {
    density->release();
    density->init();
  } else if (ShaderFillCache* shaderInfo = shaderCache()) {
    delete std::exchange(shaderInfo->transformTable, nullptr);
  }
}

namespace {

// The bitmap position (16.16) of pixel x of the current row.
void startPosition(const BitmapFillCache& info, int32_t x, int32_t row, int32_t* u, int32_t* v) {
  player::SPOINT p;
  player::matrixTransformPoint(info.inverse, {player::wrapMul(x, 65536), player::wrapMul(row, 65536)}, &p);
  *u = p.x, *v = p.y;
  if (info.samplerState & kSamplerVersion8) {
    *u = player::wrapAdd(*u, info.samplerOffsetX);
    *v = player::wrapAdd(*v, info.samplerOffsetY);
  }
}

// Walks pixels x1..x2-1 of the current row through the bitmap: the edge
// pixels of a clipped fill go one by one to edge(index, pixel) through the
// edge-safe samplers; the rest go in chunks that stay inside the bitmap to
// interior(u, v, index, count), which advances the position.
template <class Edge, class Interior>
void walkRow(const BitmapFillCache& info, int32_t x1, int32_t x2, int32_t row, Edge edge, Interior interior) {
  const SBitmapCore& bitmap = *info.sampled;
  const BitmapFetchContext& fetch = info.fetchContext;
  const int32_t W = bitmap.width, H = bitmap.height;
  int32_t u, v;
  startPosition(info, x1, row, &u, &v);
  const int64_t du = fetch.du, dv = fetch.dv;
  int32_t begin = 0, end = x2 - x1;

  if (info.flags & kBitmapFillClipped) {
    const bool smooth = info.samplerState & kSamplerSmoothing;
    const bool version8 = info.samplerState & kSamplerVersion8;
    const auto safe = [&](int64_t pu, int64_t pv) {
      if (version8) return pu > 0xffff && pv > 0xffff && (pu >> 16) < W - 1 && (pv >> 16) < H - 1;
      return pu >= 0 && pv >= 0 && (pu >> 16) < W - smooth && (pv >> 16) < H - smooth;
    };
    const auto sample = [&](int64_t pu, int64_t pv) {
      RunPixel to;
      if (smooth && version8) bitmapSampleBilinearEdge8(bitmap, int32_t(pu), int32_t(pv), &to, fetch);
      else if (smooth) bitmapSampleBilinearEdge(bitmap, fetch.palette, int32_t(pu), int32_t(pv), &to);
      else bitmapSampleClamped(bitmap, fetch.palette, int32_t(pu >> 16), int32_t(pv >> 16), &to);
      return to;
    };
    for (; begin < end && !safe(u, v); ++begin) {
      edge(begin, sample(u, v));
      u = int32_t(u + du), v = int32_t(v + dv);
    }
    for (; end > begin; --end) {
      const int64_t pu = u + du * (end - 1 - begin), pv = v + dv * (end - 1 - begin);
      if (safe(pu, pv)) break;
      edge(end - 1, sample(pu, pv));
    }
    if (begin < end) interior(u, v, begin, end - begin);
    return;
  }
  // Repeating fills wrap with a period one 1/65536 short of the bitmap.
  const int64_t limitU = int64_t(W) * 65536 - 1, limitV = int64_t(H) * 65536 - 1;
  // Before each chunk the position goes back into [0, limit), or into
  // (0, limit] for a negative step, so that every chunk holds a pixel.
  for (int32_t i = begin; i < end;) {
    u = wrapInto(u, limitU), v = wrapInto(v, limitV);
    if (u == 0 && du < 0) u = int32_t(limitU);
    if (v == 0 && dv < 0) v = int32_t(limitV);
    const int32_t n = std::min(chunkLength(u, du, limitU, end - i), chunkLength(v, dv, limitV, end - i));
    interior(u, v, i, n);
    i += n;
  }
}

}  // namespace

void bitmapSampleRun(RColor* colour, int32_t x1, int32_t x2, RunPixel* out) {
  const BitmapFillCache* info = colour->bitmapCache();
  const RasterContext* context = colour->context();
  if (!info || !info->sampled || !info->fetch || !context || x2 <= x1) return;
  walkRow(
      *info, x1, x2, context->m_pixelRow, [&](int32_t i, const RunPixel& p) { out[i] = p; },
      [&](int32_t& u, int32_t& v, int32_t i, int32_t n) {
        info->fetch(info->fetchContext, u, v, n, out + i);
      });
}

void bitmapBuildPixels(RColor* colour, int32_t x1, int32_t x2, RunPixel* out) {
  bitmapSampleRun(colour, x1, x2, out);
  const BitmapFillCache* info = colour->bitmapCache();
  if (info && info->sampled && info->transformTable)
    applyColorTransformToRun(*info->transformTable, out, x2 - x1);
}

bool bitmapCompositeDirect(RColor* colour, int32_t x1, int32_t x2, RunPixel* run) {
  const BitmapFillCache* info = colour->bitmapCache();
  const RasterContext* context = colour->context();
  if (!info || !info->sampled || !context || colour->blend != kBlendTransparent || info->transformTable ||
      (info->samplerState & kSamplerSmoothing) || info->sampled->format != kBitmap32Bit ||
      info->fetchContext.du != 0x10000 || info->fetchContext.dv != 0)
    return false;
  const SBitmapCore& bitmap = *info->sampled;
  const int32_t n = x2 - x1;
  int32_t u, v;
  startPosition(*info, x1, context->m_pixelRow, &u, &v);
  if (u < 0 || int64_t(u) > (int64_t(bitmap.width) - n) * 65536 || v < 0 ||
      int64_t(v) > int64_t(bitmap.height) * 65536 - 1)
    return false;
  const uint8_t* row = bitmap.publishedBits + int64_t(v >> 16) * bitmap.rowBytes;
  compositeOverWords(reinterpret_cast<const uint32_t*>(row) + (u >> 16), run, n);
  return true;
}

void bitmapPaintSpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag) {
  const BitmapFillCache* info = colour->bitmapCache();
  RasterContext* context = colour->context();
  if (!info || !info->copy || !info->sampled || !context) {
    paintSpanInChunks(colour, x1, x2, flag, bitmapBuildPixels);
    return;
  }
  // Point-sampled without a colour transform: straight into the canvas row.
  uint8_t* row = context->m_rowPointer;
  const int32_t bytes = pixelFormatBytes(context->m_pixelFormat);
  walkRow(
      *info, x1, x2, context->m_pixelRow,
      [&](int32_t i, const RunPixel& p) { context->m_spans.write(context, x1 + i, x1 + i + 1, &p, flag); },
      [&](int32_t& u, int32_t& v, int32_t i, int32_t n) {
        info->copy(info->fetchContext, u, v, n, row + ptrdiff_t(x1 + i + context->m_xOrigin) * bytes);
      });
}

}  // namespace render
