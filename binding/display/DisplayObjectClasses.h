// DisplayObject, the native half of every display object that scripts see,
// bound for its life to one node of the core's display tree (an SObject):
// adopted at construction when the timeline placed the node, or made by
// the concrete class's constructor (PlayerAvmCore::createSObject) when
// script created the object. Its classic properties are not stored here:
// each is forwarded by its classic property index to the core node, which
// keeps positions in twips, scales and alpha in percent and rotation in
// degrees. Also here: name, parent, root, stage and mask with their
// security rules, the construction checks of the display classes and the
// clean-up of a removed child's timeline name.
//
// Invariants: the node's script object is this object for as long as the
// field holds the node; an unbound object answers 0, null or false and
// ignores every setter; a refused call changes nothing.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "gc/barriers/WriteBarrier.h"
#include "binding/events/EventDispatcherClasses.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "render/geometry/Geometry.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class SObject;
class SecurityContext;
struct SurfaceThreeD;
}  // namespace player

namespace velmora {

class DisplayScriptSeams;
class DomainEnv;
class Matrix3DObject;
class PlayerAvmCore;

class DisplayObject : public EventDispatcherObject {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::DisplayObject;

  // The flag word.
  enum DisplayFlag : uint32_t {
    kMouseEnabled = 0x1,
    kMouseChildren = 0x2,
    kButtonMode = 0x4,
    kChildrenConstructed = 0x8,  // the Sprite's constructChildren ran to its end
    kMovieClipInstance = 0x10,
    kTimelinePlaced = 0x20,  // adopted a node the timeline placed: name is read-only
    kDoubleClickEnabled = 0x40,
  };

  // The classic property indexes (the movie format's, extended for 3D).
  enum DisplayProperty : int32_t {
    kX = 0,
    kY = 1,
    kScaleX = 2,
    kScaleY = 3,
    kAlpha = 6,
    kVisible = 7,
    kWidth = 8,
    kHeight = 9,
    kRotation = 10,
    kMouseX = 20,
    kMouseY = 21,
    kZ = 22,
    kRotationX = 23,
    kRotationY = 24,
    kRotationZ = 25,
    kScaleZ = 26,
  };

  // Adopts the node awaiting its script object, if any; records the running
  // code's security context; #2012 for a script class whose nearest player
  // base is DisplayObject.
  DisplayObject(VTable* ivtable, ScriptObject* prototype);
  ~DisplayObject() override;

  player::SObject* coreObject() const { return m_coreObject; }
  // Binds the node both ways (the node's script object becomes this one).
  void bindCoreObject(player::SObject* node);
  // The node is going: the object stays, bound to nothing.
  void unbindCoreObject() { gc::writeBarrier(&m_coreObject, static_cast<player::SObject*>(nullptr)); }
  uint32_t displayFlags() const { return m_displayFlags; }
  bool hasDisplayFlag(uint32_t flag) const { return (m_displayFlags & flag) != 0; }
  void setDisplayFlag(uint32_t flag, bool on);
  player::SecurityContext* securityContext() const { return m_securityContext; }
  // The context the object's content runs under: the one given to it (a
  // loaded movie's root, the stage), else that of the code that made it.
  player::SecurityContext* scriptSecurityContext() const {
    return m_securityContext ? m_securityContext : creationSecurityContext();
  }
  // Given to the Stage by the movie reader when the root movie's header arrives.
  void setSecurityContext(player::SecurityContext* context);
  // The node has 3D transform state.
  bool is3D() const;
  // The node's 3D state while it has a 3D transform, else null.
  player::SurfaceThreeD* threeDState() const;
  // The node's 3D state (get3DTransform), made when missing whatever
  // invalidate says: a 2D node becomes 3D (its matrix moves into the
  // state) and the 3D change is propagated. With invalidate the node is
  // invalidated for drawing. Null without a node or when no surface could
  // be attached.
  player::SurfaceThreeD* getSurface3D(bool invalidate);
  // The Matrix3D bound to the node's transform, or null.
  Matrix3DObject* boundMatrix3D() const;

  // ---- the property protocol ----
  double getDisplayPropertyByIndex(int32_t index);
  // Scales and alpha: the core's percent / 100; scaleZ of a 2D object is 1.
  double getDisplayPropertyScaled(int32_t index);
  // Indexes 22 to 25 make a 2D object 3D first.
  void setDisplayPropertyByIndex(int32_t index, double value);
  // Times 100 to the core (alpha 0.5 is 50 percent, 8.8 multiplier 128).
  void setDisplayPropertyScaled(int32_t index, double value);
  // The natives, one per index.
  template <int32_t Index>
  double indexedProperty() {
    return getDisplayPropertyByIndex(Index);
  }
  template <int32_t Index>
  void setIndexedProperty(double value) {
    setDisplayPropertyByIndex(Index, value);
  }
  template <int32_t Index>
  double scaledProperty() {
    return getDisplayPropertyScaled(Index);
  }
  template <int32_t Index>
  void setScaledProperty(double value) {
    setDisplayPropertyScaled(Index, value);
  }

  // ---- the natives ----
  AotBool visible();
  void setVisible(AotBool value);
  // The node's instance name when it is a string, else null.
  String* name();
  // TypeError #2007 for null; IllegalOperationError #2078 on a
  // timeline-placed object.
  void setName(String* value);
  // The tree's root unchecked; any other parent only when the running code
  // may reach it (SecurityError #2047), null without a security context.
  ScriptObject* parent();
  // The nearest node (this one included) that roots a movie's content.
  ScriptObject* root();
  // The Stage when this node is on the stage's tree.
  ScriptObject* stage();
  // The LoaderInfo of the root's movie: a loaded movie's answers its
  // loader's contentLoaderInfo, any other root's is its own, made on first
  // use (rootLoaderInfo with no domain).
  ScriptObject* loaderInfo();
  // With a domain environment (the movie reader, for the stage's root
  // movie) the LoaderInfo is made under a code context of the root's movie
  // in that environment, else under the running code's. Null without a
  // root, and for the content of a loader that let its movie go.
  ScriptObject* rootLoaderInfo(DomainEnv* domainEnv);
  // This root object's own LoaderInfo if it was made, else null.
  ScriptObject* madeLoaderInfo() const { return m_loaderInfo; }
  ScriptObject* mask();
  void setMask(ScriptObject* value);
  // The script's accessibility record, kept as given (counted); null at first.
  ScriptObject* accessibilityProperties() const { return m_accessibilityProperties; }
  void setAccessibilityProperties(ScriptObject* value) {
    gc::writeBarrierRC(&m_accessibilityProperties, value);
  }

  // The hit-area reference (a Sprite's hitArea), counted; null at first.
  ScriptObject* hitArea() const { return m_hitArea; }
  void setHitArea(ScriptObject* value);
  // An object that lives at least as long as this one (counted): loaded
  // content holds the movie whose timeline its node plays and whose root
  // character it shows, which its loader may let go of first.
  void keepAlive(gc::RCObject* owner);
  gc::RCObject* keptAlive() const { return m_keptAlive; }
  // ---- the geometry queries (DisplayObjectGeometry.cpp) ----
  // The bounds in the target's space (null: the object's own) as a
  // Rectangle, four zeros when empty; getRect leaves out line widths.
  ScriptObject* getBounds(ScriptObject* targetSpace);
  ScriptObject* getRect(ScriptObject* targetSpace);
  // hitTestObject (stage boxes, touching edges overlap) and hitTestPoint
  // (the stage box, or with the shape flag the core's hit test).
  AotBool hitTest(AotBool pointMode, double x, double y, AotBool shapeFlag, ScriptObject* other);
  ScriptObject* globalToLocal(ScriptObject* point);
  ScriptObject* localToGlobal(ScriptObject* point);
  // #2004 for a 2D object.
  ScriptObject* globalToLocal3D(ScriptObject* point);
  // Makes a 2D object 3D; a Point of zeros without a projection.
  ScriptObject* local3DToGlobal(ScriptObject* position);
  // The box of the node's content in the target's space (twips); false when empty.
  bool boundsInSpace(player::SObject* target, player::SRECT* out, bool noStrokes);

  // ---- the frame-script operations (MovieClip overrides them) ----
  virtual bool hasFrameScriptForCurrentFrame() { return false; }
  virtual bool hasFrameScript(int32_t /*frame*/) { return false; }
  virtual void runFrameScript(int32_t /*frame*/) {}
  virtual void applyPendingGoto() {}

  player::DisplayList* displayList() override;
  player::SObject* renderNode() override { return m_coreObject; }
  // This object, then the display objects of its node's ancestors.
  void buildPropagationPath(EventPropagationPath* path) override;
  // The weak reference to this object that event paths hold.
  gc::GCWeakRef* weakSelf();
  // The dispatcher's size, plus 144 bytes with a node bound.
  uint64_t byteSize() const override;

  // ---- construction checks and clean-up ----
  // ArgumentError #2012 naming the object's class when its nearest base of
  // the player library is the class of the id and the object's class comes
  // from another block.
  void checkInstantiable(uint32_t classId);
  // The same rule on traits, for the checks and their tests.
  static bool mayInstantiate(Traits* objectTraits, Traits* checkedClass);
  // After the core unlinked a node: a name the player did not generate
  // that the parent's script object holds as a public property is set to
  // null there (errors swallowed).
  static void clearTimelineName(player::SObject* node);
  // Drops the node's cached surface with its filter list, as for a line
  // of text that is filled again (DisplayRenderStateClasses.cpp).
  void resetFilters();

  // ---- what the display natives share ----
  PlayerAvmCore* playerCore() const;
  DisplayScriptSeams& seams() const;
  // The display object bound to a node, or null (a node may hold another
  // counted object: the family key tells display objects apart).
  static DisplayObject* ofNode(player::SObject* node);
  const void* familyKey() const final { return &kFamily; }
  // The family key every display object answers.
  static const void* family() { return &kFamily; }
  // The object of the node a movie's main timeline plays on: the player's
  // answer, else for the root movie the stage's root; null without one.
  static DisplayObject* rootOfMovie(PlayerAvmCore& core, player::ScriptPlayer* movie);
  // The running code's security context; null with code whose context has
  // none; SecurityError #2000 when no code runs.
  player::SecurityContext* currentSecurityContext() const;
  // Throws the SecurityError of a refusal code of access from the running
  // code to the target's context (code 1 and unknown codes return).
  void throwAccessRefusal(int32_t code, const char* method, player::SecurityContext* current,
                          player::SecurityContext* target) const;

 private:
  // The render-state natives keep the blend shader.
  friend struct DisplayRenderState;
  // The family key of every display object.
  static constexpr char kFamily = 0;
  void make3D();
  // The 3D branch of the property protocol (DisplayObject3D.cpp).
  double get3DProperty(int32_t index);
  double get3DScale(int32_t index);
  void set3DProperty(int32_t index, double value);
  void set3DScale(int32_t index, double value);
  void set3DSize(player::SurfaceThreeD* state, int32_t index, double value);
  ScriptObject* boundsAsRectangle(ScriptObject* targetSpace, bool noStrokes);
  // The LoaderInfo cached in this root object, made on first use.
  ScriptObject* ownLoaderInfo(DomainEnv* domainEnv);
  // The node's box on the stage, empty without content.
  player::SRECT stageBounds();

  gc::RCObject* m_keptAlive = nullptr;  // counted
  player::SObject* m_coreObject = nullptr;
  uint32_t m_displayFlags = 0;
  player::SecurityContext* m_securityContext = nullptr;
  ScriptObject* m_hitArea = nullptr;                  // counted
  ScriptObject* m_loaderInfo = nullptr;               // counted
  ScriptObject* m_accessibilityProperties = nullptr;  // counted
  ScriptObject* m_blendShader = nullptr;              // counted
  // The object's weak reference, made by its first event path and kept
  // (traced) while the object lives, so later paths skip the collector's
  // table.
  gc::GCWeakRef* m_weakSelf = nullptr;
};

// The class-object base of the display classes. The player-only flag marks
// a class whose instances only the player makes, for nodes a timeline
// places: script's new is refused (#2012) unless such a node awaits its
// script object.
class DisplayObjectClassBase : public PlayerClassClosure {
 public:
  explicit DisplayObjectClassBase(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  Atom construct(int32_t argc, Atom* argv) override;
  bool playerOnly() const { return m_playerOnly; }
  void setPlayerOnly(bool value) { m_playerOnly = value; }

 private:
  bool m_playerOnly = false;
};

// The class object of a display class without class state of its own:
// makes instances of the native type, with the player-only flag given.
template <class Instance, bool PlayerOnly>
class PlainDisplayClass : public DisplayObjectClassBase {
 public:
  explicit PlainDisplayClass(VTable* cvtable) : DisplayObjectClassBase(cvtable) { setPlayerOnly(PlayerOnly); }
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override {
    return ScriptObject::createSized<Instance>(ivtable, ivtable, prototype);
  }
};

// The class object of DisplayObject itself, which new always refuses.
class DisplayObjectClass final : public DisplayObjectClassBase {
 public:
  explicit DisplayObjectClass(VTable* cvtable) : DisplayObjectClassBase(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  Atom construct(int32_t argc, Atom* argv) override;
};

// The construct of a class whose flag says only the player makes its
// instances: refused unless a placed node awaits its script object.
Atom constructUnlessPlayerOnly(ClassClosure* classObject, bool playerOnly, int32_t argc, Atom* argv);

// The URL of a security context as a script string, for the texts of
// security errors; empty without a context or URL.
String* securityContextUrl(AvmCore* core, const player::SecurityContext* context);

}  // namespace velmora
