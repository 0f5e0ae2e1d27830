// ScriptBitmapPart: the kind data of the private bitmap-object character of
// a script-made Bitmap (kind 12, id 65535). It binds the node to the pixels
// of a bitmap-data core through a bitmap reference and is that core's user,
// so a change of the pixels invalidates every node that shows them. The
// pixel snapping mode and the smoothing flag are the Bitmap's.
//
// Invariant: the reference holds exactly one count on its core while it is
// set up; the part gives it back when it is replaced or deleted (the node
// owns the private character, which deletes its kind data).
#pragma once

#include <cstdint>

#include "player/display/DisplayRoles.h"
#include "render/bitmap/BitmapDataCore.h"

namespace player {

struct CharacterDefinition;
struct BitmapDrawSource;
class SObject;

class ScriptBitmapPart final : public DisplayPart, public render::BitmapUser {
 public:
  enum PixelSnapping : uint8_t { kSnapNever = 0, kSnapAlways = 1, kSnapAuto = 2 };

  ScriptBitmapPart() = default;
  ~ScriptBitmapPart() override;
  ScriptBitmapPart(const ScriptBitmapPart&) = delete;
  ScriptBitmapPart& operator=(const ScriptBitmapPart&) = delete;

  // Shows core (may be null) from now on: the old reference given back,
  // smoothing off and snapping "auto" again.
  void bind(render::BitmapDataCore* core);
  // The node the core's changes invalidate.
  void setNode(SObject* node);

  render::BitmapDataCore* core() const { return m_reference.core; }
  const render::BitmapReference& reference() const { return m_reference; }

  // ---- render::BitmapUser ----
  render::BitmapReference* bitmapReference() override { return &m_reference; }
  void invalidate(uint32_t flags) override;

  uint8_t pixelSnapping = kSnapAuto;
  bool smoothing = false;

 private:
  render::BitmapReference m_reference;
  SObject* m_node = nullptr;  // not counted: the node owns this part
};

// The part of a script bitmap character, or null for any other character.
ScriptBitmapPart* scriptBitmapPart(const CharacterDefinition* character);
// The pixels a script bitmap character shows; false for any other
// character or a core without pixels.
bool scriptBitmapSource(const CharacterDefinition* character, BitmapDrawSource* out);

}  // namespace player
