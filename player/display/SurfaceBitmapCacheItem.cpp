// The cache entry of a surface canvas. See SurfaceBitmapCacheItem.h.
#include "player/display/SurfaceBitmapCacheItem.h"

#include "player/display/CharacterDefinition.h"
#include "player/display/Surface.h"
#include "render/raster/Canvas.h"

namespace player {

// The byte size is taken once, so byteSize() never has to read the canvas again; a null canvas
// counts as 0.
SurfaceBitmapCacheItem::SurfaceBitmapCacheItem(coreplayer::Surface* owner, render::Canvas* bitmap,
                                               int32_t kind)
    : surface(owner), canvas(bitmap), characterKind(kind), m_bytes(bitmap ? bitmap->byteSize() : 0) {}

// Unlinking must happen here: byteSize() is virtual, and in the base destructor it would no longer
// reach m_bytes.
SurfaceBitmapCacheItem::~SurfaceBitmapCacheItem() { unlinkFromCache(); }

bool SurfaceBitmapCacheItem::canPurge() const {
  if (surface->m_inDraw) return false;
  if (characterKind == kStaticTextCharacter || characterKind == kEditTextCharacter ||
      characterKind == kTextLineCharacter)
    return false;
  // Each canvas has its own lock bit, so a lock that drawTransformed() keeps on one does not pin
  // the other.
  const uint32_t lock = canvas == surface->m_filterCanvas ? SF_FILTER_LOCKED : SF_CONTENT_LOCKED;
  return !(surface->m_surfaceFlags & lock);
}

void SurfaceBitmapCacheItem::purge() {
  render::Canvas* bitmap = canvas;
  if (bitmap == surface->m_filterCanvas) {
    surface->m_filterCanvas = nullptr;
  } else if (bitmap == surface->m_canvas) {
    surface->m_canvas = nullptr;
  } else {
    return;
  }
  // drawChild() stores the content canvas in the projection as its source, so that reference is
  // released before the delete.
  if (surface->m_surface3D) surface->m_surface3D->projection.releaseSource(bitmap);
  delete bitmap;  // deletes this entry
}

}  // namespace player
