// The host's view client. See ZVViewClient.h.
#include "host/display/ZVViewClient.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "host/display/OpenGLESDisplayContext.h"
#include "host/display/ZVCanvas.h"
#include "player/display/DisplayList.h"

namespace host {

namespace {

// The stage's orientation names by interface orientation number.
constexpr const char* kOrientationByNumber[] = {"unknown", "default", "upsideDown", "rotatedRight",
                                                "rotatedLeft"};

int32_t truncated(float value) { return value > 0 ? int32_t(value) : 0; }

}  // namespace

int32_t orientationNumber(const char* name) {
  if (!name) return 0;
  for (int32_t n = 1; n < 5; ++n)
    if (std::strcmp(name, kOrientationByNumber[n]) == 0) return n;
  return 0;
}

const char* orientationNameOfNumber(int32_t number) {
  return number >= 0 && number < 5 ? kOrientationByNumber[number] : "default";
}

int32_t aspectRatioOrientation(const char* name) {
  return name && std::strcmp(name, "landscape") == 0 ? 3 : 1;
}

ZVViewClient::ZVViewClient(coreplayer::View* view, ZVStageView* stageView, StageLayout* layout,
                           TextEditNotices* textEdit, int32_t pixelFormat)
    : ViewClient(view),
      m_stageView(stageView),
      m_layout(layout),
      m_textEdit(textEdit),
      m_pixelFormat(pixelFormat) {
  // The host has a keyboard: full screen may keep it working.
  m_fullScreenInteractiveAllowed = true;
}

void ZVViewClient::setFullScreen(bool on, bool interactive) {
  if (on != isFullScreen()) m_layout->setFullScreen(on);
  m_fullScreenInteractive = interactive;
}

ZVViewClient::~ZVViewClient() {
  // The view deleted its context before its client.
  m_stageView->setDisplayContext(nullptr);
}

void ZVViewClient::afterScreenUpdate() {
  // A context the view remade or dropped replaces the one shown.
  if (m_stageView->displayContext() != view()->displayContext())
    m_stageView->setDisplayContext(view()->displayContext());
  m_stageView->display();
}

// The first update is the one that makes the context, after it: its pass
// is skipped. A context made before it (the assembly makes one with the
// list, so the first frame has had its render event) skips nothing.
bool ZVViewClient::skipNextUpdate() {
  redrawLostContents();
  if (m_firstUpdateDone) return false;
  m_firstUpdateDone = true;
  return view()->displayContext() == nullptr;
}

// A GPU canvas whose resources were made again (a lost context) holds
// nothing of what was drawn: the whole stage is drawn again.
void ZVViewClient::redrawLostContents() {
  player::DisplayContext* context = view()->displayContext();
  player::IGPUCompositing* gpu = context ? context->gpuCompositing() : nullptr;
  if (!gpu || !gpu->contentsInvalid) return;
  gpu->markContentsValid();
  if (player::DisplayList* list = view()->displayList()) list->invalidateAll();
}

void ZVViewClient::getContentBounds(player::SRECT* out) {
  const StageViewTransform& size = m_stageView->transform();
  *out = {0, truncated(size.contentWidth()), 0, truncated(size.contentHeight())};
}

// Kind and mode are not used; the stage view is the contexts' view (their
// full-screen layout asks it). With the hardware engine the GPU context,
// unless its resources cannot be made: then, said once on the standard
// error stream, 2D from here on.
player::DisplayContext* ZVViewClient::createDisplayContext(int32_t, int32_t, player::CanvasSize,
                                                           player::CanvasSize size) {
  if (m_gl && m_info) {
    auto gpu = std::make_unique<OpenGLESDisplayContext>(m_stageView, *m_gl, *m_info, size.width, size.height,
                                                        m_stageView, m_gpuLog);
    if (gpu->restoreResources()) {
      m_stageView->setDisplayContext(gpu.get());
      return gpu.release();
    }
    std::fprintf(stderr, "plumo: the OpenGL ES display context of %d x %d cannot be made: drawing in 2D\n",
                 size.width, size.height);
    m_gl = nullptr;
  }
  auto context = std::make_unique<ZVCoreGraphicsDisplayContext>(m_stageView, size.width, size.height,
                                                                m_pixelFormat, m_stageView);
  if (!context->restoreResources()) return nullptr;
  m_stageView->setDisplayContext(context.get());
  return context.release();
}

render::Canvas* ZVViewClient::createCanvas(int32_t width, int32_t height, int32_t pixelFormat,
                                           uint32_t flags) {
  auto canvas =
      std::make_unique<ZVCoreGraphicsCanvas>(m_stageView, width, height, pixelFormat, int32_t(flags));
  if (!canvas->createBitmap()) return nullptr;
  return canvas.release();
}

}  // namespace host
