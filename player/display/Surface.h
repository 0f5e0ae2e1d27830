// coreplayer::Surface: a display object's cached surface. It is a drawing
// target of its own (its SubDisp part holds the content canvas, the dirty
// list and the raster context) and keeps what the object asks of it (the
// SurfaceState: cacheAsBitmap, opaque background, scroll rectangle, filters,
// 3D), the rectangles and matrices the bounds pass computes, the sizes and
// redraw decisions of the update step and the copies of what the cached
// pixels were made with.
//
// Invariants: renderedState and the four rendered transforms describe the
// pixels in the canvases; the filter canvas exists only while the filter
// list is not empty; every canvas the surface owns points to its own cache
// item, which points back to the surface, and a locked canvas is unlocked
// before it is deleted. Rectangles are device units of the target, multiples
// of the anti-alias factor when not empty; sizes are pixels. The surface is
// counted through its SubDisp part; the object's properties record holds one
// reference.
#pragma once

#include <cstdint>
#include <memory>

#include "player/display/SubDisp.h"
#include "player/display/geometry/Matrix3D.h"
#include "render/filters/SurfaceFilter.h"
#include "render/geometry/Color.h"
#include "render/bitmap/SBitmapCore.h"
#include "render/raster/REdge.h"
#include "render/raster/Surface3D.h"

namespace coreplayer {
class Surface;
}

namespace player {

class DisplayRoles;
class SObject;
struct DrawState;
struct Scale9Layout;

// SurfaceState flags: what the object asks of its surface.
inline constexpr uint32_t SURFACE_CACHE_AS_BITMAP = 0x02;
inline constexpr uint32_t SURFACE_OPAQUE_BACKGROUND = 0x04;
inline constexpr uint32_t SURFACE_SCROLL_RECT = 0x08;
inline constexpr uint32_t SURFACE_FILTERS = 0x10;
inline constexpr uint32_t SURFACE_3D = 0x20;
// Any of these makes the surface active; only the caching ones keep bitmaps.
inline constexpr uint32_t kSurfaceActiveBits = 0x3E;
inline constexpr uint32_t kSurfaceCachingBits = SURFACE_CACHE_AS_BITMAP | SURFACE_FILTERS | SURFACE_3D;

// Surface flags.
inline constexpr uint32_t SF_FORCE_ALPHA = 0x001;
inline constexpr uint32_t SF_COMPOSED = 0x004;
inline constexpr uint32_t SF_FILTERS_CHANGED = 0x008;
inline constexpr uint32_t SF_FILTERS_APPLIED = 0x010;
inline constexpr uint32_t SF_FORCE_REDRAW = 0x020;
inline constexpr uint32_t SF_SIZE_WARNED = 0x040;
inline constexpr uint32_t SF_CONTENT_LOCKED = 0x080;
inline constexpr uint32_t SF_FILTER_LOCKED = 0x100;

// The console messages of a bitmap that is too big to cache.
inline constexpr int32_t kWarn3DSurfaceTooBig = 98;
inline constexpr int32_t kWarnFilterTooBig = 99;

// The cache kinds of a surface's two canvases.
inline constexpr int32_t kSurfaceFilterCanvasKind = 5;
inline constexpr int32_t kSurfaceContentCanvasKind = 12;

// Six 32-bit words; a fresh state is all 0 but opaqueColor 0xFFFFFFFF.
struct SurfaceState {
  uint32_t flags = 0;
  int32_t scrollX = 0, scrollY = 0, scrollWidth = 0, scrollHeight = 0;  // twips
  uint32_t opaqueColor = 0xFFFFFFFF;  // bytes blue, green, red, then a fourth
  bool operator==(const SurfaceState&) const = default;
};

class Viewport3D;

// The 3D state of an object kept with its surface (made by the surface,
// which it names as owner): its own 4x4 transform (local twips to the 3D
// parent's twips) and the one concatenated by the 3D bounds pass (local
// twips to the eye space of its Viewport3D), its rotation and scale as the
// script side sets them, whether it is flattened into its own bitmap (kind
// 1) or passes its 3D children through (0), the three bytes of the
// cached-surface passes, what the last projection was made from, and the
// rasterizer's record of the projected polygon and its mapping.
struct SurfaceThreeD {
  explicit SurfaceThreeD(coreplayer::Surface* ownerSurface = nullptr);

  // Degrees and multiples from radians and multiples; the transform is
  // then marked changed.
  void setRotationAndScale(const double rotationRadians[3], const double scale[3]);
  // The owner's content bounds, aligned to its anti-alias factor, become
  // its filter-bitmap rectangle, grown by every filter it has; rect, when
  // given, is grown the same way by extra rounded to an integer unit.
  bool growFilterBounds(float extra, SRECT* rect, render::FilterScale parameters);

  // A hit point given in the root's device space (untouched) into the
  // object's plane: owner is the surface that holds this state, the matrix
  // becomes the owner's child matrix at device resolution. False when the
  // projected bounds are known and miss the point.
  bool mapHitPoint(const coreplayer::Surface& owner, SObject* object, MATRIX* matrix, SPOINT* point,
                   SPOINT untouched) const;
  // Moves what the last projection left by (dx, dy) device units: the
  // polygon, the pixel its mapping reads (aa units a pixel) and the
  // projected rectangles.
  void offsetProjection(int32_t dx, int32_t dy, int32_t aa);

  int32_t kind = 0;
  Matrix3D matrix{};
  Matrix3D concatenatedMatrix{};
  // What the last recorded projection used.
  Matrix3D projectedWith{};    // the viewport's projection
  Matrix3D projectedMatrix{};  // concatenatedMatrix
  SRECT projectedSource{};     // the rectangle projected (twips)
  int32_t bitmapWidth = 0, bitmapHeight = 0;
  // How far a flattened 3D ancestor moved this projection into its bitmap
  // (device units); each projection resets it.
  int32_t bitmapOffset[2] = {0, 0};
  double rotationX = 0, rotationY = 0, rotationZ = 0;
  double scaleX = 1.0, scaleY = 1.0, scaleZ = 1.0;
  uint8_t transformChanged = 1;
  // The rotations (degrees) and scales above are the decomposition of
  // matrix; every write of matrix other than through them clears it.
  uint8_t decompositionValid = 0;
  double spareScales[2] = {1.0, 1.0};
  uint8_t directPass = 0;
  uint8_t pass = 0;
  uint8_t drawPending = 0;
  render::Surface3D projection;
  // The projection the last 3D bounds pass used: owned by a properties
  // record, so read only within that pass (a new one may replace it).
  Viewport3D* viewport = nullptr;
  coreplayer::Surface* owner = nullptr;
  SRECT projectedRect;    // device bounds of the last projection
  SRECT projectedBounds;  // what hit testing tests first
};

// Projects the rectangle (twips of the object's own space) through the
// state's concatenatedMatrix and the viewport, clipped to the near plane
// and to the guard rectangle; out becomes the device bounds (empty when
// nothing is left). With record set the matrices, the mapping into the
// owner's bitmap and the clipped polygon are stored. True when out is not
// empty. Non-finite input projects nothing.
bool projectSurfaceRect(SurfaceThreeD* surface3d, Viewport3D* viewport, const SRECT& rect, SRECT* out,
                        bool record);

// The point of the object's plane under a stage point (pixels), in pixels
// of the object's space; false (out untouched) when the plane is seen edge
// on or its matrix is singular.
bool unprojectToLocalPlane(SObject* object, const FloatPoint& stage, FloatPoint* out);
// The same for a plane given by its transform into the viewport's eye
// space (twips of the plane to eye space); without a viewport the ray runs
// along z.
bool unprojectThroughMatrix(const Matrix3D& m, const Viewport3D* viewport, const FloatPoint& stage,
                            FloatPoint* out);

}  // namespace player

namespace coreplayer {

using player::ColorTransform;
using player::DrawState;
using player::MATRIX;
using player::Scale9Layout;
using player::SObject;
using player::SPOINT;
using player::SRECT;
using player::SurfaceState;

// ceil(length / aa) of a rectangle side, 0 for an empty rectangle.
int32_t pixelsAcross(int32_t from, int32_t to, int32_t aa);

class Surface final : public player::SubDisp {
 public:
  // A surface of the player's host on the list (none: standalone); the
  // initial state, when given, is both the state and the rendered state.
  Surface(player::DisplayRoles* player, player::DisplayList* list, const SurfaceState* initial = nullptr);
  // Unlocks and deletes the filter canvas, unlocks the content canvas (the
  // SubDisp part deletes it), drops the 3D state, the filters and the target.
  ~Surface() override;

  // The bounds pass: rectangles and the content matrix from the object's
  // device matrix, colour transform and bounds (replaced by the content
  // rectangle under a scroll rectangle or a rotated opaque background).
  bool setBounds(const MATRIX& matrix, const ColorTransform& colorTransform, SRECT* bounds);
  // The update step: sizes, origin, keep or drop, redraw reasons, scroll
  // shifts and the snapshot. The state's matrix becomes the children's.
  // True when the surface must be drawn again.
  bool update(player::SObject* object, player::DrawState* state, bool visible);

  // Bitmap management.
  int32_t pixelFormatFor(const player::SubDisp* target, bool nonRectilinear) const;
  bool contentNeedsRealloc(const player::SubDisp* target, bool nonRectilinear);
  bool filterNeedsRealloc();
  bool releaseStaleCanvases(const player::SubDisp* target, bool nonRectilinear);
  bool sizeRejected() const;
  bool ensureCanvases(player::SubDisp* target, int32_t characterKind, bool nonRectilinear, bool needContent,
                      bool needFilter, uint32_t contentFlags, uint32_t filterFlags);
  // Deletes both canvases; with reset the sizes and capacities are
  // forgotten, the cache is not valid and the rendered state is the state.
  void releaseCanvases(bool reset);

  // --- the draw step (SurfaceDraw.cpp) ---
  // The child step's cached path for an object whose state is concatenated:
  // the cache rendered, then composed into the parent context (a 1:1 copy
  // or a bitmap fill), or, without a valid cache, the opaque background and
  // scroll clip added (clipColor narrowed, the state's matrix shifted by the
  // scroll) and false answered so that the caller draws the object itself.
  static bool drawChild(SObject* object, render::RasterContext* parent, DrawState& state,
                        render::RColor** clipColor, Scale9Layout* layout);
  // Renders the dirty rectangles of the object's subtree into the content
  // canvas, the bitmap mask and the filters; false when nothing could be
  // rendered (no valid cache, no canvases).
  static bool render(SObject* object, render::RasterContext* parent, const DrawState& state,
                     Scale9Layout* layout);
  bool canCopyDirect(const render::RasterContext& context, const DrawState& state,
                     const render::RColor* clipColor) const;
  // The layout re-based for drawing into this surface's bitmap: a copy in
  // out whose after matrix is the object matrix's x and y scales (times the
  // factors) followed by the layout's own (a projected 3D surface's: a
  // scale of the anti-alias factor / 20); none without a grid or a layout.
  Scale9Layout* rebaseScale9Layout(SObject* object, const MATRIX& matrix, Scale9Layout* out,
                                   const Scale9Layout* layout, float xScale, float yScale) const;
  // The bitmap (filter canvas with filters) onto the context's canvas at
  // compositeBounds, within copyRegion (pixels). A GPU canvas takes the
  // state when useState; without an alternative matrix (cacheAsBitmapMatrix)
  // the bitmap is cut to its filter size, as a copy would be.
  void copyDirect(render::RasterContext* context, const SRECT& copyRegion, bool useState,
                  const DrawState& state, bool cacheAsBitmapMatrix = true);
  // The bitmap as one bitmap-filled quadrilateral added to the context.
  void drawTransformed(render::RasterContext* context, bool cacheAsBitmapMatrix, const DrawState& state,
                       render::RColor* clipColor);
  // False always: the caller then draws the object itself under the state.
  static bool drawUncached(SObject* object, DrawState& state, render::RasterContext* context,
                           render::RColor** clipColor);
  void paintOpaqueBackground(const DrawState& state, render::RasterContext* context,
                             render::RColor* clipColor, bool insideCache);
  static void pushScrollClip(SObject* object, const DrawState& state, render::RasterContext* context,
                             render::RColor** clipColor);
  void addScrollClipEdges(render::RasterContext* context);
  // The content multiplied by the alpha of the mask's bitmap over it, and
  // cleared outside it.
  void applyBitmapMask(Surface* mask, bool maskIsAncestor);
  void runFilters(render::RasterContext* context, const DrawState& state, render::FilterScale scale);
  void runSingleFilterIncrementally(render::RasterContext* context, const DrawState& state,
                                    render::FilterScale scale);
  // Moves the content pixels by the pending scroll shift.
  void scrollContent();
  void moveBy(int32_t dx, int32_t dy);
  static void moveDrawnObjects(SObject* object, Surface* surface, int32_t dx, int32_t dy);
  bool isInView(SObject* object, int32_t antialiasFactor) const;
  void contentDrawState(const DrawState& state, DrawState* out) const;
  // A projected 3D object's content into its bitmap: its own twips at
  // device resolution, moved by the child matrix.
  MATRIX projectedContentMatrix() const;

  // --- crossing the surface's boundary (SurfaceMapping.cpp) ---
  // The dirty rectangles, grown by the filters, onto the target's dirty list.
  void propagateDirtyToTarget(player::SubDisp* target);
  // A hit point and the concatenated matrix into the space of the cached
  // object's subtree; false when nothing there can be hit.
  bool mapHitPoint(SObject* object, MATRIX* matrix, SPOINT* point) const;

  // filterBounds moved by the matrix translation.
  void filterBoundsOnTarget(const MATRIX& matrix, SRECT* out) const;
  // Device units per pixel of the surface's display list (2 without one).
  int32_t listAntialiasFactor() const;
  // Makes the 3D state when there is none.
  player::SurfaceThreeD* ensureSurface3D();
  void dropSurface3D() { m_surface3D.reset(); }
  player::DisplayRoles* player() const { return m_player; }
  // (1, 1) while the surface's context draws at device scale, else the
  // display list's pixel scale.
  render::FilterScale deviceScale() const;

  int32_t m_contentWidth = -1, m_contentHeight = -1;
  int32_t m_contentCapacityWidth = -1, m_contentCapacityHeight = -1;
  int32_t m_scrollShiftX = 0, m_scrollShiftY = 0;
  SRECT m_deviceBounds;
  SRECT m_contentBounds;
  MATRIX m_contentMatrix;
  ColorTransform m_contentColorTransform;
  MATRIX m_compositeMatrix;
  ColorTransform m_compositeColorTransform;
  std::unique_ptr<player::SurfaceThreeD> m_surface3D;
  int32_t m_originX = 0, m_originY = 0;
  SurfaceState m_renderedState;
  MATRIX m_renderedContentMatrix;
  ColorTransform m_renderedContentColorTransform;
  MATRIX m_renderedCompositeMatrix;
  ColorTransform m_renderedCompositeColorTransform;
  player::SubDisp* m_targetSurface = nullptr;  // counted
  SRECT m_localBounds;
  uint32_t m_surfaceFlags = 0;
  MATRIX m_childMatrix;
  MATRIX m_scrollMatrix;
  SurfaceState m_state;
  render::SurfaceFilterList m_filters;
  SRECT m_filterBounds;
  int32_t m_filterOffsetX = 0, m_filterOffsetY = 0;
  SRECT m_compositeBounds;
  render::Canvas* m_filterCanvas = nullptr;
  int32_t m_filterWidth = 0, m_filterHeight = 0;
  int32_t m_filterCapacityWidth = -1, m_filterCapacityHeight = -1;
  uint8_t m_inDraw = 0;
  // The fills and outlines of the composition, the background and the
  // scroll clip, each made for one raster context and remade for another.
  std::unique_ptr<render::RColor> m_bitmapFill;
  std::unique_ptr<render::SBitmapCore> m_bitmapFillCore;
  render::REdge m_bitmapFillEdges[4]{};
  std::unique_ptr<render::RColor> m_backgroundFill;
  render::REdge m_backgroundEdges[4]{};
  std::unique_ptr<render::RColor> m_scrollClipFill;
  std::unique_ptr<render::REdge[]> m_scrollClipEdges;  // four, while a clip was built
  int32_t m_scrollClipEdgeCount = 0;
  // The creation flags each canvas was asked with (a display context may
  // answer a GPU request with a 2D canvas): a request with other flags
  // makes the canvas again.
  uint32_t m_contentFlags = 0, m_filterFlags = 0;

 private:
  bool canvasNeedsRealloc(render::Canvas* canvas, int32_t width, int32_t height, int32_t* capacityWidth,
                          int32_t* capacityHeight, bool exact, int32_t format);
  // A canvas the rasterizer can draw into: pixels in memory, or a GPU side
  // (whose pixels exist only inside a lock).
  static bool hasStorage(render::Canvas* canvas);
  // Unlocks (when the flag says so) and deletes a canvas, with its item.
  void deleteCanvas(render::Canvas** canvas, uint32_t lockFlag);
  // A new canvas of the capacity size with its cache item; none on failure.
  render::Canvas* makeCanvas(player::SubDisp* target, int32_t width, int32_t height, int32_t format,
                             uint32_t flags, int32_t cacheKind, int32_t characterKind);
  // The rectangle the view shows of this surface's composition.
  bool visibleOnView(player::SObject* object, player::DisplayList* list, int32_t aa) const;
  void warnTooBig();
  void addScrollBands(player::SObject* object);
  void setTargetSurface(player::SubDisp* target);

  player::DisplayRoles* m_player;
};

}  // namespace coreplayer
