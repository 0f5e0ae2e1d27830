// Drawing a 3D surface through its projected polygon. See Surface3D.h.
#include "render/raster/Surface3D.h"

#include <cmath>

#include "render/raster/Canvas.h"
#include "render/raster/Composite.h"
#include "render/raster/REdge.h"
#include "render/raster/RasterContext.h"

namespace render {

Surface3D::~Surface3D() {
  fill.freeCache();
  freeEdges();
  if (m_sourceLocked && sourceCanvas) sourceCanvas->unlockBits();
}

void Surface3D::freeEdges() {
  if (m_edges && m_edgePlayer) freeEdgeList(m_edgePlayer, m_edges);
  m_edges = nullptr;
}

int32_t Surface3D::drawQuad(RasterContext* context, const SurfaceRenderState& renderState, RColor* clipLink) {
  Canvas* canvas = context->m_canvas;
  if (canvas && !(flags & kSurfaceSoftwareOnly) && sourceCanvas && sourceCanvas->texture())
    if (CanvasThreeD* threeD = canvas->gpuThreeD()) {
      context->flushToGpu();
      return threeD->draw(*this, renderState);
    }

  // Software: a mapped bitmap fill of the source canvas over the polygon.
  fill.freeCache();
  fill.setContext(context);
  fill.setType(kFillPerspective);
  if (!m_bitmap) m_bitmap = std::make_unique<SBitmapCore>();
  if (sourceCanvas && !m_sourceLocked) {
    sourceCanvas->lockBits({0, sourceCanvas->width(), 0, sourceCanvas->height()});
    m_sourceLocked = true;
  }
  m_bitmap->initExternal(sourceCanvas, sourceCanvas ? sourceCanvas->width() : 0,
                         sourceCanvas ? sourceCanvas->height() : 0);
  PerspectiveFillCache* info = fill.perspectiveCache();
  info->bitmap = m_bitmap.get();
  info->flags = kBitmapFillClipped | kBitmapFillAlways;
  player::colorTransformSetIdentity(&info->transform);
  info->mapping = mapping;
  fill.blend =
      sourceCanvas && sourceCanvas->formatCode() == kFormat32Premultiplied ? kBlendTransparent : kBlendOpaque;
  fill.next = nullptr;
  fill.buildCache();

  freeEdges();
  m_edgePlayer = context->player();
  EdgeTarget target;
  target.antialiasFactor = context->m_antialiasFactor;
  EdgeBuilder builder;
  builder.reset(m_edgePlayer, &target, &m_edges);
  builder.movieVersion = context->m_movieVersion;
  builder.color1 = &fill;
  for (int32_t i = 0; i < polygonCount; ++i) {
    const float* a = polygon[i];
    const float* b = polygon[(i + 1) % polygonCount];
    QuadCurve side;
    player::curveSetLine(&side, {int32_t(std::lrint(a[0])), int32_t(std::lrint(a[1]))},
                         {int32_t(std::lrint(b[0])), int32_t(std::lrint(b[1]))});
    buildCurveEdges(&builder, side);  // horizontal sides make no edge
  }
  if (m_edges) {
    LayerRecord* stack =
        renderState.blendStack && renderState.blendStack->count ? renderState.blendStack : nullptr;
    context->addShape(m_edges, &fill, clipLink, stack);
    if (canvas && canvas->gpuInterface()) context->flushToGpu();
  }
  return 1;
}

}  // namespace render
