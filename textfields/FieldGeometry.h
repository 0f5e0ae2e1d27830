// FieldGeometry: where a text field lies: its box in its own twips (the
// character's bounds, moved by auto-size and resize), the text rectangle
// the lines are laid out in (the box inset and mapped to the device: device
// units with device fonts, the field's twips with embedded ones), the part
// of it inside the visible rectangle of the pass being built, the inverse
// of the device matrix, and the frame last given to the platform's native
// text-input view.
#pragma once

#include "render/geometry/Geometry.h"

namespace text {

class FieldGeometry {
 public:
  // Every rectangle empty and the inverse the identity of the raster.
  void reset(const player::PlayerVersion* raster) {
    player::rectSetEmpty(&m_definedBounds);
    player::rectSetEmpty(&m_clipBounds);
    player::rectSetEmpty(&m_bounds);
    player::rectSetEmpty(&m_lastNativeFrame);
    player::matrixSetIdentity(&m_inverseScale, raster);
  }

  const player::SRECT& bounds() const { return m_bounds; }
  void setBounds(const player::SRECT& box) { m_bounds = box; }
  // The box changed since the device matrix was last taken: the next one
  // lays the text out again.
  bool boundsChanged() const { return m_boundsChanged; }
  void setBoundsChanged(bool changed) { m_boundsChanged = changed; }

  const player::SRECT& definedBounds() const { return m_definedBounds; }
  void setDefinedBounds(const player::SRECT& rect) { m_definedBounds = rect; }
  // Empty outside a pass or when the field is not in view.
  const player::SRECT& clipBounds() const { return m_clipBounds; }
  void setClipBounds(const player::SRECT& rect) { m_clipBounds = rect; }
  void clearClipBounds() { player::rectSetEmpty(&m_clipBounds); }

  // The device matrix's inverse (the identity when the matrix has none).
  const player::MATRIX& inverseScale() const { return m_inverseScale; }
  bool matrixUsable() const { return m_matrixUsable; }
  void setInverse(const player::MATRIX& inverse, bool usable) {
    m_inverseScale = inverse;
    m_matrixUsable = usable;
  }

  // How the box follows the text (RichEditAutoSize).
  int32_t autoSize() const { return m_autoSize; }
  void setAutoSizeMode(int32_t mode) { m_autoSize = mode; }

  // Empty: the field has no native view over it.
  const player::SRECT& lastNativeFrame() const { return m_lastNativeFrame; }
  void setLastNativeFrame(const player::SRECT& frame) { m_lastNativeFrame = frame; }
  void clearLastNativeFrame() { player::rectSetEmpty(&m_lastNativeFrame); }

 private:
  player::SRECT m_bounds;
  player::SRECT m_definedBounds;
  player::SRECT m_clipBounds;
  player::SRECT m_lastNativeFrame;
  player::MATRIX m_inverseScale;
  int32_t m_autoSize = 0;
  bool m_boundsChanged = false;
  bool m_matrixUsable = true;
};

}  // namespace text
