// ZVViewClient: the host's client of the player's view. It connects the
// view to the stage view (content bounds, invalidation, the display
// context it shows), to the stage layout that owns full screen and the
// orientation (the root view controller, ZVStandaloneViewController.h) and
// to the native text editor's notices,
// and it makes the display contexts and canvases: those of the 2D back
// end, or, once the platform player has an OpenGL ES context, the GPU
// display context (the 2D one again when that cannot be restored). The
// first screen update is skipped when the view has no context yet, and
// every update ends by ensuring the display context, so the context is
// made on the first update with the whole stage drawn into it, and is
// resized when the content size changes.
//
// Invariant: the client neither owns the stage view nor the layout and
// editor; the view owns the client, and both go before the stage view.
#pragma once

#include <cstdint>

#include "host/display/ZVStageView.h"
#include "player/core/View.h"

namespace shell {
class GLESContext;
class PlistValue;
}  // namespace shell

namespace host {

class GpuDiagnosticLog;

// What the view client asks of the stage's layout: full screen and the
// interface and device orientations as numbers (0 unknown, 1 default, 2
// upside down, 3 rotated right, 4 rotated left, 5 and 6 face up and down).
class StageLayout {
 public:
  virtual ~StageLayout() = default;
  virtual bool isFullScreen() = 0;
  virtual void setFullScreen(bool on) = 0;
  virtual int32_t orientation() = 0;
  virtual void setOrientation(int32_t orientation) = 0;
  virtual int32_t deviceOrientation() = 0;
  virtual bool autoOrients() = 0;
};

// The notices of the focused editable text, for the native text editor.
class TextEditNotices {
 public:
  virtual ~TextEditNotices() = default;
  virtual void onFocusEditText(bool focused) = 0;
  virtual void onEditTextGlobalBoundsChanged(const player::SRECT& bounds, bool scroll) = 0;
  virtual void onEditTextSelectionChanged(bool changed) = 0;
  virtual bool isKeyboardActive() = 0;
};

// The interface orientation number of a stage orientation name (0 for a
// name it does not know) and the name of a number (face up and down, and
// any other, "default").
int32_t orientationNumber(const char* name);
const char* orientationNameOfNumber(int32_t number);
// The orientation an aspect ratio asks for: 3 for "landscape", else 1.
int32_t aspectRatioOrientation(const char* name);

class ZVViewClient final : public coreplayer::ViewClient {
 public:
  // All but the view outlive the client (textEdit may be none until the
  // editor is made); contexts and canvases are made in the pixel format.
  ZVViewClient(coreplayer::View* view, ZVStageView* stageView, StageLayout* layout, TextEditNotices* textEdit,
               int32_t pixelFormat);
  ~ZVViewClient() override;

  bool hasCursor() override { return false; }
  bool imeFollowsFocus() override { return false; }
  bool setImeActive(bool) override { return false; }
  const char* platformName() override { return "UNKNOWN"; }
  bool endComposition(bool) override { return false; }

  // The hardware engine's context for the display contexts made from now
  // on (none: 2D), the application's property list and the log of the
  // "[GPU-BLEND]" lines (none: no lines); all outlive the client's contexts.
  void setHardwareEngine(shell::GLESContext* gl, const shell::PlistValue* info, GpuDiagnosticLog* log) {
    m_gl = gl;
    m_info = info;
    m_gpuLog = log;
  }

  // The editor that hears the focused text's notices (none: they go
  // nowhere and no keyboard is active).
  void setTextEdit(TextEditNotices* textEdit) { m_textEdit = textEdit; }
  void onFocusEditText(bool focused) override {
    if (m_textEdit) m_textEdit->onFocusEditText(focused);
  }
  void onEditTextGlobalBoundsChanged(const player::SRECT& bounds, bool scroll) override {
    if (m_textEdit) m_textEdit->onEditTextGlobalBoundsChanged(bounds, scroll);
  }
  void onEditTextSelectionChanged(bool changed) override {
    if (m_textEdit) m_textEdit->onEditTextSelectionChanged(changed);
  }
  bool needsSoftKeyboard() override { return true; }
  int32_t inputCapabilityCode() override { return 4; }
  bool isKeyboardActive() override { return m_textEdit && m_textEdit->isKeyboardActive(); }
  bool activateKeyboard(bool) override { return true; }
  bool deactivateKeyboard() override { return true; }

  bool isFullScreen() override { return m_layout->isFullScreen(); }
  void setFullScreen(bool on, bool interactive) override;
  const char* getOrientation() override { return orientationNameOfNumber(m_layout->orientation()); }
  void setOrientation(const char* name) override { m_layout->setOrientation(orientationNumber(name)); }
  void setAspectRatio(const char* name) override { m_layout->setOrientation(aspectRatioOrientation(name)); }
  const char* getDeviceOrientation() override {
    return orientationNameOfNumber(m_layout->deviceOrientation());
  }
  bool autoOrients() override { return m_layout->autoOrients(); }
  void resizeContent(int32_t width, int32_t height) override {
    m_stageView->setContentSize(float(width), float(height));
  }

  // Ensures the display context (drawing what waits), then shows the
  // canvas on the stage view's surface.
  void afterScreenUpdate() override;
  // Also, first, has a GPU canvas whose resources were rebuilt drawn again.
  bool skipNextUpdate() override;
  void reportUndrawnRect(const player::SRECT&) override {}
  // (0, width, 0, height) of the stage view's content size, truncated.
  void getContentBounds(player::SRECT* out) override;
  void getVisibleBounds(player::SRECT* out) override { getContentBounds(out); }
  void invalidateRect(const player::SRECT&) override { m_stageView->setNeedsDisplay(); }
  player::DisplayContext* createDisplayContext(int32_t kind, int32_t mode, player::CanvasSize rectSize,
                                               player::CanvasSize size) override;
  render::Canvas* createCanvas(int32_t width, int32_t height, int32_t pixelFormat, uint32_t flags) override;

 private:
  void redrawLostContents();

  ZVStageView* m_stageView;
  StageLayout* m_layout;
  TextEditNotices* m_textEdit;
  int32_t m_pixelFormat;
  bool m_firstUpdateDone = false;
  shell::GLESContext* m_gl = nullptr;
  const shell::PlistValue* m_info = nullptr;
  GpuDiagnosticLog* m_gpuLog = nullptr;
};

}  // namespace host
