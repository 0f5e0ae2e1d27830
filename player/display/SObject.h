// SObject: one node of the display tree (every placed shape, sprite,
// button, text, video, bitmap, loaded movie and the stage). It links the
// tree, names its character, carries depth, name, flags, matrix and the
// link to its script object, and caches the scale and rotation that the
// script getters read. Rarely set properties live in SObjectProps, one
// copy-on-write record that every node shares until its first write.
//
// Invariants: props is never none after construction; it is the host's
// shared default record (const, never written) until a setter stores a
// value that differs, and then the node's own record for the rest of its
// life. Every pointer store into a node or a record goes through the
// collector's write barriers; the plain stores are the clear of a weak
// script-object slot and the destructor's clears. A mask relation joins
// exactly two nodes (the mask carries flag 0x200) and both have clip depth
// 0. A container's child array follows its chain unless the container
// carries flag 0x800.
#pragma once

#include <cstdint>
#include <vector>

#include "gc/collector/GCObject.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/containers/List.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayRoles.h"
#include "player/display/DrawState.h"
#include "player/display/Surface.h"
#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace player {

// The node's flag word.
enum SObjectFlag : uint32_t {
  kChanged = 0x1,
  kDescendantChanged = 0x2,
  kNotTimelineControlled = 0x4,
  kDrawn = 0x8,
  kVisible = 0x10,
  kAnnounced = 0x20,
  kBeingRemoved = 0x40,
  kStartFlag80 = 0x80,
  kDragLockCenter = 0x100,  // a mouse drag moves the origin to the pointer
  kIsMask = 0x200,
  kPlacedByScript = 0x400,
  kChildChainChanged = 0x800,
  kComposable = 0x1000,
  kButtonStateMask = 0xE000,
  kConstructing = 0x10000,  // queued for the construction of its script object
  kNotOnList = 0x20000,
  kRedrawWhole = 0x40000,
  kAutomaticName = 0x80000,
  kScrollOnlyChange = 0x100000,
  kOwnsCharacter = 0x200000,
  kLoadedMovieRootFlag = 0x400000,
  kChildrenComposable = 0x800000,
  kHitTestEdgesOnly = 0x1000000,
  kWeakScriptObject = 0x2000000,
  kQueuedForPass = 0x4000000,  // waits in a pass of the queued scripts
  kBitmapPixelsChanged = 0x8000000,
  kRemovalRunning = 0x10000000,
  kLinkTestMark = 0x20000000,
  kConstructionRoot = 0x40000000,  // the top of a subtree the queued-scripts pass walks
  kActionScript3Timeline = 0x80000000,
};

// The classic display properties written through setScaleRotationSize.
enum ClassicScaleProperty : int32_t {
  kXScaleProperty = 2,
  kYScaleProperty = 3,
  kWidthProperty = 8,
  kHeightProperty = 9,
  kRotationProperty = 10,
};

class SObject;
struct DrawSnapshotRecord;  // DisplayObjectDraw.h

// Takes each collected hit's script object in hit order, in place of the
// host's store into a script array.
class HitSink {
 public:
  virtual void collectHit(gc::RCObject* scriptObject) = 0;

 protected:
  ~HitSink() = default;
};

// What hitTestPoint collects into: a script array, the next index (advanced
// per hit) and the script object that asked; or, given one, a sink.
struct HitMemo;  // the subtree answers of one mouse-target search (HitTest.cpp)
struct HitCollection {
  uintptr_t array;
  int32_t* index;
  gc::RCObject* caller;
  HitSink* sink = nullptr;
  HitMemo* memo = nullptr;  // set alone (no array, index or sink): answers are kept and reused
};

// The children of a container in chain order, for access by index; stale
// while the container carries kChildChainChanged.
struct ChildArray : gc::GCTracedObject {
  explicit ChildArray(gc::GC* gc) : items(gc, 2) {}
  gc::PointerList<SObject*> items;
};

// The copy of a node's cacheAsBitmapMatrix: float form, and whether the
// node stands in its list's pre-render registry for it.
struct CacheAsBitmapMatrix {
  MATRIX matrix;
  uint8_t registered;
};

struct SObjectProps : gc::GCFinalizedTracedObject {
  SObjectProps();
  // Frees the owned fields and lets go of the counted ones.
  ~SObjectProps() override;
  // Every field at its default: what the shared record must keep.
  bool holdsDefaults() const;

  void* removalCursor = nullptr;
  SObject* maskPartner = nullptr;
  DisplayPart* videoFrame = nullptr;         // the frame bitmap of a video object
  DisplayPart* csmSettings = nullptr;        // owned
  char* dropTargetPath = nullptr;            // owned (systemNew)
  gc::RCObject* dropTargetObject = nullptr;  // counted
  RichEdit* textEditor = nullptr;
  DisplayPart* textSelection = nullptr;                // owned
  coreplayer::Surface* surface = nullptr;              // counted
  CacheAsBitmapMatrix* cacheAsBitmapMatrix = nullptr;  // owned (systemNew)
  DisplayPart* viewport3D = nullptr;                   // owned
  gc::RCObject* matrix3D = nullptr;                    // counted
  int32_t tabIndex = -1;
  GraphicsCommandList* graphics = nullptr;
  ColorTransform colorTransform;
  SRECT scale9Grid;
  CountedDisplayPart* videoSource = nullptr;  // counted
  int16_t videoFrameNumber = 0;
  int16_t clipDepth = 0;
  uint8_t blendMode = 1;
  uint8_t focusRect = 255;
  uint16_t ratio = 0;
  uint8_t childShapeFlag = 0;
  DisplayPart* shader = nullptr;  // owned
};

class SObject : public gc::GCFinalizedTracedObject {
 public:
  SObject();
  // Lets go of what the node holds outside the collected heap: its script
  // object's count, its target's count, its edge records and an owned
  // character. Removal from the tree and the mask relation are the display
  // list's work before a node becomes unreachable.
  // Destroyed explicitly (the deleting destructor) it first clears every
  // plain reference to it (the mask partner's, the display list's and the
  // player's slots, its timeline's root link) and then lets go of its own
  // record; finalized by the collector it only releases what it holds
  // outside the heap, since its partners are unreachable with it.
  ~SObject() override;

  // --- tree links, identity ---
  SObject* parent() const { return m_parent; }
  SObject* nextSibling() const { return m_nextSibling; }
  SObject* firstChild() const { return m_firstChild; }
  void setParent(SObject* object) { store(&m_parent, object); }
  void setNextSibling(SObject* object) { store(&m_nextSibling, object); }
  void setFirstChild(SObject* object) { store(&m_firstChild, object); }
  uintptr_t name() const { return m_name; }
  // The surface that the node's children draw into: its own surface when
  // active with a valid cache, else its own target.
  SubDisp* childTargetSurface() const;
  // Adds the node's drawn area to its target's dirty region: its own
  // surface's composite rectangle when that surface is active, else its
  // device bounds once drawn.
  void addDirtyArea();
  // Destroys every child at once; the container gets kChildChainChanged.
  void destroyChildren();
  // Destroys the children that wait for no unload handler; true when some
  // child stays for one.
  bool unloadChildren();
  // Fills the child array in chain order (made on first use).
  void buildChildArray();
  ChildArray* childArray() const { return m_childArray; }
  int32_t childArrayCount() const { return m_childArrayCount; }
  // Appends a new last child to a current child array; false when the
  // array is missing or stale.
  bool appendChildToArray(SObject* child);
  // The name atom's slot: the classic layer assigns it (with its counts).
  uintptr_t* nameSlot() { return &m_name; }
  // Names the node: the tree role counts the node among the name's holders
  // and drops the name it had.
  void setName(uintptr_t name);
  CharacterDefinition* character() const { return m_character; }
  // Sets the kind with the character (-1 without one).
  void setCharacter(CharacterDefinition* character);
  int32_t kind() const { return m_kind; }
  int32_t depth() const { return m_depth; }
  void setDepth(int32_t depth) { m_depth = depth; }
  uint32_t flags() const { return m_flags; }
  bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
  void setFlags(uint32_t flags) { m_flags |= flags; }
  void clearFlags(uint32_t flags) { m_flags &= ~flags; }
  ScriptThread* timeline() const { return m_timeline; }
  void setTimeline(ScriptThread* timeline);
  SubDisp* targetSurfaceIfAny() const { return m_targetSurface; }
  // Holds one count of the target (the old one's is released).
  void setTargetSurface(SubDisp* target);
  const MATRIX& matrix() const { return m_matrix; }
  const SRECT& deviceBounds() const { return m_deviceBounds; }
  void setDeviceBounds(const SRECT& r) { m_deviceBounds = r; }
  render::REdge* edges() const { return m_edges; }
  void setEdges(render::REdge* edges, render::RColor* colors) {
    m_edges = edges;
    m_colors = colors;
  }
  // Said by a builder whose edges, under a matrix that differs only by a
  // whole-sub-pixel translation, are its last edges moved by it.
  void markEdgesFollowTranslation() { m_edgeState |= kEdgesFollowTranslation; }
  // The change walk keeps such edges for the next build to move instead of
  // freeing them (true when it did).
  bool keepEdgesForMove(uint32_t inherited);
  // The walk's device bounds under the matrix: its last ones moved when
  // they were made under the same matrix but for a translation, else
  // computed afresh.
  void updateDeviceBounds(const MATRIX& m, bool edgesKept);

  // --- cached scale and rotation ---
  double rotation() const { return m_rotation; }
  int32_t xAxisAngle() const { return m_xAxisAngle; }
  int32_t yAxisAngle() const { return m_yAxisAngle; }
  double xScale() const { return m_xScale; }
  double yScale() const { return m_yScale; }

  // --- services ---
  DisplayRoles* host() const { return playerOfGCObject(this); }
  DisplayList* getDisplayList() const;
  // Inline: the event path asks it of every node on the way.
  gc::RCObject* getScriptObject() const {
    if (!hasFlag(kWeakScriptObject)) return static_cast<gc::RCObject*>(m_scriptObject);
    auto* weak = static_cast<gc::GCWeakRef*>(m_scriptObject);
    return weak ? static_cast<gc::RCObject*>(weak->get()) : nullptr;
  }
  void setScriptObject(gc::RCObject* object);
  // Makes the node's script link weak: a classic movie's root may then be
  // collected while nothing else holds its script object.
  void setWeakScriptObject(gc::RCObject* object);
  int32_t movieVersion() const;
  // The timeline the object's scripts act in: up to version 5 its own; from
  // version 6 that of the first node from it upwards that has a timeline
  // and is neither a button nor a text field (none when there is none).
  ScriptThread* scriptTimeline() const;
  void setMatrix(const MATRIX& m);
  // Brings the matrix to the float or the fixed form in place; it keeps
  // its meaning and the cached scale and rotation stay.
  void convertMatrixForm(bool toFloat);
  // Stores the matrix alone (no cached scale, no change marking), for a
  // bounds walk that puts the old one back.
  void setMatrixPlain(const MATRIX& m) { m_matrix = m; }
  void refreshScaleRotation();
  // A placement's matrix (a record's, a Move's): stored as given, then the
  // caches recomputed in the player's form.
  void setPlacedMatrix(const MATRIX& m) {
    m_matrix = m;
    refreshScaleRotation();
  }
  void setScaleRotationSize(int32_t property, double value);
  // textChanged (when given) receives whether a text field's scroll
  // position changed.
  void invalidate(uint32_t bits, bool* textChanged = nullptr);
  static void markAncestorsChanged(SObject* object);
  SubDisp* targetSurface();
  render::RasterContext* rasterContext();
  // The anti-alias factor of rasterContext(), without making the
  // standalone surface an object outside any list would draw into: a
  // fresh one's context has the raster context's first factor. Bounds and
  // hit tests of objects off the list (a button's hit-test state) ask it
  // on every pointer check.
  int32_t antialiasFactor();
  void freeEdges();
  void freeRenderData();
  void freeSubtreeRenderData(bool releaseCanvases);
  void freeCSMSettings();
  void freeShader();

  // --- the properties record ---
  const SObjectProps& props() const { return *m_props; }
  bool hasOwnProps() const { return m_props != host()->defaultProps(); }
  // The node's own record, made with the defaults on first use.
  SObjectProps* allocProps();

  void setRemovalCursor(void* cursor);
  void setMaskPartner(SObject* partner);
  void setVideoFrameBitmap(DisplayPart* bitmap);
  void setCSMSettings(DisplayPart* settings);
  void setDropTargetPath(char* path);
  void setDropTargetObject(gc::RCObject* object);
  void setTextEditor(RichEdit* editor);
  void setTextSelection(DisplayPart* selection);
  void setSurface(coreplayer::Surface* surface);
  void setCacheAsBitmapMatrix(const MATRIX* matrix);
  void setViewport3D(DisplayPart* viewport);
  void setMatrix3D(gc::RCObject* matrix3D);
  void setTabIndex(int32_t tabIndex);
  void clearTabIndex() { setTabIndex(-1); }
  void setGraphics(GraphicsCommandList* graphics);
  void setColorTransform(const ColorTransform& xform);
  void setScale9Grid(const SRECT& grid);
  void setVideoSource(CountedDisplayPart* source);
  void setVideoFrame(int16_t frame);
  // A change of clip depth marks the siblings clipped before and after it
  // changed: what shows of them changes beyond the clip layer's own bounds.
  void setClipDepth(int16_t depth);
  // Marks the siblings that the node clips as a clip layer changed.
  void invalidateClippedSiblings();
  void setBlendMode(uint8_t mode);
  void setFocusRect(uint8_t focusRect);
  void setRatio(uint16_t ratio);
  void setChildShapeFlag(uint8_t flag);
  void setShader(DisplayPart* shader);

  // The setters that take classic values. False when the blend mode cannot
  // be read (nothing changes then).
  bool setBlendModeFromValue(uintptr_t value);
  // A blend mode script chose: stored and redrawn when it changes; from
  // version 9 the node leaves its timeline's control either way.
  void setBlendModeByScript(uint8_t mode);
  // hasValue false: the call carried no value, and nothing happens.
  void setCacheAsBitmapFromValue(bool hasValue, uintptr_t value);
  void setFiltersFromValue(bool hasValue, uintptr_t array);
  // An object with a timeline gets its own projection: 55 degrees over its
  // movie's frame at its target's anti-alias factor (4 without a target).
  void createViewport3D();
  void createTextEditor();
  DisplayPart* getCSMSettings();
  // Gives the masked node a new mask (or none); false for the node itself.
  static bool setMask(SObject* masked, SObject* mask);

  // --- the own cached surface (Surface.h) ---
  // The own surface, made for the object's list when missing.
  coreplayer::Surface* ensureOwnSurface();
  // The activation setters: each makes the own surface when needed (none
  // when clearing a state the object never had), changes its state,
  // invalidates the object when the state changed and marks the surface
  // for recompute.
  void setCacheAsBitmap(bool on);
  // A colour 0xRRGGBB, or none.
  void setOpaqueBackground(const uint32_t* rgb);
  // x, y, width and height in pixels, or none.
  void setScrollRect(const double* rect);
  // The list's filters are cloned into the surface's (none: emptied).
  void setFilters(const SurfaceFilterList* filters);
  // Some bit of 0x3E in the surface's state (or in the state its cached
  // pixels were made with), and the object is no clip layer.
  bool hasActiveSurface() const;
  bool hasActiveSurfaceRenderState() const;
  // Adds a rectangle of the root's device space to the dirty list of the
  // surface the object is drawn into, through the cached and 3D ancestors
  // between, and invalidates the object.
  void invalidateRectThroughSurfaces(const SRECT& rect);
  // The cacheAsBitmapMatrix copy while cacheAsBitmap is on without 3D.
  const CacheAsBitmapMatrix* cacheAsBitmapMatrixActive() const;
  // The surface holds 3D state and an active state bit (0x3E). Inline:
  // the coordinate walks ask it of every node up the chain.
  bool has3DTransform() const {
    const coreplayer::Surface* surface = m_props->surface;
    return surface && surface->m_surface3D && (surface->m_state.flags & kSurfaceActiveBits);
  }
  // The pre-render entry of an object with a cacheAsBitmapMatrix: its
  // registered byte cleared, the bounds pass and the change walk run on it
  // under the device matrix and the state, and its cache rendered.
  void runPreRenderUpdate(const MATRIX& device, render::RasterContext* context, const DrawState& state);

  // --- the bounds pass and 3D (ObjectBounds.cpp) ---
  // Device bounds of the subtree under parent, the cached surfaces' bounds
  // set on the way; alternative: the layout matrix of a cacheAsBitmapMatrix
  // subtree, whose bounds go to cachedOut; scroll: the device offset of the
  // enclosing scroll rectangles.
  void computeBounds(const MATRIX& parent, SRECT* out, const MATRIX* alternative, SRECT* cachedOut,
                     SPOINT scroll);
  // The 3D branch: the object's concatenated 4x4 transform, its flattening
  // and its bitmap rectangles; answers its device bounds.
  SRECT compute3DBounds(const MATRIX& parent, SRECT* out, SRECT* local, const Matrix3D* parent3D,
                        SPOINT scroll);
  // Makes the object 3D: its 2D matrix moves into the surface's 3D state.
  void enable3D();
  // After a 3D transform changed: no 2D container stays between two 3D
  // objects below, and the ancestors up to stop become 3D.
  void propagate3DChange(SObject* stop);
  bool enable3DBetween(SObject* ancestor3D);
  void enable3DUpward(SObject* stop);

  // --- 3D queries (SObject3D.cpp) ---
  // The nearest strict ancestor with a 3D transform, or none.
  SObject* find3DAncestor() const;
  // The own projection, else the nearest ancestor's; the stage makes its
  // own when it is reached first without one. None when the chain ends.
  Viewport3D* findViewport3D();
  // The stage's projection: 55 degrees over the frame of the timeline's
  // movie (else 10000 x 10000 twips), stored as the object's own.
  Viewport3D* createStageViewport3D();
  // The transform from the object's twips into the viewport's eye space
  // (without one: into device sub-pixels); false for a root object
  // without 3D, or, with a point, when a 3D ancestor's drawn surface
  // misses it.
  bool getMatrix3D(Matrix3D* out, const SPOINT* point, Viewport3D* viewport);
  // Stage pixels to device: a scale of 20 then the list's device matrix,
  // the translation in device sub-pixels.
  void pixelToDeviceMatrix(MATRIX* out);
  // The subtree's bounds under parentMatrix, 3D objects projected through
  // their viewports (pixels), united into boundsOut.
  void projectedBounds(const MATRIX& parentMatrix, SRECT* boundsOut);
  // The pass byte of the 3D state (-1 without 3D): 1 draws the object's own
  // content and its 2D children, 0 only its 3D children.
  int32_t pass3D() const;
  // An own projection (not the stage's) is centred for this pass: its
  // centre (pixels of the object's space) through the device matrix m, less
  // the scroll, into stage sub-pixels, and made current at the list's factor.
  void placeOwnViewport3D(const MATRIX& m, SPOINT scroll);
  // A root device point (pixels) onto the object's plane, in its twips;
  // false when the plane cannot be reached.
  bool devicePointToLocal3D(SPOINT* point);

  // --- bounds ---
  virtual void getLocalBounds(bool withStrokes, SRECT* out);
  virtual void getBoundsWithMatrix(const MATRIX& m, SRECT* out);
  void getBoundsWithMatrixStroked(const MATRIX& m, SRECT* out);
  void getStrokedBounds(const SRECT& edgeBounds, const SRECT& shapeBounds, const MATRIX& m, SRECT* out,
                        uint8_t strokeFlags);

  // --- drawing (DrawInto.cpp, DrawChild.cpp, EdgeBuilders.cpp) ---
  // Builds the cached edge and colour lists for the state (reused until
  // freed); hit-only builds geometry without paint caches.
  virtual void buildEdges(const DrawState& state, Scale9Layout* layout, bool hitOnly, bool outline);
  // Draws the object under its concatenated state, then its children.
  virtual void drawInto(render::RasterContext* context, DrawState& state, render::RColor* clipColor,
                        DeviceTextTarget* text, Scale9Layout* layout);
  // The snapshot a bitmap draw of the subtree keeps (DisplayObjectDraw.cpp):
  // one record an object in walk order (the object, then its children in
  // list order, depth first), and its restoration from the same records.
  static void saveDrawSnapshot(SObject* object, std::vector<DrawSnapshotRecord>* records);
  static void restoreDrawSnapshot(SObject* object, const std::vector<DrawSnapshotRecord>& records);
  // A bitmap object that lands on the device pixel for pixel is copied
  // straight into the canvas, or drawn as its texture copy on a GPU canvas
  // (BitmapDirect.cpp); true when it was drawn that way (or has nothing to
  // draw), false when it is to be drawn as a bitmap fill.
  bool drawBitmapDirect(render::RasterContext* context, const DrawState& state, render::RColor* clipColor);
  render::RColor* colors() const { return m_colors; }
  DrawHost& drawHost() const;
  // A solid colour pushed on the colour list, paint order *paintOrder
  // (advanced); state none draws it without a colour transform.
  render::RColor* addSolidColor(SRGB colour, const DrawState* state, int32_t* paintOrder);
  // A glyph-coverage colour (clip depth 0: none) pushed on the colour list.
  render::RColor* addGlyphColor(int32_t* paintOrder, int32_t clipDepth);
  // A new glyph-coverage colour of the context, on no list.
  static render::RColor* newGlyphColor(render::RasterContext* context, int32_t paintOrder, bool clipped);
  // Turns mask into a clip colour that replaces *clipColor.
  void drawMask(render::RasterContext* context, SObject* mask, render::RColor** clipColor,
                const DrawState& state);
  void renderMaskInto(render::RasterContext* context, const DrawState& state, render::RColor* clipColor);
  // parentLayout: the scale-9 layout the parent draws with (none outside one).
  static void drawChildStep(SObject* child, render::RasterContext* context, const DrawState& parent,
                            render::RColor* clipColor, DeviceTextTarget* text,
                            Scale9Layout* parentLayout = nullptr);
  // Draws a clip layer and the siblings it clips; the sibling the walk
  // continues with (none: stop).
  static SObject* drawClipLayer(SObject* clip, render::RasterContext* context, const DrawState& parent,
                                render::RColor* enclosing, Scale9Layout* parentLayout = nullptr);

  // --- subtree services (SubtreeServices.cpp) ---
  // True when the GPU canvas can compose the object and its subtree; sets
  // kComposable and kChildrenComposable on the way. used: the object's own
  // colour transform went to the canvas (a blended layer composed apart).
  bool checkComposable(bool* used, IGPUCompositing* canvas, const ColorTransform& inherited);
  // The edge lists of the subtree to the context, as clip edges.
  void addSubtreeEdges(render::RasterContext* context);
  // Cached surfaces and timelines of the subtree move to another list.
  void rebindToDisplayList(DisplayList* list);
  // Text fields of the subtree with an editor re-report their rectangle.
  void refreshTextInputs();
  // The sums of the two listener counts of the subtree's script objects.
  void countSubtreeListeners(int32_t* first, int32_t* second);

  // --- scale-9 (Scale9Layout.cpp) ---
  // The layout the object and its children draw with under the parent's
  // device matrix: its own grid's (made in storage), or the parent's
  // carried to a shape child (a copy in storage), or none.
  Scale9Layout* scale9LayoutFor(const MATRIX& parentDevice, Scale9Layout* storage,
                                Scale9Layout* parentLayout);
  // The nine slices of the grid for the object's bounds and matrix; false
  // when no layout can be made (a grid that touches or leaves the bounds,
  // a rotated, skewed or mirrored object, empty bounds).
  bool computeScale9Layout(Scale9Layout* out, const SRECT& grid);

  // --- hit testing (HitTest.cpp): points in device sub-pixels ---
  // The point lies inside the object's own geometry under its state (its
  // matrix concatenated). Button-only: only an object that acts as a button
  // is hit, by the winding sum of its subtree.
  bool hitTestShape(const DrawState& state, Scale9Layout* layout, SPOINT point, bool buttonOnly);
  // The clip layer or mask with its subtree, by winding sum, under its
  // parent's state. Single: the object when hit, else none. Otherwise the
  // sibling a children walk continues with: the next one when hit (the
  // clipped siblings are tested), else the first above the clip depth.
  // A counter given gathers the sum of a subtree instead.
  SObject* hitTestClipLayer(const DrawState& parent, Scale9Layout* layout, SPOINT point, bool single,
                            int32_t* counter);
  // Writes every object of the subtree hit at the point to *hit in order
  // (children after their parent, higher depths later, clip layers last),
  // so the last written is the topmost; collect gathers them all.
  void hitTestPoint(SObject** hit, const DrawState& parent, Scale9Layout* layout, SPOINT point,
                    SPOINT untouched, bool includeInvisible, bool buttonOnly, HitCollection* collect);
  // Writes the interactive object under the point (buttons, button-like
  // clips, sprites and text fields as the movie's language has them).
  // memo is the search's own record of subtree answers (none: a new one).
  void findMouseTarget(SObject** target, const DrawState& parent, Scale9Layout* layout, SPOINT point,
                       SPOINT untouched, bool buttonOnly, HitMemo* memo = nullptr);

  // --- button behaviour and script properties (ButtonBehaviour.cpp) ---
  // The movie runs ActionScript 3 (through the timeline, else the character's movie).
  bool runsActionScript3() const;
  bool actsAsButton();
  bool parentIsButton();
  // An ancestor below the list's root (up to one with kStartFlag80) is a
  // Sprite in button mode.
  bool hasButtonModeAncestor();
  // A flag script wrote on this object, else a variable of the timeline's
  // classic script object, as a boolean (the default when missing or
  // undefined), or as the value itself.
  bool readScriptProperty(const char* name, bool defaultValue);
  uintptr_t readScriptPropertyAtom(const char* name);
  bool trackAsMenu();
  // The classic values of blendMode, cacheAsBitmap and filters stored in
  // *result (blend modes outside 1 to 14 leave it as it is).
  void blendModeName(uintptr_t* result);
  void cacheAsBitmapValue(uintptr_t* result);
  void filtersValue(uintptr_t* result);

  // --- the change walk and bounds walks (ChangeWalk.cpp, ObjectBounds.cpp) ---
  // Drops the render data of changed objects and adds their old and new
  // device bounds to their targets' dirty regions; inherited carries the
  // change bits of the ancestors.
  void updateChanged(const DrawState& parent, uint32_t inherited);
  // Bounds of buttons, sprites and text fields in stage coordinates (local
  // mode: in the object's own coordinates).
  void getGlobalBounds(SRECT* out, bool localMode);
  // The pixel rectangle the object and its children cover.
  void computePixelBounds(SRECT* out);
  // The matrix from the object to the stage, in pixels.
  void concatenatedPixelMatrix(MATRIX* out, bool with3D);
  // Maps a stage point (pixels) into the nearest cached surface.
  void globalToCachedLocal(SPOINT* point);
  // Bounds of the subtree in the parent's space, or with toRoot in device
  // space of the display list.
  void getBounds(SRECT* out, bool toRoot, bool edgeBounds);
  // Bounds of the own content and the children under the object's matrix
  // then m (with identity: under the identity alone).
  void subtreeBounds(const MATRIX& m, SRECT* out, bool identity, bool edgeBounds, bool keep3D);
  // The state from start's parent up to the list's root.
  void ancestorDrawState(SObject* start, DrawState* out, bool noChildMatrix, bool useScrollMatrix);
  // The state of the parent chain; false without a parent or without a way
  // to the device.
  bool parentDrawState(DrawState* out, SPOINT* point);
  // The colour transform combined with those of every ancestor.
  void concatenatedColorTransform(ColorTransform* out);
  // Carries the state's matrix and colour transform through the ancestors
  // to the device; false without a way there.
  bool concatToRoot(DrawState* state, SPOINT* point);
  // Adds the bounds of every cached edge of the subtree to out.
  void edgeBounds(SRECT* out);
  // The origins of the ancestors drawn from valid cached surfaces.
  void ancestorSurfaceOrigin(int32_t* x, int32_t* y);
  // The stored cacheAsBitmapMatrix copy, or none.
  const CacheAsBitmapMatrix* cacheAsBitmapMatrix() const { return m_props->cacheAsBitmapMatrix; }

 private:
  // Moves stale edges to the state when it differs from the one they were
  // built under only by a whole-sub-pixel translation; false when they
  // must be rebuilt.
  bool moveStaleEdges(const DrawState& state, const Scale9Layout* layout);
  // The compare-then-write of the plain and the reference setters.
  template <class T>
  void setPlainField(T SObjectProps::*field, T value);
  template <class T>
  void setReferenceField(T* SObjectProps::*field, T* value);
  template <class T>
  void store(T** slot, T* value) {
    gc::writeBarrier(slot, value);
  }
  // The recursive form of getMatrix3D for an object with a parent.
  bool matrix3DInParent(Matrix3D* out, const SPOINT* point, Viewport3D* viewport);
  // The own surface, when it is active in the render state.
  coreplayer::Surface* activeSurface() const;
  // The pattern every activation setter ends with.
  void surfaceStateChanged(coreplayer::Surface* surface, bool changed);
  // Hit tests shared by hitTestPoint and findMouseTarget: a masked object's
  // point must lie in its mask; the point mapped through 3D or a cached
  // surface; the winding sum of the subtree under its own state.
  bool pointInMask(SPOINT point);
  bool mapHitPoint(SPOINT untouched, MATRIX* matrix, SPOINT* point);
  int32_t subtreeWinding(const DrawState& state, SPOINT point, bool outline, int32_t* counter);
  // The hit of a button-like object: its hit area (with include-invisible)
  // or itself, hitArea none.
  bool hitAreaHit(SObject* hitArea, const DrawState& parent, SPOINT point, SPOINT untouched, bool buttonOnly,
                  bool scriptArea, HitMemo* memo);
  // hitTestPoint's test of this object and its subtree, without the memo.
  void hitTestSubtree(SObject** hit, const DrawState& parent, Scale9Layout* layout, SPOINT point,
                      SPOINT untouched, bool includeInvisible, bool buttonOnly, HitCollection* collect);
  // The children walks of findMouseTarget: the last child hit gives the
  // target; for a script container, a hit child that takes no mouse input
  // (a shape, a bitmap...) above the others leaves none, so the container
  // itself stands as the target.
  void findTargetInChildren(SObject** target, const DrawState& state, Scale9Layout* layout, SPOINT point,
                            SPOINT untouched, bool buttonOnly, HitMemo* memo);
  void findTargetUnderTopChild(SObject** target, const DrawState& state, Scale9Layout* layout, SPOINT point,
                               SPOINT untouched, bool buttonOnly, HitMemo* memo);
  // A classic button's hit-test record shape.
  bool classicButtonHit(const DrawState& state, SPOINT point);
  // Its area onto the dirty region of its target, the trackers forget it,
  // and it is destroyed.
  static void dropChild(SObject* child, DisplayList* list);
  void markSurfaceForRedraw();
  // The change walk's mask relations that force the valid own surface to draw again.
  bool maskForcesRedraw(coreplayer::Surface* surface);
  // A bitmap display object whose only change is its pixels, and the change
  // walk's step that adds just the changed pixels to the dirty region.
  bool pixelsChangedOnly() const;
  bool addChangedPixels(const MATRIX& device);
  // The scales and angles to the four coefficients.
  void rebuildMatrix();
  // The growth that a text field's editor adds, and its report.
  void growForTextField(SRECT* out);
  // The glyph cells of a static text's active selection.
  void addSelectionBounds(const MATRIX& m, SRECT* out);
  // The edge builders of bitmap display objects and video frames.
  void buildBitmapEdges(const DrawState& state, const BitmapDrawSource& source, bool hitOnly, bool video);

  const SObjectProps* m_props = nullptr;
  SObject* m_parent = nullptr;
  SObject* m_nextSibling = nullptr;
  SObject* m_firstChild = nullptr;
  uintptr_t m_name = kNoName;
  CharacterDefinition* m_character = nullptr;
  int32_t m_kind = 0;
  int32_t m_depth = 0;
  uint32_t m_flags = 0;
  ScriptThread* m_timeline = nullptr;
  ChildArray* m_childArray = nullptr;
  SubDisp* m_targetSurface = nullptr;
  MATRIX m_matrix{0, 0, 0, 0, 0, 0, 0};
  int32_t m_childArrayCount = 0;
  render::REdge* m_edges = nullptr;
  render::RColor* m_colors = nullptr;
  // The state the edges and colours were built under, and whether they may
  // be moved to a translated one (kept stale by the change walk).
  enum : uint8_t { kEdgesFollowTranslation = 1, kEdgesStale = 2 };
  uint8_t m_edgeState = 0;
  MATRIX m_edgeMatrix{0, 0, 0, 0, 0, 0, 0};
  ColorTransform m_edgeColorTransform{};
  // The device bounds the change walk last computed and the matrix it
  // used, while nothing else of the object shaped them (no scale-9 grid).
  bool m_boundsMovable = false;
  MATRIX m_boundsMatrix{0, 0, 0, 0, 0, 0, 0};
  SRECT m_boundsFrom{};
  double m_rotation = 0;
  int32_t m_xAxisAngle = 0;
  int32_t m_yAxisAngle = 0;
  double m_xScale = 0;
  double m_yScale = 0;
  void* m_scriptObject = nullptr;  // counted, or a GCWeakRef* under kWeakScriptObject
  SRECT m_deviceBounds;
};

// True when the candidate is the object itself or one of its ancestors.
bool objectIsAncestor(const SObject* object, const SObject* candidate);

}  // namespace player
