#include "text/glyphcore/ADFFontHints.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "gc/alloc/SystemMemory.h"
#include "text/glyphcore/ADFRenderImage.h"

namespace text {
namespace {

struct CodeClass {
  uint16_t first, last;
  uint8_t xWanted, yWanted;
  bool lower;
};

// {first, last, vertical edges, horizontal edges, lower case}, ascending.
constexpr CodeClass kCodeClasses[] = {
    {0x0021, 0x0021, 1, 0, false}, {0x0022, 0x0022, 2, 1, false}, {0x0023, 0x0023, 0, 2, false},
    {0x0024, 0x0024, 1, 0, false}, {0x0025, 0x0025, 2, 0, false}, {0x0026, 0x0027, 0, 0, false},
    {0x0028, 0x002A, 1, 0, false}, {0x002B, 0x002B, 1, 1, false}, {0x002C, 0x002C, 1, 0, false},
    {0x002D, 0x002D, 0, 1, false}, {0x002E, 0x002E, 1, 0, false}, {0x002F, 0x002F, 0, 0, false},
    {0x0030, 0x0030, 2, 0, false}, {0x0031, 0x0031, 1, 0, false}, {0x0032, 0x0033, 0, 0, false},
    {0x0034, 0x0035, 1, 0, false}, {0x0036, 0x0039, 0, 0, false}, {0x003A, 0x003B, 1, 2, false},
    {0x003C, 0x003C, 0, 0, false}, {0x003D, 0x003D, 0, 2, false}, {0x003E, 0x003E, 0, 0, false},
    {0x003F, 0x0040, 1, 0, false}, {0x0041, 0x0041, 0, 0, false}, {0x0042, 0x0042, 2, 0, false},
    {0x0043, 0x0043, 1, 0, false}, {0x0044, 0x0044, 2, 0, false}, {0x0045, 0x0047, 1, 0, false},
    {0x0048, 0x0048, 2, 0, false}, {0x0049, 0x004B, 1, 0, false}, {0x004C, 0x004C, 0, 0, false},
    {0x004D, 0x004F, 2, 0, false}, {0x0050, 0x0050, 1, 0, false}, {0x0051, 0x0051, 2, 0, false},
    {0x0052, 0x0052, 1, 0, false}, {0x0053, 0x0053, 0, 0, false}, {0x0054, 0x0054, 1, 0, false},
    {0x0055, 0x0055, 2, 0, false}, {0x0056, 0x0058, 0, 0, false}, {0x0059, 0x0059, 1, 0, false},
    {0x005A, 0x005A, 0, 0, false}, {0x005B, 0x005B, 1, 0, false}, {0x005C, 0x005C, 0, 0, false},
    {0x005D, 0x005D, 1, 0, false}, {0x005E, 0x005F, 0, 1, false}, {0x0060, 0x0060, 1, 1, false},
    {0x0061, 0x0067, 1, 0, true},  {0x0068, 0x0068, 2, 0, true},  {0x0069, 0x006B, 1, 0, true},
    {0x006C, 0x006C, 0, 0, true},  {0x006D, 0x006D, 3, 0, true},  {0x006E, 0x006F, 2, 0, true},
    {0x0070, 0x0072, 1, 0, true},  {0x0073, 0x0073, 0, 0, true},  {0x0074, 0x0074, 1, 0, true},
    {0x0075, 0x0075, 2, 0, true},  {0x0076, 0x007A, 0, 0, true},  {0x007B, 0x007D, 1, 0, false},
    {0x007E, 0x007E, 0, 1, false}, {0x00A1, 0x00A1, 1, 0, false}, {0x00A2, 0x00A2, 1, 0, true},
    {0x00A3, 0x00A3, 1, 0, false}, {0x00A4, 0x00A4, 2, 0, false}, {0x00A5, 0x00A6, 1, 0, false},
    {0x00A7, 0x00A7, 2, 0, false}, {0x00A8, 0x00A8, 2, 1, false}, {0x00A9, 0x00A9, 1, 0, false},
    {0x00AA, 0x00AB, 0, 0, false}, {0x00AC, 0x00AC, 1, 1, false}, {0x00AD, 0x00AD, 0, 1, false},
    {0x00AE, 0x00AE, 1, 0, false}, {0x00AF, 0x00AF, 0, 1, false}, {0x00B0, 0x00B0, 0, 0, false},
    {0x00B1, 0x00B1, 1, 2, false}, {0x00B2, 0x00B3, 0, 0, false}, {0x00B4, 0x00B4, 1, 0, false},
    {0x00B5, 0x00B5, 2, 0, true},  {0x00B6, 0x00B6, 1, 0, false}, {0x00B7, 0x00B7, 1, 1, false},
    {0x00B8, 0x00B8, 0, 0, false}, {0x00B9, 0x00B9, 1, 0, false}, {0x00BA, 0x00BE, 0, 0, false},
    {0x00BF, 0x00BF, 1, 0, false}, {0x00C0, 0x00C5, 0, 0, false}, {0x00C6, 0x00CF, 1, 0, false},
    {0x00D0, 0x00D6, 2, 0, false}, {0x00D7, 0x00D7, 0, 0, false}, {0x00D8, 0x00DC, 2, 0, false},
    {0x00DD, 0x00DD, 1, 0, false}, {0x00DE, 0x00DE, 1, 0, true},  {0x00DF, 0x00DF, 2, 0, false},
    {0x00E0, 0x00E5, 1, 0, true},  {0x00E6, 0x00E6, 2, 0, true},  {0x00E7, 0x00F0, 1, 0, true},
    {0x00F1, 0x00F6, 2, 0, true},  {0x00F7, 0x00F7, 1, 1, false}, {0x00F8, 0x00FC, 2, 0, true},
    {0x00FD, 0x00FE, 1, 0, true},  {0x00FF, 0x00FF, 0, 0, true},  {0x0100, 0x0100, 0, 0, false},
    {0x0101, 0x0101, 1, 0, true},  {0x0102, 0x0102, 0, 0, false}, {0x0103, 0x0103, 1, 0, true},
    {0x0104, 0x0104, 0, 0, false}, {0x0105, 0x0105, 1, 0, true},  {0x0106, 0x0106, 1, 0, false},
    {0x0107, 0x0107, 1, 0, true},  {0x0108, 0x0108, 1, 0, false}, {0x0109, 0x0109, 1, 0, true},
    {0x010A, 0x010A, 1, 0, false}, {0x010B, 0x010B, 1, 0, true},  {0x010C, 0x010C, 1, 0, false},
    {0x010D, 0x010D, 1, 0, true},  {0x010E, 0x010E, 2, 0, false}, {0x010F, 0x010F, 1, 0, true},
    {0x0110, 0x0110, 2, 0, false}, {0x0111, 0x0111, 1, 0, true},  {0x0112, 0x0112, 1, 0, false},
    {0x0113, 0x0113, 1, 0, true},  {0x0114, 0x0114, 1, 0, false}, {0x0115, 0x0115, 1, 0, true},
    {0x0116, 0x0116, 1, 0, false}, {0x0117, 0x0117, 1, 0, true},  {0x0118, 0x0118, 1, 0, false},
    {0x0119, 0x0119, 1, 0, true},  {0x011A, 0x011A, 1, 0, false}, {0x011B, 0x011B, 1, 0, true},
    {0x011C, 0x011C, 1, 0, false}, {0x011D, 0x011D, 1, 0, true},  {0x011E, 0x011E, 1, 0, false},
    {0x011F, 0x011F, 1, 0, true},  {0x0120, 0x0120, 1, 0, false}, {0x0121, 0x0121, 1, 0, true},
    {0x0122, 0x0122, 1, 0, false}, {0x0123, 0x0123, 1, 0, true},  {0x0124, 0x0124, 2, 0, false},
    {0x0125, 0x0125, 2, 0, true},  {0x0126, 0x0126, 2, 0, false}, {0x0127, 0x0127, 2, 0, true},
    {0x0128, 0x0128, 1, 0, false}, {0x0129, 0x0129, 1, 0, true},  {0x012A, 0x012A, 1, 0, false},
    {0x012B, 0x012B, 1, 0, true},  {0x012C, 0x012C, 1, 0, false}, {0x012D, 0x012D, 1, 0, true},
    {0x012E, 0x012E, 1, 0, false}, {0x012F, 0x012F, 1, 0, true},  {0x0130, 0x0130, 1, 0, false},
    {0x0131, 0x0131, 1, 0, true},  {0x0132, 0x0132, 2, 0, false}, {0x0133, 0x0133, 2, 0, true},
    {0x0134, 0x0134, 1, 0, false}, {0x0135, 0x0135, 1, 0, true},  {0x0136, 0x0136, 1, 0, false},
    {0x0137, 0x0138, 1, 0, true},  {0x0139, 0x0139, 1, 0, false}, {0x013A, 0x013A, 1, 0, true},
    {0x013B, 0x013B, 1, 0, false}, {0x013C, 0x013C, 1, 0, true},  {0x013D, 0x013D, 1, 0, false},
    {0x013E, 0x013E, 1, 0, true},  {0x013F, 0x013F, 1, 0, false}, {0x0140, 0x0140, 1, 0, true},
    {0x0141, 0x0141, 1, 0, false}, {0x0142, 0x0142, 1, 0, true},  {0x0143, 0x0143, 2, 0, false},
    {0x0144, 0x0144, 2, 0, true},  {0x0145, 0x0145, 2, 0, false}, {0x0146, 0x0146, 2, 0, true},
    {0x0147, 0x0147, 2, 0, false}, {0x0148, 0x0149, 2, 0, true},  {0x014A, 0x014A, 2, 0, false},
    {0x014B, 0x014B, 2, 0, true},  {0x014C, 0x014C, 2, 0, false}, {0x014D, 0x014D, 2, 0, true},
    {0x014E, 0x014E, 2, 0, false}, {0x014F, 0x014F, 2, 0, true},  {0x0150, 0x0150, 2, 0, false},
    {0x0151, 0x0151, 2, 0, true},  {0x0152, 0x0152, 2, 0, false}, {0x0153, 0x0153, 2, 0, true},
    {0x0154, 0x0154, 1, 0, false}, {0x0155, 0x0155, 1, 0, true},  {0x0156, 0x0156, 1, 0, false},
    {0x0157, 0x0157, 1, 0, true},  {0x0158, 0x0158, 1, 0, false}, {0x0159, 0x0159, 1, 0, true},
    {0x015A, 0x015A, 0, 0, false}, {0x015B, 0x015B, 0, 0, true},  {0x015C, 0x015C, 0, 0, false},
    {0x015D, 0x015D, 0, 0, true},  {0x015E, 0x015E, 0, 0, false}, {0x015F, 0x015F, 0, 0, true},
    {0x0160, 0x0160, 0, 0, false}, {0x0161, 0x0161, 0, 0, true},  {0x0162, 0x0162, 1, 0, false},
    {0x0163, 0x0163, 1, 0, true},  {0x0164, 0x0164, 1, 0, false}, {0x0165, 0x0165, 1, 0, true},
    {0x0166, 0x0166, 1, 0, false}, {0x0167, 0x0167, 1, 0, true},  {0x0168, 0x0168, 2, 0, false},
    {0x0169, 0x0169, 2, 0, true},  {0x016A, 0x016A, 2, 0, false}, {0x016B, 0x016B, 2, 0, true},
    {0x016C, 0x016C, 2, 0, false}, {0x016D, 0x016D, 2, 0, true},  {0x016E, 0x016E, 2, 0, false},
    {0x016F, 0x016F, 2, 0, true},  {0x0170, 0x0170, 2, 0, false}, {0x0171, 0x0171, 2, 0, true},
    {0x0172, 0x0172, 2, 0, false}, {0x0173, 0x0173, 2, 0, true},  {0x0174, 0x0174, 0, 0, false},
    {0x0175, 0x0175, 0, 0, true},  {0x0176, 0x0176, 1, 0, false}, {0x0177, 0x0177, 0, 0, true},
    {0x0178, 0x0178, 1, 0, false}, {0x0179, 0x0179, 0, 0, false}, {0x017A, 0x017A, 0, 0, true},
    {0x017B, 0x017B, 0, 0, false}, {0x017C, 0x017C, 0, 0, true},  {0x017D, 0x017D, 0, 0, false},
    {0x017E, 0x017E, 0, 0, true},  {0x017F, 0x017F, 1, 0, true},  {0x018F, 0x018F, 1, 0, false},
    {0x0192, 0x0192, 1, 0, true},  {0x01A0, 0x01A0, 2, 0, false}, {0x01A1, 0x01A1, 2, 0, true},
    {0x01AF, 0x01AF, 2, 0, false}, {0x01B0, 0x01B0, 2, 0, true},  {0x01CD, 0x01CD, 0, 0, false},
    {0x01CE, 0x01CE, 1, 0, true},  {0x01CF, 0x01CF, 1, 0, false}, {0x01D0, 0x01D0, 1, 0, true},
    {0x01D1, 0x01D1, 2, 0, false}, {0x01D2, 0x01D2, 2, 0, true},  {0x01D3, 0x01D3, 2, 0, false},
    {0x01D4, 0x01D4, 2, 0, true},  {0x01D5, 0x01D5, 2, 0, false}, {0x01D6, 0x01D6, 2, 0, true},
    {0x01D7, 0x01D7, 2, 0, false}, {0x01D8, 0x01D8, 2, 0, true},  {0x01D9, 0x01D9, 2, 0, false},
    {0x01DA, 0x01DA, 2, 0, true},  {0x01DB, 0x01DB, 2, 0, false}, {0x01DC, 0x01DC, 2, 0, true},
    {0x01FA, 0x01FA, 0, 0, false}, {0x01FB, 0x01FB, 1, 0, true},  {0x01FC, 0x01FC, 1, 0, false},
    {0x01FD, 0x01FD, 2, 0, true},  {0x01FE, 0x01FE, 2, 0, false}, {0x01FF, 0x01FF, 2, 0, true},
};

enum class Script { Latin, Arabic, Devanagari, Hebrew, Thai };

Script scriptOf(uint32_t c) {
  if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0xFB50 && c <= 0xFDFF) ||
      (c >= 0xFE70 && c <= 0xFEFF))
    return Script::Arabic;
  if (c >= 0x0900 && c <= 0x097F) return Script::Devanagari;
  if ((c >= 0x05D0 && c <= 0x05F4) || (c >= 0xFB1F && c <= 0xFB4F)) return Script::Hebrew;
  if (c >= 0x0E01 && c <= 0x0E5B) return Script::Thai;
  return Script::Latin;
}

CodeClass classOf(uint32_t c) {
  if (c >= 0x0021 && c <= 0x01FF) {
    const CodeClass* end = std::end(kCodeClasses);
    const CodeClass* it = std::upper_bound(std::begin(kCodeClasses), end, c,
                                           [](uint32_t v, const CodeClass& k) { return v < k.first; });
    if (it != std::begin(kCodeClasses) && c <= (it - 1)->last) return *(it - 1);
  }
  uint8_t x = 0;
  switch (scriptOf(c)) {
    case Script::Devanagari:
    case Script::Hebrew:
      x = 2;
      break;
    case Script::Arabic:
      x = 1;
      break;
    case Script::Thai:
      if ((c <= 0x0E30) || (c >= 0x0E32 && c <= 0x0E33) || (c >= 0x0E40 && c <= 0x0E46) || c >= 0x0E4F) x = 2;
      break;
    case Script::Latin:
      break;
  }
  return {uint16_t(c), uint16_t(c), x, 0, false};
}

struct PathFree {
  ADFCore* core;
  void operator()(ADFGlyphPath* p) const { ADFGlyphPathFree(core, p); }
};
using OwnedPath = std::unique_ptr<ADFGlyphPath, PathFree>;

// One outline from the callbacks, released when it goes out of scope.
class BorrowedOutline {
 public:
  BorrowedOutline(void* userData, void* context, uint32_t code, ADFGetOutline get, ADFReleaseOutline release)
      : m_userData(userData),
        m_context(context),
        m_code(code),
        m_release(release),
        m_outline(get ? get(userData, context, code) : nullptr) {}
  ~BorrowedOutline() {
    if (m_release) m_release(m_userData, m_context, m_code, m_outline);
  }
  BorrowedOutline(const BorrowedOutline&) = delete;
  BorrowedOutline& operator=(const BorrowedOutline&) = delete;
  ADFOutline* get() const { return m_outline; }

 private:
  void* m_userData;
  void* m_context;
  uint32_t m_code;
  ADFReleaseOutline m_release;
  ADFOutline* m_outline;
};

// A sample index of the path's bounds, kept within the grid.
int32_t boundIndex(int32_t samples, float fraction) {
  const float v = float(samples) * fraction;
  if (!(v > 0.0f)) return 0;
  return v >= float(samples) ? samples : int32_t(v);
}

// A height above a baseline from the second (or first) horizontal edge,
// 0 when too few edges or lower than 0.7 of the outline's height.
struct Measure {
  uint32_t code;
  int32_t axis, wanted;
  float* result;
  float base;  // the baseline reference of axis 1 measures
};

}  // namespace

void ADFFindEdges(ADFCore* core, const ADFGlyphPath* path, int32_t axis, int32_t width, int32_t height,
                  float threshold, float* work, int32_t* count, float* positions) {
  const int32_t wanted = *count;
  *count = 0;
  if (!path || width < 3 || height < 3 || (axis != 0 && axis != 1)) return;
  const int32_t n = std::max(width, height);
  float* profile = work + size_t(width) * height;
  std::fill_n(profile, n, 0.0f);
  auto widen = [](int32_t lo, int32_t hi, int32_t samples, int32_t* start, int32_t* end) {
    *start = lo < 2 ? 0 : lo - 2;
    *end = hi > samples - 3 ? samples - 1 : hi + 2;
  };
  int32_t xs, xe, ys, ye;
  widen(boundIndex(width, path->xmin), boundIndex(width, path->xmax), width, &xs, &xe);
  widen(boundIndex(height, path->ymin), boundIndex(height, path->ymax), height, &ys, &ye);
  ADFRenderDistanceImage(core, path, 4.0f, work, uint16_t(width), uint16_t(height));
  auto s = [&](int32_t x, int32_t y) { return work[size_t(y) * width + x]; };
  if (axis == 0) {
    for (int32_t x = xs + 1; x < xe; ++x) {
      for (int32_t y = ys + 1; y < ye; ++y) {
        const float l = s(x - 1, y), c = s(x, y), r = s(x + 1, y);
        if (l * r < 0.0f) {
          const float v = r - l - 3.0f * std::fabs(c);
          if (v > 0.0f) profile[x] += v;
        }
      }
      profile[x] *= float(width) / float(2 * (ye - ys + 1));
    }
  } else {
    for (int32_t x = xs + 1; x < xe; ++x) {
      for (int32_t y = ys + 1; y < ye; ++y) {
        const float a = s(x, y + 1), b = s(x, y - 1), c = s(x, y);
        if (a * b < 0.0f) {
          const float v = b - a - 3.0f * std::fabs(c);
          if (v > 0.0f) profile[y] += v;
        }
      }
    }
    for (int32_t y = ys + 1; y < ye; ++y) profile[y] *= float(height) / float(2 * (xe - xs + 1));
  }

  // Peaks in ascending order: one opens above the threshold, follows any
  // value at least as large and closes on a smaller one far enough away.
  int32_t peaks[kADFEdgeSamples];
  int32_t found = 0;
  bool open = false;
  float peakValue = 0.0f;
  int32_t peakIndex = 0;
  for (int32_t i = 0; i < n && found < kADFEdgeSamples; ++i) {
    const float v = profile[i];
    if (!open) {
      if (v > threshold) open = true, peakValue = v, peakIndex = i;
    } else if (v >= peakValue) {
      peakValue = v, peakIndex = i;
    } else if (float(i - peakIndex) / float(n) > 0.13f) {
      peaks[found++] = peakIndex;
      open = false;
    }
  }
  if (open && found < kADFEdgeSamples) peaks[found++] = peakIndex;

  if (found > wanted) {
    // The wanted number of the strongest, earlier first among equals, kept
    // in ascending order.
    bool keep[kADFEdgeSamples] = {};
    for (int32_t k = 0; k < wanted; ++k) {
      int32_t best = -1;
      for (int32_t i = 0; i < found; ++i)
        if (!keep[i] && (best < 0 || profile[peaks[i]] > profile[peaks[best]])) best = i;
      keep[best] = true;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < found; ++i)
      if (keep[i]) peaks[kept++] = peaks[i];
    found = std::max(wanted, 0);
  }
  for (int32_t i = 0; i < found; ++i) positions[i] = float(peaks[i]) / float(n);
  *count = found;
}

float ADFOutlineBaseline(void* userData, void* context, uint32_t code, ADFGetOutline getOutline,
                         ADFReleaseOutline releaseOutline) {
  const BorrowedOutline outline(userData, context, code, getOutline, releaseOutline);
  const ADFOutline* o = outline.get();
  if (!o || o->kind != kADFStrokeGlyph) return 0.0f;
  return o->ymin - o->strokeWidth * 0.5f;
}

ADFFontHints* ADFCreateFontHints(ADFCore* core, void* context, ADFGetOutline getOutline,
                                 ADFReleaseOutline releaseOutline) {
  auto* hints =
      static_cast<ADFFontHints*>(gc::systemNew(sizeof(ADFFontHints) + kADFHintWorkFloats * sizeof(float), 0));
  if (!hints) return nullptr;
  std::memset(hints, 0, sizeof *hints);
  hints->work = reinterpret_cast<float*>(hints + 1);
  void* userData = ADFCoreGetContext(core);
  hints->latinBase = ADFOutlineBaseline(userData, context, 0x005A, getOutline, releaseOutline);
  hints->arabicBase = ADFOutlineBaseline(userData, context, 0x0637, getOutline, releaseOutline);
  hints->hebrewBase = ADFOutlineBaseline(userData, context, 0x05D1, getOutline, releaseOutline);
  hints->thaiBase = ADFOutlineBaseline(userData, context, 0x0E1A, getOutline, releaseOutline);
  hints->devanagariBase = 0.0f;

  const Measure measures[] = {
      {0x005A, 1, 2, &hints->capHeight, hints->latinBase},
      {0x0915, 1, 1, &hints->devanagariTop, hints->devanagariBase},
      {0x05D3, 1, 1, &hints->hebrewTop, hints->hebrewBase},
      {0x0E1E, 1, 1, &hints->thaiTop, hints->thaiBase},
      {0x007A, 1, 2, &hints->xHeight, hints->latinBase},
      {0x004C, 0, 1, &hints->upperStemX, 0.0f},
      {0x006C, 0, 1, &hints->lowerStemX, 0.0f},
  };
  for (const Measure& m : measures) {
    const BorrowedOutline outline(userData, context, m.code, getOutline, releaseOutline);
    const OwnedPath path(ADFGlyphPathCreate(core, outline.get()), PathFree{core});
    float positions[2] = {0.0f, 0.0f};
    int32_t count = m.wanted;
    const int32_t w = m.axis == 0 ? kADFEdgeSamples : kADFEdgeAcross;
    const int32_t h = m.axis == 0 ? kADFEdgeAcross : kADFEdgeSamples;
    ADFFindEdges(core, path.get(), m.axis, w, h, kADFEdgeThreshold, hints->work, &count, positions);
    *m.result = 0.0f;
    if (!path || count < m.wanted) continue;
    const float s = path->scale;
    if (m.axis == 0) {
      *m.result = (positions[0] - path->offsetX) / s;
      continue;
    }
    const float value = (positions[m.wanted - 1] - (s * m.base + path->offsetY)) / s;
    const ADFOutline* o = outline.get();
    if (value >= 0.7f * (o->ymax - o->ymin)) *m.result = value;
  }
  return hints;
}

void ADFDestroyFontHints(ADFCore*, ADFFontHints* hints) {
  if (hints) gc::systemDelete(hints);
}

void ADFPackSnapHints(const float values[4], uint32_t flags, ADFOutline* outline) {
  for (int i = 0; i < 4; ++i) {
    uint16_t packed = 0;
    if (ADFPackFloat16(values[i], &packed) != 0) packed = 0;
    outline->packedHints[2 * i] = uint8_t(packed);
    outline->packedHints[2 * i + 1] = uint8_t(packed >> 8);
  }
  for (int i = 0; i < 4; ++i) outline->packedHints[8 + i] = uint8_t(flags >> (8 * i));
}

void ADFComputeSnapHints(ADFCore* core, const ADFFontHints* hints, ADFOutline* outline) {
  if (!outline) return;
  auto clearFlags = [&] { std::memset(outline->packedHints + 8, 0, 4); };
  if (!hints) return clearFlags();
  const uint32_t code = outline->charCode;
  const CodeClass k = classOf(code);
  const Script script = scriptOf(code);
  float yAnchor = hints->latinBase;
  float scriptTop = hints->capHeight;
  switch (script) {
    case Script::Arabic:
      yAnchor = hints->arabicBase;
      break;
    case Script::Devanagari:
      yAnchor = hints->devanagariBase, scriptTop = hints->devanagariTop;
      break;
    case Script::Hebrew:
      yAnchor = hints->hebrewBase, scriptTop = hints->hebrewTop;
      break;
    case Script::Thai:
      yAnchor = hints->thaiBase, scriptTop = hints->thaiTop;
      break;
    case Script::Latin:
      break;
  }
  const OwnedPath path(ADFGlyphPathCreate(core, outline), PathFree{core});
  if (!path) return clearFlags();
  const float s = path->scale;
  float positions[3] = {0.0f, 0.0f, 0.0f};

  float xAnchor = k.lower ? hints->lowerStemX : hints->upperStemX, xSize = 0.0f;
  int32_t count = k.xWanted;
  if (count > 0) {
    ADFFindEdges(core, path.get(), 0, kADFEdgeSamples, kADFEdgeAcross, kADFEdgeThreshold, hints->work, &count,
                 positions);
    if (count >= 1) xAnchor = (positions[0] - path->offsetX) / s;
    if (count >= 2) {
      xSize = (positions[1] - positions[0]) / s;
      if (s * xSize < 0.13f) xSize = 0.0f;
    }
  }
  float ySize = k.lower ? hints->xHeight : scriptTop;
  count = k.yWanted;
  if (count > 0) {
    ADFFindEdges(core, path.get(), 1, kADFEdgeAcross, kADFEdgeSamples, kADFEdgeThreshold, hints->work, &count,
                 positions);
    if (count >= 1) {
      ySize = std::fabs(positions[count - 1] - (s * yAnchor + path->offsetY)) / s;
      if (s * ySize < 0.13f && code != 0x005F) ySize = 0.0f;
    }
  }
  const float em = outline->emSize;
  const float values[4] = {xAnchor / em, yAnchor / em, xSize / em, ySize / em};
  ADFPackSnapHints(values, kADFHintX | kADFHintY, outline);
}

}  // namespace text
