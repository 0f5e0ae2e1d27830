// BitmapDataMap: the map bitmap of a displacement map filter over a script
// bitmap's core. The filters that share the map count its users; the map
// holds one reference on the core for its whole life, so the core outlives
// every filter that reads it.
#pragma once

#include <cstdint>

#include "render/filters/SurfaceFilter.h"

namespace render {

class BitmapDataCore;

class BitmapDataMap final : public FilterMapBitmap {
 public:
  // A map over core with one user, the caller's; the core gains a reference.
  static BitmapDataMap* create(BitmapDataCore* core);

  void addUser() override { ++m_users; }
  // The last user gone: the core's reference is given back and the map deleted.
  void release() override;
  Canvas* mapCanvas() override;
  void reloadFromSource() override;
  // The core's resampled copy (unsmoothed, scale factor 1), kept by the core.
  Canvas* resampledCopy(int32_t width, int32_t height) override;
  // The bitmap-data core the map reads, for a script object over the same pixels.
  BitmapDataCore* core() const { return m_core; }

 private:
  explicit BitmapDataMap(BitmapDataCore* core) : m_core(core) {}
  ~BitmapDataMap() = default;
  BitmapDataCore* m_core;
  int32_t m_users = 1;
};

}  // namespace render
