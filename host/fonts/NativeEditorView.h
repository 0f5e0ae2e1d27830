// NativeEditorView: the native text editor as the stage view shows it, laid
// over the field it edits. While the editor is bound and shown (the field
// then draws no text of its own), it draws what the editor shows (its text
// with an input method's composition in place of the selection, underlined;
// secure text as bullets) in the field's font and colour where the field's
// own text starts, one line per "\n" of a multi-line editor (its words
// wrapped in the field's width when the field wraps them), clipped to the
// field's rectangle on the canvas. The selection is filled behind its text
// and the insertion point is a line a pixel wide in the text's colour
// over the line's height.
//
// Invariant: nothing is drawn outside the area it is given, nor outside
// the field's rectangle, and nothing while the editor is unbound or hidden.
#pragma once

#include <memory>

#include "host/display/TextEditController.h"
#include "host/display/ZVStageView.h"
#include "host/fonts/TextFieldDevice.h"

namespace host {

class NativeEditorView final : public StageOverlay {
 public:
  // The editor outlives this view; device is a device of the host's
  // fields (the same fonts and fallbacks).
  NativeEditorView(const TextEditController& editor, std::unique_ptr<ZVEDevice> device);
  void drawOver(render::Canvas& canvas, const player::SRECT& area) override;
  // The fill behind selected text (0xAARRGGBB).
  static constexpr uint32_t kSelectionColor = 0xFFB4D5FEu;

 private:
  const TextEditController& m_editor;
  std::unique_ptr<ZVEDevice> m_device;
};

}  // namespace host
