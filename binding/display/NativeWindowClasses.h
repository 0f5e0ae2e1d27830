// The native halves of plumo.display.NativeWindowInitOptions (the options
// record a native window is made with, read and written by name), of
// plumo.display.Screen (the device's screens from the platform's screen
// manager, held by the class object) and of plumo.display.NativeWindow (a
// script handle on a platform window, which hears "closing" and "close").
//
// Invariants: an options object's record always holds codes of its lists (a
// refused name leaves it as it was); a Screen object is made only natively
// and owns its screen record; every Screen static asks for the "screen"
// capability before it answers; the first NativeWindow made is the initial
// one and shows the main display list, and every later one needs the
// "WINDOW" capability and shows a list of its own, freed when it closes.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "player/window/ScreenManager.h"
#include "player/window/Window.h"
#include "player/window/WindowInitOptions.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class ArrayObject;
class String;

class NativeWindowInitOptionsObject final : public PlayerScriptObject {
 public:
  using PlayerScriptObject::PlayerScriptObject;
  ~NativeWindowInitOptionsObject() override { m_options = coreplayer::WindowInitOptions(); }

  const coreplayer::WindowInitOptions& options() const { return m_options; }

  // ---- the natives ----
  // "standard" for a code outside the list.
  String* systemChrome();
  // ArgumentError #2004 unless exactly one of the list (null included).
  void setSystemChrome(String* name);
  // Null for a code outside the list.
  String* type();
  void setType(String* name);
  AotBool transparent() const { return m_options.transparent; }
  void setTransparent(AotBool value) { m_options.transparent = value != 0; }
  AotBool minimizable() const { return m_options.minimizable; }
  void setMinimizable(AotBool value) { m_options.minimizable = value != 0; }
  AotBool maximizable() const { return m_options.maximizable; }
  void setMaximizable(AotBool value) { m_options.maximizable = value != 0; }
  AotBool resizable() const { return m_options.resizable; }
  void setResizable(AotBool value) { m_options.resizable = value != 0; }

 private:
  [[noreturn]] void throwInvalid();

  coreplayer::WindowInitOptions m_options;
};

class NativeWindowInitOptionsClass final : public PlayerClassClosure {
 public:
  explicit NativeWindowInitOptionsClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

class ScreenObject final : public EventDispatcherObject {
 public:
  // Refuses construction by script (ArgumentError #2012).
  ScreenObject(VTable* ivtable, ScriptObject* prototype);
  ~ScreenObject() override;

  void setScreen(std::unique_ptr<coreplayer::Screen> screen) { m_screen = std::move(screen); }

  // ---- the natives: Rectangles of the screen's edges, its depth ----
  ScriptObject* bounds();
  ScriptObject* visibleBounds();
  int32_t colorDepth();

 private:
  std::unique_ptr<coreplayer::Screen> m_screen;
};

class ScreenClass final : public EventDispatcherClass {
 public:
  explicit ScreenClass(VTable* cvtable) : EventDispatcherClass(cvtable) {}
  ~ScreenClass() override;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // ---- the static natives (capability "screen" first) ----
  // Null when the manager has no answer.
  ScriptObject* mainScreen();
  ArrayObject* screens();
  // The rectangle's x, y, width and height each rounded to the nearest
  // integer (ties to even) and asked as {x, x + width, y, y + height}.
  ArrayObject* getScreensForRectangle(ScriptObject* rect);

 private:
  // The platform's manager, made on first use; null: no screens.
  coreplayer::ScreenManager* manager();
  void checkScreenPermission();
  ScriptObject* newScreen(std::unique_ptr<coreplayer::Screen> screen);
  ArrayObject* screenArray(coreplayer::ScreenList list);

  std::unique_ptr<coreplayer::ScreenManager> m_manager;
  bool m_managerMade = false;
};

class WindowObject final : public EventDispatcherObject, public coreplayer::WindowScript {
 public:
  using EventDispatcherObject::EventDispatcherObject;
  ~WindowObject() override;

  coreplayer::Window* window() const { return m_window; }
  ScriptObject* stage() const { return m_stage; }

  // ---- the native ----
  // Nothing for a further initial window; a further window asks for the
  // "WINDOW" capability and gets a display list of its own with its own
  // Stage and view (where the platform makes none, the main list's). Makes
  // the platform window for the list's view, links the two, keeps the
  // list's stage, becomes the first window when there is none, TypeError
  // #2007 naming "initOptions" for null options, and attaches the window
  // with them.
  void init(ScriptObject* initOptions, AotBool initialWindow);

  // ---- what the window tells the object ----
  bool dispatchClosing(bool cancelable) override;
  void dispatchClose() override;
  // Activates the window; true without one.
  void activate();
  bool isClosed() { return !m_window || m_window->isClosed(); }

  // A change of the "move" or "moving" listeners tells the window whether
  // any listener of either type is registered.
  void listenersChanged(String* type) override;

 private:
  coreplayer::Window* m_window = nullptr;  // counted
  ScriptObject* m_stage = nullptr;         // counted
};

class NativeWindowClass final : public EventDispatcherClass {
 public:
  explicit NativeWindowClass(VTable* cvtable) : EventDispatcherClass(cvtable) {}
  ~NativeWindowClass() override;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // The first native window made, or null.
  WindowObject* firstWindow() const { return m_firstWindow; }
  void setFirstWindow(WindowObject* window);

 private:
  WindowObject* m_firstWindow = nullptr;  // counted
};

}  // namespace velmora
