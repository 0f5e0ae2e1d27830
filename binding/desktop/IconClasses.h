// The native halves of the application's icons (plumo.desktop Icon,
// InteractiveIcon, DockIcon, NativeWindowIcon, SystemTrayIcon) and of the
// file-promise wrapper. A desktop system would back a dock, tray or window
// icon by a PlatformIcon; this platform attaches none, so the natives keep
// what scripts give them where the class keeps it and otherwise answer
// empty values: no size, no bitmaps, a dock or tray menu that is never
// stored, a bounce that does nothing.
//
// Invariant: every "with a platform icon" step is guarded by the icon being
// present; no icon is ever attached here.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class Menu;
class SecurityContext;
}  // namespace player

namespace velmora {

class ArrayObject;
class String;

// What a platform's icon would do; none exists on this platform.
class PlatformIcon {
 public:
  virtual ~PlatformIcon() = default;
  virtual int32_t width() = 0;
  virtual int32_t height() = 0;
  // The icon's images are replaced by none.
  virtual void clearBitmaps() = 0;
  virtual void setTooltip(String* tooltip) = 0;
  virtual void setMenu(player::Menu* menu) = 0;
  virtual void bounce(bool critical) = 0;
};

class IconObject : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;
  ~IconObject() override;

 private:
  ScriptObject* m_reference = nullptr;  // counted
};

class InteractiveIconObject : public IconObject {
 public:
  using IconObject::IconObject;
};

// The fields and natives the platform-backed icons share.
class PlatformIconObject : public InteractiveIconObject {
 public:
  using InteractiveIconObject::InteractiveIconObject;
  ~PlatformIconObject() override;

  int32_t width() { return m_platformIcon ? m_platformIcon->width() : 0; }
  int32_t height() { return m_platformIcon ? m_platformIcon->height() : 0; }
  // A new Array of the icon's bitmaps: empty without a platform icon.
  ArrayObject* bitmaps();
  // Only a platform icon takes bitmaps.
  void setBitmaps(ArrayObject* bitmaps);
  ScriptObject* menu() const { return m_menu; }
  // Stored (and handed on) only when a platform icon exists.
  void setMenu(ScriptObject* menu);

 protected:
  PlatformIcon* platformIcon() const { return m_platformIcon; }

 private:
  PlatformIcon* m_platformIcon = nullptr;  // never attached on this platform
  ScriptObject* m_menu = nullptr;          // counted
};

class DockIconObject final : public PlatformIconObject {
 public:
  using PlatformIconObject::PlatformIconObject;
  // TypeError #2007 naming "value" for a null priority, then the platform
  // icon bounces, critically for "critical"; nothing without one.
  void bounce(String* priority);
};

class SystemTrayIconObject final : public PlatformIconObject {
 public:
  using PlatformIconObject::PlatformIconObject;
  ~SystemTrayIconObject() override;
  String* tooltip() const { return m_tooltip; }
  // Kept, and handed to the platform icon when there is one.
  void setTooltip(String* tooltip);

 private:
  String* m_tooltip = nullptr;  // counted
};

// A native window's icon: keeps the Array it is given.
class NativeWindowIconObject final : public InteractiveIconObject {
 public:
  using InteractiveIconObject::InteractiveIconObject;
  ~NativeWindowIconObject() override;
  ArrayObject* bitmaps() const { return m_bitmaps; }
  void setBitmaps(ArrayObject* bitmaps);
  int32_t width() { return m_platformIcon ? m_platformIcon->width() : 0; }
  int32_t height() { return m_platformIcon ? m_platformIcon->height() : 0; }

 private:
  PlatformIcon* m_platformIcon = nullptr;  // never attached on this platform
  ArrayObject* m_bitmaps = nullptr;        // counted
};

// One class object per icon class: each makes its own kind of instance.
template <class Instance>
class IconClassOf : public EventDispatcherClass {
 public:
  explicit IconClassOf(VTable* cvtable) : EventDispatcherClass(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override {
    return ScriptObject::createSized<Instance>(ivtable, ivtable, prototype);
  }
};
#define PLUMO_ICON_CLASS(Name, Instance)                     \
  class Name final : public IconClassOf<Instance> {          \
   public:                                                   \
    explicit Name(VTable* cvtable) : IconClassOf(cvtable) {} \
  };
PLUMO_ICON_CLASS(IconClass, IconObject)
PLUMO_ICON_CLASS(InteractiveIconClass, InteractiveIconObject)
PLUMO_ICON_CLASS(DockIconClass, DockIconObject)
PLUMO_ICON_CLASS(SystemTrayIconClass, SystemTrayIconObject)
PLUMO_ICON_CLASS(NativeWindowIconClass, NativeWindowIconObject)
#undef PLUMO_ICON_CLASS

// The wrapper of a clipboard file promise: the security context of the
// code that made it and two counted references; its natives do nothing
// on this platform, which never writes promised files.
class FilePromiseWrapperObject final : public PlayerScriptObject {
 public:
  FilePromiseWrapperObject(VTable* ivtable, ScriptObject* prototype);
  ~FilePromiseWrapperObject() override;

  player::SecurityContext* securityContext() const { return m_securityContext; }

  // ---- the natives: no effect ----
  void nativeInitMethodClosures(ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*) {}
  void nativeOnDataSourceEvent(String*) {}
  void nativeOnDataSourceProgress(int32_t, int32_t) {}
  void nativeOnDataSourceIOError(String*, int32_t, ScriptObject*) {}
  void nativeOnDataSourceSecurityError(String*, int32_t, ScriptObject*) {}
  void nativeOnHTTPStatus(int32_t, ScriptObject*) {}

 private:
  player::SecurityContext* m_securityContext = nullptr;
  ScriptObject* m_references[2] = {};  // counted
};

class FilePromiseWrapperClass final : public PlayerClassClosure {
 public:
  explicit FilePromiseWrapperClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override {
    return ScriptObject::createSized<FilePromiseWrapperObject>(ivtable, ivtable, prototype);
  }
};

}  // namespace velmora
