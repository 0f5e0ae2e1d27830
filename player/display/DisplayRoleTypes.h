// The types the display roles name: the opaque pointers of the types other
// folders own (timelines, movies, text-field editors, drawing command lists,
// the sound mix), the parts that nodes and records own, and the classic
// values the roles pass (kNoName, the script mouse flags).
//
// Invariant: a display node reaches those types only through its roles
// (DisplayRoles.h), never by including their headers.
#pragma once

#include <cstdint>
#include <span>

#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "render/geometry/Geometry.h"
#include "render/raster/REdge.h"
#include "player/security/SecurityScopes.h"

namespace render {
class RasterContext;
class RColor;
class SurfaceFilterList;
}  // namespace render

namespace coreplayer {
class Surface;
}

class CorePlayer;

// The text-field engine record (textfields), opaque to the player.
namespace text {
class RichEdit;
}

namespace player {

class DisplayList;
class SObject;
class Viewport3D;
struct SObjectProps;
struct CharacterDefinition;
class ScriptThread;
class PlayerSecurity;
class ScriptPlayer;
class SecurityContext;
struct ActionNode;
class ActionList;
struct PlaceObjectRecord;
using render::SurfaceFilterList;
class SubDisp;
using text::RichEdit;
class GraphicsCommandList;
class DrawHost;
class SoundStarter;
class BitmapCache;

// An object that a node, a properties record or a character owns and
// deletes through its virtual destructor (anti-aliasing settings, glyph
// selections, projections, shader chains, kind data of characters).
class DisplayPart {
 public:
  virtual ~DisplayPart() = default;
};

// One that several holders share by count (video sources): each holder
// adds one and releases one; the last release deletes it.
class CountedDisplayPart : public DisplayPart {
 public:
  void addRef() { ++m_refs; }
  void release() {
    if (--m_refs == 0) delete this;
  }
  int32_t refs() const { return m_refs; }

 private:
  int32_t m_refs = 0;
};

inline constexpr uintptr_t kNoName = 2;  // the classic undefined value

// The interactive flags of a display class's script object.
inline constexpr uint32_t kScriptMouseEnabled = 0x1;
inline constexpr uint32_t kScriptMouseChildren = 0x2;

}  // namespace player
