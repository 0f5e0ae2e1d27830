// What the display nodes ask of the rest of the player: the player's version
// queries and flags, and the operations on the types that other folders own
// (timelines and movies, cached surfaces, text-field editors, drawing
// command lists, colour lists, the sound mix and the symbol-class tables).
// The nodes hold those types as opaque pointers and reach them only through
// this interface, which the player implements; every operation has an inert
// default (nothing happens, none, false), so a test overrides only what it
// exercises.
//
// Invariant: the player sets its collector's owner to its DisplayHost, so
// that playerOfGCObject finds the host of any node or record.
#pragma once

#include <cstdint>

#include "gc/GC.h"
#include "gc/GCObject.h"
#include "gc/GCRoot.h"
#include "render/geometry/Geometry.h"
#include "render/raster/REdge.h"

namespace render {
class RasterContext;
struct RColor;
}  // namespace render

namespace coreplayer {
class Surface;
}

namespace player {

class DisplayList;
class SObject;
struct SObjectProps;
struct CharacterDefinition;
class ScriptThread;
class ScriptPlayer;
class SecurityContext;
struct ActionNode;
class SubDisp;
class RichEdit;
class GraphicsCommandList;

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

// The cached-surface state bits that the setters write.
inline constexpr uint32_t SURFACE_CACHE_AS_BITMAP = 0x2;
inline constexpr uint32_t SURFACE_FILTERS = 0x10;
// Surface flags.
inline constexpr uint32_t SF_FORCE_REDRAW = 0x1;
inline constexpr uint32_t SF_FILTERS_CHANGED = 0x2;

class DisplayHost {
 public:
  DisplayHost() = default;
  virtual ~DisplayHost();
  DisplayHost(const DisplayHost&) = delete;
  DisplayHost& operator=(const DisplayHost&) = delete;

  // Makes the shared default properties record on the collector and keeps
  // it alive as a root; the player's constructor calls it once.
  void makeDefaultProps(gc::GC* gc);
  // Drops the root of the shared record: the player's last step before it
  // deletes its collector (the host itself outlives the collector, whose
  // finalizers still ask it).
  void dropDefaultProps();
  // Never written: nodes compare against it and allocate their own record
  // before their first write.
  const SObjectProps* defaultProps() const { return m_defaultProps; }

  // --- the player ---
  virtual int32_t effectiveMovieVersion() const { return 10; }
  virtual bool isVersion8OrLater() const { return true; }
  virtual render::RasterPlayer* rasterPlayer() { return nullptr; }
  // The player now uses cached surfaces (switches on the surface-aware
  // parts of the change walk and the bounds pass).
  virtual void markSurfacesInUse() {}
  // Classic values: a blend mode by name or number (false when
  // unreadable), and the truth of a value.
  virtual bool readClassicBlendMode(uintptr_t /*value*/, uint8_t* /*mode*/) { return false; }
  virtual bool atomToBoolean(uintptr_t /*value*/) { return false; }
  virtual bool hasSoundOutput() const { return false; }
  virtual void stopSoundsOfCharacter(CharacterDefinition* /*character*/) {}
  // Unlinks and frees a character's bitmap that the bitmap cache holds.
  virtual void releaseCachedBitmap(DisplayPart* /*bitmap*/) {}
  virtual void removeFromSymbolClasses(ScriptPlayer* /*movie*/, CharacterDefinition* /*character*/) {}

  // --- timelines and movies ---
  // The movie version of the timeline's movie: its stored header version
  // when known, else the movie's own answer.
  virtual int32_t timelineMovieVersion(ScriptThread* /*timeline*/) { return 10; }
  virtual bool timelineRunsActionScript3(ScriptThread* /*timeline*/) { return false; }
  // The display list of the window the timeline belongs to, or none.
  virtual DisplayList* timelineDisplayList(ScriptThread* /*timeline*/) { return nullptr; }

  // --- classic work queues ---
  // The security context of the timeline's classic script object, or none
  // when it has no usable one.
  virtual SecurityContext* timelineSecurityContext(ScriptThread* /*timeline*/) { return nullptr; }
  // The context's same-domain flag byte, copied into queued nodes.
  virtual uint8_t securityContextFlag(SecurityContext* /*context*/) { return 0; }
  // The context a flagged request runs under: the player's current one when
  // both resolve to the same domain (and the player allows it), else the
  // given one.
  virtual SecurityContext* queueingContext(SecurityContext* context) { return context; }
  // The node runs the timeline's load or unload handler (as a handler
  // index or as the action block of those clip events).
  virtual bool isLoadOrUnloadHandler(ScriptThread* /*timeline*/, const ActionNode& /*node*/) { return false; }
  // A fresh classic script object for a context, its error byte set.
  virtual gc::RCObject* newContextScriptObject() { return nullptr; }

  // --- drawing targets and cached surfaces ---
  virtual DisplayList* displayListOf(SubDisp* /*target*/) { return nullptr; }
  virtual bool isRootTarget(DisplayList* /*list*/, SubDisp* /*target*/) { return false; }
  virtual render::RasterContext* targetRasterContext(SubDisp* /*target*/) { return nullptr; }
  virtual render::RasterContext* listRasterContext(DisplayList* /*list*/) { return nullptr; }
  // The list's render state is dirty and its hit cache invalid.
  virtual void markTreeChanged(DisplayList* /*list*/) {}
  virtual void setRecompute(SubDisp* /*target*/) {}
  virtual void retainTarget(SubDisp* /*target*/) {}
  // One count less; the target is deleted at zero.
  virtual void releaseTarget(SubDisp* /*target*/) {}
  // A standalone surface for the object (no display list, no state), or
  // none when surfaces cannot be made.
  virtual coreplayer::Surface* createSurface(SObject* /*object*/) { return nullptr; }
  // The surface as a drawing target (its SubDisp base).
  virtual SubDisp* surfaceTarget(coreplayer::Surface* /*surface*/) { return nullptr; }
  virtual void retainSurface(coreplayer::Surface* /*surface*/) {}
  virtual void releaseSurface(coreplayer::Surface* /*surface*/) {}
  // The surface is in use in the render state (it draws the object).
  virtual bool surfaceActive(coreplayer::Surface* /*surface*/) { return false; }
  virtual bool surfaceCacheValid(coreplayer::Surface* /*surface*/) { return false; }
  // Deletes the surface's 3D state, when it has one.
  virtual void dropSurface3D(coreplayer::Surface* /*surface*/) {}
  virtual uint32_t surfaceState(coreplayer::Surface* /*surface*/) { return 0; }
  virtual void setSurfaceState(coreplayer::Surface* /*surface*/, uint32_t /*state*/) {}
  virtual void addSurfaceFlags(coreplayer::Surface* /*surface*/, uint32_t /*flags*/) {}
  // Replaces the surface's filters by clones of a classic array's filter
  // objects; the number of filters now in the list.
  virtual int32_t setSurfaceFilters(coreplayer::Surface* /*surface*/, uintptr_t /*array*/) { return 0; }
  // Releases the canvases of the surface (without reset).
  virtual void releaseSurfaceCanvases(coreplayer::Surface* /*surface*/) {}
  // Releases every colour of a node's colour list.
  virtual void freeColorChain(DisplayList* /*list*/, render::RColor* /*colors*/) {}

  // --- text fields, text lines, drawing commands, buttons ---
  // Lets the editor check its scroll position: true when it changed.
  virtual bool editorCheckScroll(RichEdit* /*editor*/) { return false; }
  virtual void editorRefreshGlyphs(RichEdit* /*editor*/) {}
  virtual void editorFreeRenderData(RichEdit* /*editor*/) {}
  // The field's bounds after its automatic sizing.
  // Sets the right (or, for height, the bottom) edge of the field's own
  // bounds at this distance from the left (top) edge; true when that
  // changed them, and the field is then marked for layout.
  virtual bool editorResize(RichEdit* /*editor*/, bool /*height*/, int32_t /*twips*/) { return false; }
  virtual void editorAutoSizeBounds(RichEdit* /*editor*/, SRECT* /*out*/) {}
  // Tells the platform text input the field's new rectangle when it has
  // the keyboard focus.
  virtual void editorReportBounds(RichEdit* /*editor*/, const SRECT& /*bounds*/) {}
  virtual void textLineFreeRenderData(SObject* /*line*/) {}
  // The list's bounds (recomputed first when stale), with or without the
  // stroke widths.
  virtual void graphicsBounds(GraphicsCommandList* /*list*/, bool /*withStrokes*/, SRECT* out) {
    rectSetEmpty(out);
  }
  // Bit 0: scaling strokes present; bit 1: non-scaling strokes present.
  virtual uint8_t graphicsStrokeFlags(GraphicsCommandList* /*list*/) { return 0; }
  // The old 3D matrix object of a node keeps a copy of the node's matrix.
  virtual void detachMatrix3D(gc::RCObject* /*matrix3D*/, SObject* /*object*/) {}
  // Adds the node to (or removes it from) the pre-render registry of its
  // display list, or of the player's main list when it is on none.
  virtual void registerPreRender(SObject* /*object*/, bool /*add*/) {}
  // Companion objects made for a node: its text-field editor (collected),
  // its text's anti-aliasing settings and its perspective projection.
  virtual RichEdit* makeTextEditor(SObject* /*object*/) { return nullptr; }
  virtual DisplayPart* makeCSMSettings(SObject* /*object*/) { return nullptr; }
  virtual DisplayPart* makeViewport3D(SObject* /*object*/) { return nullptr; }
  // Adds the glyph cells of a static text's active selection under the
  // matrix to out.
  virtual void addSelectionBounds(SObject* /*text*/, const MATRIX& /*m*/, SRECT* /*out*/) {}
  // The display object of a button's current state, or none.
  virtual SObject* buttonStateObject(SObject* /*button*/) { return nullptr; }

 private:
  const SObjectProps* m_defaultProps = nullptr;
  gc::GCRoot* m_defaultPropsRoot = nullptr;
};

// The host of the player that owns the collector of an object's page.
inline DisplayHost* playerOfGCObject(const void* object) {
  return static_cast<DisplayHost*>(gc::GC::gcOf(object)->owner());
}

}  // namespace player
