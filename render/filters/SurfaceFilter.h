// SurfaceFilter: the bitmap filter base that display objects, cached surfaces
// and bitmap-data operations share, and SurfaceFilterList, the ordered list of
// filters a surface runs one after another.
//
// Invariants: a filter belongs to at most one list at a time and a list owns
// its filters (clearing it destroys them); a filter that is not in a list has
// null links, which construction and clone guarantee. growBounds never
// overflows a coordinate: every growth is computed in 64 bits and clamped to
// the 32-bit range.
#pragma once

#include <cstdint>
#include <memory>

#include "render/geometry/Geometry.h"

namespace render {

using player::SRECT;

// The platform's pixel surface; the filters' pixel work takes it.
class Canvas;

// The kind numbers that typeId answers; 9 is not used.
enum FilterKind : int32_t {
  kDropShadowKind = 0,
  kBlurKind = 1,
  kGlowKind = 2,
  kBevelKind = 3,
  kGradientGlowKind = 4,
  kConvolutionKind = 5,
  kColorMatrixKind = 6,
  kGradientBevelKind = 7,
  kDisplacementMapKind = 8,
  kShaderKind = 10,
};

// The factors by which a filter's own lengths are multiplied to reach pixels.
struct FilterScale {
  double x = 1.0, y = 1.0;
};

// The kind-specific inputs of applyDirect: the source-origin rectangle of the
// drop-shadow family, the map canvas and map rectangle of the displacement map.
struct DirectInputs {
  const SRECT* sourceOrigin = nullptr;
  Canvas* map = nullptr;
  const SRECT* mapRect = nullptr;
};

// What a filter's pixel work asks of the player that owns the source canvas.
// The caller of apply holds it for the run (a cached surface, a bitmap-data
// operation); filters keep no pointer to it.
class FilterHost {
 public:
  // The movie version whose rules the run follows.
  virtual int32_t effectiveMovieVersion() const = 0;
  // Whether a work bitmap of this many pixels may be made (the player's
  // bitmap-size rule).
  virtual bool isBitmapSizeAllowed(int64_t width, int64_t height) const = 0;
  // A temporary canvas for the source canvas's view (creation flag 0x100),
  // or null when none can be made.
  virtual std::unique_ptr<Canvas> createCanvas(int32_t width, int32_t height, int32_t format) = 0;

 protected:
  ~FilterHost() = default;
};

// A reference-counted object that filters share with their clones: the map
// bitmap of a displacement map and the compiled program of a shader filter.
// release drops one reference and destroys the object at the last one.
class SharedFilterInput {
 public:
  virtual void addUser() = 0;
  virtual void release() = 0;

 protected:
  ~SharedFilterInput() = default;
};

// The map bitmap of a displacement map: the shared bitmap-data core seen
// through what the filter reads of it.
class FilterMapBitmap : public SharedFilterInput {
 public:
  // The map's pixels; null when it has none (disposed, or never made).
  virtual Canvas* mapCanvas() = 0;
  // Brings the pixels up to date from their source before a run.
  virtual void reloadFromSource() = 0;
  // A copy of the map resampled to width x height, kept by the map (valid
  // until the next call or a change of its pixels), or null when none can
  // be made.
  virtual Canvas* resampledCopy(int32_t width, int32_t height) = 0;

 protected:
  ~FilterMapBitmap() = default;
};

// How far `quality` box-blur passes of width 1 spread in total.
float blurQualityFactor(int32_t quality);

class SurfaceFilter {
 public:
  virtual ~SurfaceFilter();
  SurfaceFilter& operator=(const SurfaceFilter&) = delete;

  virtual int32_t typeId() const = 0;
  // Writes into out the rectangle the output can cover when the input covers
  // in; unit is one pixel in the rectangles' units. Not const: the
  // displacement map measures its map on first use.
  virtual void growBounds(const SRECT& objectBounds, const SRECT& in, SRECT* out, int32_t unit,
                          FilterScale scale) = 0;
  // The pixel work; each filter kind brings its own. Without it a filter
  // reports that it could not run. apply filters the srcRect area of src
  // into dst, where dstRect is growBounds of srcRect and srcBounds the part
  // of the source that holds image; false when a canvas cannot be locked or
  // a work area cannot be had. applyDirect is the pixel work alone, with the
  // canvases locked by the caller.
  virtual bool apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                     const SRECT& srcBounds, FilterScale scale, FilterHost& host);
  virtual bool applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                           const SRECT& srcBounds, FilterScale scale, const DirectInputs& inputs,
                           FilterHost& host);
  // The dotted script class name and the player library's class id of the
  // script object made for this filter.
  virtual const char* className() const = 0;
  virtual int32_t playerClassId() const = 0;
  // A filter of the same class and parameters, in no list.
  virtual std::unique_ptr<SurfaceFilter> clone() const = 0;
  // Same kind and equal parameters; a NaN parameter never compares equal.
  virtual bool equals(const SurfaceFilter& other) const = 0;

  SurfaceFilter* next() const { return m_next; }
  SurfaceFilter* prev() const { return m_prev; }
  // Debug builds mark a destroyed filter, so a list that still reaches one
  // stops at once.
  bool isAlive() const;

 protected:
  SurfaceFilter() = default;
  // Copies are the clones: parameters copied, links null.
  SurfaceFilter(const SurfaceFilter&) {}

 private:
  friend class SurfaceFilterList;
  SurfaceFilter* m_next = nullptr;
  SurfaceFilter* m_prev = nullptr;
#ifndef NDEBUG
  bool m_destroyed = false;
#endif
};

class SurfaceFilterList {
 public:
  SurfaceFilterList() = default;
  SurfaceFilterList(const SurfaceFilterList&) = delete;
  SurfaceFilterList& operator=(const SurfaceFilterList&) = delete;
  ~SurfaceFilterList() { clear(); }

  // Links the filter after the tail; the list owns it from now on.
  void append(std::unique_ptr<SurfaceFilter> filter);
  // Destroys every filter from the head on.
  void clear();
  // Replaces this list's filters by clones of the other's, in order; nothing
  // when the other is this list.
  void copyFrom(const SurfaceFilterList& other);
  // The same count and, pair by pair, the same kinds with equal parameters.
  bool equals(const SurfaceFilterList& other) const;

  SurfaceFilter* head() const { return m_head; }
  SurfaceFilter* tail() const { return m_tail; }
  int32_t count() const { return m_count; }

 private:
  SurfaceFilter* m_head = nullptr;
  SurfaceFilter* m_tail = nullptr;
  int32_t m_count = 0;
};

}  // namespace render
