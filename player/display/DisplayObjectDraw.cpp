// BitmapData.draw of a display object and the draw snapshot. See
// DisplayObjectDraw.h.
#include "player/display/DisplayObjectDraw.h"

#include <memory>

#include "player/display/DisplayRoles.h"
#include "player/display/DisplayList.h"
#include "player/display/DrawAccess.h"
#include "player/display/DrawState.h"
#include "player/display/SObject.h"
#include "player/display/SubDisp.h"
#include "player/display/Surface.h"
#include "player/display/Viewport3D.h"
#include "render/bitmap/BitmapDataCore.h"
#include "render/filters/SurfaceFilter.h"
#include "render/raster/Canvas.h"
#include "render/raster/Composite.h"
#include "render/raster/RasterContext.h"

namespace player {

namespace {

constexpr uint8_t kNormalBlend = 1;
// The surface whose rectangles a snapshot keeps: active with a valid cache.
coreplayer::Surface* activeSurfaceOf(const SObject* object) {
  return object->hasActiveSurfaceRenderState() ? object->props().surface : nullptr;
}
coreplayer::Surface* validSurface(const SObject* object) {
  coreplayer::Surface* surface = activeSurfaceOf(object);
  return surface && surface->m_cacheValid ? surface : nullptr;
}

// The object's own transform, blend mode and visibility, put back last.
class ObjectStateScope {
 public:
  explicit ObjectStateScope(SObject* object)
      : m_object(object),
        m_matrix(object->matrix()),
        m_transform(object->props().colorTransform),
        m_blendMode(object->props().blendMode),
        m_visible(object->hasFlag(kVisible)) {}
  ~ObjectStateScope() {
    m_object->setMatrix(m_matrix);
    m_object->setColorTransform(m_transform);
    m_object->setBlendMode(m_blendMode);
    if (m_visible) m_object->setFlags(kVisible);
    else m_object->clearFlags(kVisible);
  }
  ObjectStateScope(const ObjectStateScope&) = delete;
  ObjectStateScope& operator=(const ObjectStateScope&) = delete;

 private:
  SObject* m_object;
  MATRIX m_matrix;
  ColorTransform m_transform;
  uint8_t m_blendMode;
  bool m_visible;
};

// The list drawn into the bitmap for the duration: its stage matrix is the
// script's, its raster context the draw's, its root surface draws offscreen
// in the canvas's pixel format; the object draws into the root surface. The
// subtree's rasterizer input, built in the bitmap's device space against
// the draw's context, is dropped before that context goes.
class ListDrawScope {
 public:
  ListDrawScope(DisplayList* list, SObject* object, render::RasterContext* context, const MATRIX& matrix,
                int32_t pixelFormat)
      : m_list(list),
        m_object(object),
        m_root(list->rootTarget()),
        m_stageMatrix(list->m_stageMatrix),
        m_previousRaster(list->m_bitmapDrawRaster),
        m_target(object->targetSurfaceIfAny()) {
    DisplayRoles* host = object->host();
    if (m_target) host->surfaceRole().retainTarget(m_target);
    list->m_bitmapDrawRaster = context;
    list->m_stageMatrix = matrix;
    if (m_root) {
      m_rootFormat = m_root->m_pixelFormat;
      m_rootOffscreen = m_root->m_offscreenDraw;
      m_root->m_offscreenDraw = 1;
      m_root->m_pixelFormat = pixelFormat;
      object->setTargetSurface(m_root);
    }
  }
  ~ListDrawScope() {
    DisplayRoles* host = m_object->host();
    m_object->freeSubtreeRenderData(false);
    m_object->setTargetSurface(m_target);
    if (m_target) host->surfaceRole().releaseTarget(m_target);
    if (m_root) {
      m_root->m_pixelFormat = m_rootFormat;
      m_root->m_offscreenDraw = m_rootOffscreen;
    }
    m_list->m_stageMatrix = m_stageMatrix;
    m_list->m_bitmapDrawRaster = m_previousRaster;
  }
  ListDrawScope(const ListDrawScope&) = delete;
  ListDrawScope& operator=(const ListDrawScope&) = delete;

 private:
  DisplayList* m_list;
  SObject* m_object;
  SubDisp* m_root;
  MATRIX m_stageMatrix;
  render::RasterContext* m_previousRaster;
  SubDisp* m_target;
  int32_t m_rootFormat = 0;
  uint8_t m_rootOffscreen = 0;
};

// The subtree's snapshot, restored when the draw ends.
class SnapshotScope {
 public:
  SnapshotScope(SObject* object, int32_t count) : m_object(object) {
    m_records.reserve(size_t(count > 0 ? count : 0));
    SObject::saveDrawSnapshot(object, &m_records);
  }
  ~SnapshotScope() { SObject::restoreDrawSnapshot(m_object, m_records); }
  SnapshotScope(const SnapshotScope&) = delete;
  SnapshotScope& operator=(const SnapshotScope&) = delete;

 private:
  SObject* m_object;
  std::vector<DrawSnapshotRecord> m_records;
};

// The 3D side of a draw: a 3D object is drawn flat (its own 4x4 transform
// is the identity for the duration), and its subtree is seen through a
// projection made for the bitmap: a copy of the one the 3D object is seen
// through, or one centred on the clip, computed for the draw's device
// space. The transform, the previous draw's projection and the records
// that last used this one are put back or cleared when the scope ends.
class Draw3DScope {
 public:
  explicit Draw3DScope(SObject* object) : m_object(object) {
    if (!object->has3DTransform()) return;
    SurfaceThreeD* threeD = object->props().surface->m_surface3D.get();
    m_saved = threeD->matrix;
    m_has3D = true;
    matrix3DSetDiagonal(&threeD->matrix, 1.0f);
    if (Viewport3D* nearest = object->findViewport3D()) m_viewport = std::make_unique<Viewport3D>(nearest);
  }
  // Under the draw's stage matrix: the projection is made current for the
  // bitmap's device space and the subtree sees it.
  void project(const SRECT& clip, int32_t aa) {
    MATRIX pixels;
    m_object->pixelToDeviceMatrix(&pixels);
    int32_t width = 0, height = 0;
    if (m_viewport) {
      const int32_t f = std::max(1, int32_t(m_viewport->factor));
      width = 2 * m_viewport->halfWidth / f * 20;
      height = 2 * m_viewport->halfHeight / f * 20;
    } else {
      width = wrapMul(wrapSub(clip.xmax, clip.xmin), 20);
      height = wrapMul(wrapSub(clip.ymax, clip.ymin), 20);
      m_viewport = std::make_unique<Viewport3D>(kDefaultFieldOfViewDegrees, pixels, float(aa),
                                                SRECT{0, width, 0, height});
    }
    m_viewport->computed = 0;
    m_viewport->compute(width, height, float(aa), pixels);
    DisplayRoles* host = m_object->host();
    m_previous = host->bitmapDrawProjection();
    host->setBitmapDrawProjection({m_object, m_viewport.get()});
    m_projecting = true;
  }
  ~Draw3DScope() {
    if (m_projecting) {
      m_object->host()->setBitmapDrawProjection(m_previous);
      Viewport3D* ours = m_viewport.get();
      walkSubtreePreOrder(m_object, [ours](SObject* node) {
        coreplayer::Surface* surface = node->props().surface;
        if (surface && surface->m_surface3D && surface->m_surface3D->viewport == ours)
          surface->m_surface3D->viewport = nullptr;
        return true;
      });
    }
    if (m_has3D) m_object->props().surface->m_surface3D->matrix = m_saved;
  }
  Draw3DScope(const Draw3DScope&) = delete;
  Draw3DScope& operator=(const Draw3DScope&) = delete;

 private:
  SObject* m_object;
  Matrix3D m_saved{};
  bool m_has3D = false;
  bool m_projecting = false;
  std::unique_ptr<Viewport3D> m_viewport;
  DisplayRoles::BitmapDrawProjection m_previous;
};

// The device area of the subtree's projected objects: each 3D object
// outside another one covers its projected bounds (a flattened one its
// filtered bitmap's).
void unitePlainProjections(SObject* node, SRECT* out) {
  if (node->has3DTransform()) {
    rectUnion(*out, node->props().surface->m_surface3D->projectedBounds, out);
    return;
  }
  for (SObject* child = node->firstChild(); child; child = child->nextSibling())
    unitePlainProjections(child, out);
}

class DrawNestingScope {
 public:
  explicit DrawNestingScope(DisplayRoles* host) : m_host(host) { host->addDrawNesting(1); }
  ~DrawNestingScope() { m_host->addDrawNesting(-1); }
  DrawNestingScope(const DrawNestingScope&) = delete;
  DrawNestingScope& operator=(const DrawNestingScope&) = delete;

 private:
  DisplayRoles* m_host;
};

// The rectangle the draw changed: the subtree's bounds under the script
// matrix (the object's own is the identity now), its 3D objects' where
// they were projected, in pixels, grown by the filters of the object's own
// surface, cut to clip.
SRECT drawnRect(SObject* object, const MATRIX& matrix, int32_t aa, const SRECT& clip) {
  SRECT r;
  object->subtreeBounds(matrix, &r, false, false, false);
  unitePlainProjections(object, &r);
  render::rectScaleDownForAntialias(&r, aa);
  coreplayer::Surface* surface = activeSurfaceOf(object);
  if (surface && !rectIsEmpty(r)) {
    const SRECT bounds = r;
    for (render::SurfaceFilter* f = surface->m_filters.head(); f; f = f->next())
      f->growBounds(bounds, r, &r, 1, {});
  }
  rectIntersect(r, clip, &r);
  return r;
}

}  // namespace

void SObject::saveDrawSnapshot(SObject* object, std::vector<DrawSnapshotRecord>* records) {
  walkSubtreePreOrder(object, [records](SObject* node) {
    DrawSnapshotRecord record{};
    record.deviceBounds = node->deviceBounds();
    record.flags = node->flags();
    rectSetEmpty(&record.compositeBounds);
    rectSetEmpty(&record.surfaceDeviceBounds);
    if (coreplayer::Surface* surface = validSurface(node)) {
      record.surfaceSaved = true;
      record.compositeBounds = surface->m_compositeBounds;
      record.surfaceDeviceBounds = surface->m_deviceBounds;
      record.childMatrix = surface->m_childMatrix;
      record.originX = surface->m_originX;
      record.originY = surface->m_originY;
    }
    records->push_back(record);
    return true;
  });
}

void SObject::restoreDrawSnapshot(SObject* object, const std::vector<DrawSnapshotRecord>& records) {
  size_t next = 0;
  walkSubtreePreOrder(object, [&](SObject* node) {
    if (next == records.size()) return false;  // the subtree grew: nothing more was saved
    const DrawSnapshotRecord& record = records[next++];
    node->setDeviceBounds(record.deviceBounds);
    node->clearFlags(~0u);
    node->setFlags(record.flags);
    if (SObject* parent = node->parent()) {
      SubDisp* target = parent->childTargetSurface();
      if (node->targetSurfaceIfAny() != target) node->setTargetSurface(target);
    }
    if (coreplayer::Surface* surface = node->activeSurface()) {
      if (surface->m_cacheValid && record.surfaceSaved) {
        surface->m_compositeBounds = record.compositeBounds;
        surface->m_deviceBounds = record.surfaceDeviceBounds;
        surface->m_childMatrix = record.childMatrix;
        surface->m_originX = record.originX;
        surface->m_originY = record.originY;
      }
      surface->m_recompute = 1;
      node->invalidate(kChanged);
      SObject::markAncestorsChanged(node);
    }
    return true;
  });
}

int32_t drawDisplayObject(render::BitmapDataCore* core, DrawAccessPolicy& policy, SecurityContext* caller,
                          SObject* object, const BitmapDrawParams& params, const SRECT& clipRect,
                          DrawAccessError* error) {
  if (!object) return 0;
  const int32_t count = checkDrawAccess(policy, caller, object, error);
  if (count < 0) return -5;
  DisplayRoles* host = object->host();
  if (!core || !core->canvas || !host) return 0;
  render::Canvas* canvas = core->canvas;
  const MATRIX& matrix = params.matrix;
  SRECT clip;
  rectIntersect(clipRect, {0, canvas->width(), 0, canvas->height()}, &clip);
  if (rectIsEmpty(clip) || clip.xmin >= clip.xmax || clip.ymin >= clip.ymax) return 0;

  // The object's own list, else the main one, else one made for the draw.
  DisplayList* list = object->getDisplayList();
  if (!list) list = host->surfaceRole().mainDisplayList();
  std::unique_ptr<DisplayList> temporary;
  if (!list) {
    temporary = std::make_unique<DisplayList>(host->playerRole().rasterPlayer());
    temporary->setPlayer(host, gc::GC::gcOf(object));
    temporary->m_raster.m_qualityFlags = render::kQualitySmoothing;
    list = temporary.get();
  }
  const int32_t aa = std::max(1, list->m_raster.m_antialiasFactor);

  // The draw's matrix, colour transform and blend mode take the place of the
  // object's own, which the scope puts back.
  ObjectStateScope objectState(object);
  object->setBlendMode(params.blend ? params.blend->modes[0] : kNormalBlend);
  MATRIX identity;
  matrixSetIdentity(&identity, host->playerRole().rasterPlayer());
  object->setMatrix(identity);
  object->setColorTransform(params.colourTransform);
  object->setFlags(kVisible);
  Draw3DScope threeD(object);
  SRECT local;
  object->subtreeBounds(identity, &local, false, false, false);
  if (rectIsEmpty(local)) return 0;

  render::RasterContext context(host->playerRole().rasterPlayer());
  context.m_layerBackdrop = 1;
  context.m_qualityFlags = list->m_raster.m_qualityFlags;
  context.attach(canvas, &clip, aa);
  context.resetBatch();
  context.beginPaint();
  context.m_canvasContent = 1;
  SRECT changed;
  {
    SnapshotScope snapshot(object, count);
    ListDrawScope drawing(list, object, &context, matrix, canvas->formatCode());
    threeD.project(clip, aa);
    DrawState stage;
    drawStateSetIdentity(&stage, host->playerRole().rasterPlayer());
    stage.matrix = matrix;
    if (host->renderRole().surfacesInUse()) {
      SRECT bounds;
      rectSetEmpty(&bounds);
      object->computeBounds(matrix, &bounds, nullptr, nullptr, {0, 0});
    }
    object->updateChanged(stage, kChanged);
    {
      DrawNestingScope nesting(host);
      DeviceTextTarget text{nullptr, canvas, clip};
      SObject::drawChildStep(object, &context, stage, nullptr, &text);
    }
    context.beginPaint();
    context.endPaint();
    changed = drawnRect(object, matrix, aa, clip);
  }
  if (!rectIsEmpty(changed)) core->markRectChanged(changed);
  return 0;
}

}  // namespace player
