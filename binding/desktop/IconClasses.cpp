// The icon and file-promise natives (see IconClasses.h).
#include "binding/desktop/IconClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/ui/NativeMenuClasses.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/String.h"

namespace velmora {

IconObject::~IconObject() { gc::releaseRCPointer(&m_reference); }

// The icon object owns its PlatformIcon and deletes it here; delete accepts null, so an object
// with no icon attached needs no check.
PlatformIconObject::~PlatformIconObject() {
  delete m_platformIcon;
  m_platformIcon = nullptr;
  gc::releaseRCPointer(&m_menu);
}

// Each read makes a new Array, so what a script does to the returned one does not reach the icon.
ArrayObject* PlatformIconObject::bitmaps() { return toplevel()->arrayClass()->newArray(); }

void PlatformIconObject::setBitmaps(ArrayObject*) {
  if (m_platformIcon) m_platformIcon->clearBitmaps();
}

void PlatformIconObject::setMenu(ScriptObject* menu) {
  if (!m_platformIcon) return;
  gc::writeBarrierRC(&m_menu, menu);
  // The cast gives null for a null menu and for an object that is no MenuObject; the platform icon
  // is then told to have no menu.
  auto* nativeMenu = dynamic_cast<MenuObject*>(menu);
  m_platformIcon->setMenu(nativeMenu ? nativeMenu->platformMenu() : nullptr);
}

void DockIconObject::bounce(String* priority) {
  if (!platformIcon()) return;
  // Has to come before the comparison below, which dereferences priority.
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(priority ? priority->asAtom() : kNullStringAtom, "value");
  platformIcon()->bounce(priority->equalsLatin1("critical"));
}

SystemTrayIconObject::~SystemTrayIconObject() { gc::releaseRCPointer(&m_tooltip); }

void SystemTrayIconObject::setTooltip(String* tooltip) {
  gc::writeBarrierRC(&m_tooltip, tooltip);
  if (platformIcon()) platformIcon()->setTooltip(tooltip);
}

NativeWindowIconObject::~NativeWindowIconObject() {
  m_platformIcon = nullptr;
  gc::releaseRCPointer(&m_bitmaps);
}

void NativeWindowIconObject::setBitmaps(ArrayObject* bitmaps) {
  // Stored before the icon check, so the Array is kept and read back even with no icon attached.
  gc::writeBarrierRC(&m_bitmaps, bitmaps);
  if (m_platformIcon) m_platformIcon->clearBitmaps();
}

FilePromiseWrapperObject::FilePromiseWrapperObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  // No code context may be current; the wrapper then records a null security context.
  PlayerCodeContext* code = static_cast<PlayerToplevel*>(toplevel())->currentCodeContext();
  gc::writeBarrier(&m_securityContext, code ? code->securityContext : nullptr);
}

FilePromiseWrapperObject::~FilePromiseWrapperObject() {
  m_securityContext = nullptr;
  for (ScriptObject*& reference : m_references) gc::releaseRCPointer(&reference);
}

}  // namespace velmora
