// The display context of one view: it owns the view's main canvas, makes
// further canvases on request, presents what the render pass drew, places
// the stage on the screen in full screen (with the bars beside it), keeps
// the pending and the current render target of a GPU-backed canvas, and
// what the render pass asks of it around the tree's edges (its clip, the
// device-text scope, the GPU indicator). GPUResource and GPUResourceManager
// keep every GPU object of one context in a list, so that all of them can
// be released and rebuilt together.
//
// Invariant: the canvas a context reports stays valid until the context is
// replaced through DisplayList::setDisplayContext or resized; a render
// target is bound only by applyRenderTarget, once per change of the pending
// state.
#pragma once

#include <cstdint>

#include "player/display/DrawState.h"
#include "render/geometry/Geometry.h"
#include "render/raster/Canvas.h"
#include "render/raster/RasterContext.h"

namespace player {

class SObject;

// A size in pixels.
struct CanvasSize {
  int32_t width = 0;
  int32_t height = 0;
};

// What a display context asks of the view it belongs to, for the
// full-screen layout: the view's full-screen state, the main screen's size
// (whole pixels) and the stage's full-screen source rectangle in pixels
// (xmin kEmptyCoord when the stage set none).
class DisplayView {
 public:
  virtual bool isFullScreen() = 0;
  virtual CanvasSize screenSize() = 0;
  virtual SRECT fullScreenSourceRect() = 0;

 protected:
  ~DisplayView() = default;
};

class DisplayContext {
 public:
  // The view (none: never full screen) is not owned.
  explicit DisplayContext(DisplayView* view = nullptr) : m_view(view) {}
  virtual ~DisplayContext() = default;
  DisplayContext(const DisplayContext&) = delete;
  DisplayContext& operator=(const DisplayContext&) = delete;

  virtual render::Canvas* canvas() = 0;
  // 0 for a context that draws in software, 2 for one on the GPU.
  virtual int32_t accelerationType() const { return 0; }
  // Whether size differs from the main canvas's.
  virtual bool sizeDiffers(CanvasSize size);
  // Makes the main canvas that size; false when it cannot be made.
  virtual bool resize(CanvasSize /*size*/) { return false; }
  // Where the stage goes on the screen: full screen scales the stage's
  // source rectangle to fill one direction of the screen and centres it;
  // otherwise both rectangles are the main canvas. bars (two, or none)
  // receives the bands beside the stage; the answer is how many.
  virtual int32_t computeLayout(SRECT* sourceRect, SRECT* destRect, SRECT* bars, CanvasSize* screenSize);
  // Asks for a presentation; by default presents at once.
  virtual void requestPresent(const SRECT* region, uint8_t flag) { present(region, flag); }
  // Shows what the passes since the last presentation drew (region: none
  // for everything the passes redrew).
  virtual void present(const SRECT* /*region*/ = nullptr, uint8_t /*flag*/ = 0) {}
  // Before the dirty regions of one redraw are drawn at this factor; false
  // when the context cannot draw now.
  virtual bool beginRender(int32_t /*antialiasFactor*/) { return true; }
  virtual void endRender() {}
  // The canvas keeps what was drawn between redraws.
  virtual bool retainsContents() const { return true; }
  // A canvas owned by the caller (pixels, a pixel-format code); the
  // creation flags are stored in it unchanged. None when it cannot be made.
  // The default makes in-memory canvases.
  virtual render::Canvas* createCanvas(int32_t width, int32_t height, int32_t format, uint32_t /*flags*/) {
    return createMemoryCanvas(width, height, format);
  }
  static render::Canvas* createMemoryCanvas(int32_t width, int32_t height, int32_t format);

  // The view's clip in pixels; empty when the whole view may be drawn.
  virtual SRECT clipRect() const { return {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}; }
  // Device text may be drawn straight onto the canvas over the rectangle.
  virtual void beginDeviceText(const SRECT& /*pixelRect*/) {}
  virtual void endDeviceText() {}
  // The platform's GPU-debug switch is on and the canvas asks for the
  // indicator square of software drawing.
  virtual bool showsGpuIndicator() const { return false; }
  // The main canvas's GPU side, or none for a canvas drawn in software only.
  virtual IGPUCompositing* gpuCompositing() { return nullptr; }

  // The target for the next GPU drawing: recorded, bound by
  // applyRenderTarget. Without a clip the old pending clip stays, marked
  // not valid.
  void setRenderTarget(IGPUCompositing* target, int32_t antialiasFactor, const SRECT* clip);
  // Binds the pending target (bindAsTarget with the clip when it is valid)
  // when it differs from the current one, or always when forced.
  void applyRenderTarget(bool force);
  IGPUCompositing* currentTarget() const { return m_currentTarget; }
  // A target that goes is neither pending nor current any more.
  void forgetTarget(const IGPUCompositing* target);

 protected:
  DisplayView* view() const { return m_view; }

 private:
  IGPUCompositing* m_currentTarget = nullptr;
  SRECT m_currentClip{0, 0, 0, 0};
  int32_t m_currentAaFactor = 0;
  bool m_currentClipValid = false;
  IGPUCompositing* m_pendingTarget = nullptr;
  SRECT m_pendingClip{0, 0, 0, 0};
  int32_t m_pendingAaFactor = 0;
  bool m_pendingClipValid = false;
  DisplayView* m_view;
};

class GPUResourceManager;

// One GPU object of a display context. Constructed with a manager it
// stands at the head of the manager's list until it is destroyed.
class GPUResource {
 public:
  explicit GPUResource(GPUResourceManager* manager);
  virtual ~GPUResource();
  GPUResource(const GPUResource&) = delete;
  GPUResource& operator=(const GPUResource&) = delete;
  // Gives up every GPU object.
  virtual void release() = 0;
  // Makes them again; false when it cannot.
  virtual bool restore() = 0;
  // The bytes it holds on the GPU.
  virtual int64_t size() const { return 0; }

 private:
  friend class GPUResourceManager;
  GPUResource* m_next = nullptr;
  GPUResource* m_previous = nullptr;
  GPUResourceManager* m_manager;
};

// The list of a context's GPU resources (not owned), head first.
class GPUResourceManager {
 public:
  GPUResourceManager() = default;
  // Resources that outlive the manager leave its list, unlisted.
  virtual ~GPUResourceManager();
  GPUResourceManager(const GPUResourceManager&) = delete;
  GPUResourceManager& operator=(const GPUResourceManager&) = delete;
  virtual void releaseAll();
  // Restores from the head; false at the first that fails (the rest stay
  // released), true when all succeed or there are none.
  virtual bool restoreAll();
  virtual int64_t totalSize() const;

 private:
  friend class GPUResource;
  GPUResource* m_head = nullptr;
  GPUResource* m_tail = nullptr;
};

}  // namespace player
