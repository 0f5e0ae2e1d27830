// What the played tests of the application block's components read and
// hear through the script harness: objects and their slots by the block's
// generated ids, the class name of a value, a component's invalidation
// flags, a display object's box, and listeners that keep every event they
// hear (an Array's own AS3 push bound to it, read as a closure) or whose
// default they prevent; and the
// rectangle sprites their fixture movies bind the block's classes to.
//
// Invariant: like the harness's own atoms, every value here is used only
// inside the script call that read it; a value held across allocations
// anywhere but on the stack is kept on the document (keep).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "app/appAbc.h"
#include "host/tests/ScriptHarness.h"
#include "tools/moviewriter/Movie.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "binding/core/PlayerToplevel.h"

namespace player::test::probes {

using velmora::Atom;

// A one-frame sprite of a rectangle of width x height px at 0, 0.
inline uint16_t rectangleSprite(moviewriter::Movie& m, int32_t width, int32_t height,
                                moviewriter::Rgba color = {0, 0, 200, 255}) {
  moviewriter::ShapeDef box;
  box.rectangle({0, width * 20, 0, height * 20}, box.addFill(moviewriter::FillStyle::solid(color)));
  const uint16_t shape = m.defineShape(box, 3);
  moviewriter::Timeline frames;
  frames.place(1, shape);
  frames.showFrame();
  return m.defineSprite(frames);
}

// The list tests' movie: four frames of 320 x 200 px with the application
// block's stub, then the later blocks' stubs given, and the cell
// renderer's up and selected skins bound to rectangles of 20 x 20 px.
inline std::vector<uint8_t> listMovie(std::initializer_list<std::span<const uint8_t>> laterStubs = {}) {
  moviewriter::Movie m(10, {0, 320 * 20, 0, 200 * 20}, 24.0);
  m.add(moviewriter::fileAttributes(moviewriter::ActionScript3));
  m.add(moviewriter::setBackgroundColor({255, 255, 255, 255}));
  std::vector<moviewriter::Symbol> symbols;
  for (const char* skin : {"CellRenderer_upSkin", "CellRenderer_selectedUpSkin"})
    symbols.push_back({rectangleSprite(m, 20, 20), skin});
  symbols.push_back({0, "pz.core.ComponentShim"});
  m.add(moviewriter::doAbc2(1, "", velmora::abc::app::kStub));
  for (std::span<const uint8_t> stub : laterStubs) m.add(moviewriter::doAbc2(1, "", stub));
  m.add(moviewriter::symbolClass(symbols));
  for (int32_t i = 0; i < 4; ++i) m.showFrame();
  return m.fws();
}

inline velmora::ScriptObject* object(Atom value) {
  return static_cast<velmora::ScriptObject*>(velmora::atomPtr(value));
}
inline double number(Atom value) { return velmora::atomToNumber(value); }
inline Atom slotOf(Atom o, uint32_t slotId) { return object(o)->getSlotAtom(slotId - 1); }
inline std::string className(Atom value) {
  if (velmora::atomIsNull(value)) return "null";
  return velmora::toUtf8String(object(value)->traits()->name());
}

// A new Array and its AS3 push bound to it: a listener keeping every event.
struct Heard {
  Atom list;
  Atom push;
};
inline Heard newHeard(ScriptAccess& s) {
  const Atom list = s.construct("Array");
  velmora::AvmCore* core = s.toplevel()->core();
  velmora::Namespace* as3 =
      core->internNamespace(core->newNamespace(core->internLatin1("urn:plumo:as3:builtin")));
  const velmora::Multiname name(as3, core->internLatin1("push"));
  velmora::VTable* vtable = object(list)->vtable;
  return {list, vtable->toplevel()->getPropertyByBinding(list, &name, vtable)};
}

// Appends to an Array, as its push does (the public name finds no push).
inline void append(Atom array, Atom item) {
  static_cast<velmora::ArrayObject*>(object(array))->push(&item, 1);
}

inline int32_t lengthOf(ScriptAccess& s, Atom list) { return velmora::atomToInt32(s.get(list, "length")); }

// The value appended to an Array the document keeps ("probesKept"), so a
// value a test holds only in C++ memory (a vector, a table) outlives the
// collections of later calls; the value is returned.
inline Atom keep(ScriptAccess& s, Atom value) {
  Atom kept = s.get(s.document(), "probesKept");
  if (velmora::atomIsNullOrUndefined(kept)) {
    kept = s.construct("Array");
    s.set(s.document(), "probesKept", kept);
  }
  append(kept, value);
  return value;
}

// The target's events of the type heard in a new list, kept on the
// document under the name so that the list outlives the call.
inline Atom hear(ScriptAccess& s, Atom target, const char* type, const char* keptAs) {
  const Heard heard = newHeard(s);
  s.call(target, "addEventListener", {s.string(type), heard.push});
  s.set(s.document(), keptAs, heard.list);
  return heard.list;
}

// The event heard at the index.
inline Atom heardAt(Atom list, uint32_t index) { return object(list)->getUintProperty(index); }

// A protected method of the owner class (qualified name) bound to the object.
inline Atom protectedMethod(ScriptAccess& s, Atom o, const char* owner, const char* name) {
  auto* cls = static_cast<velmora::ClassClosure*>(velmora::atomPtr(s.classNamed(owner)));
  velmora::AvmCore* core = s.toplevel()->core();
  const velmora::Multiname method(cls->instanceVTable()->traits->protectedNamespace(),
                                  core->internLatin1(name));
  velmora::VTable* vtable = object(o)->vtable;
  return vtable->toplevel()->getPropertyByBinding(o, &method, vtable);
}

// The protected method called with the arguments.
inline Atom callProtected(ScriptAccess& s, Atom o, const char* owner, const char* name,
                          std::initializer_list<Atom> arguments = {}) {
  const Atom bound = protectedMethod(s, o, owner, name);
  std::vector<Atom> argv{o};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return object(bound)->call(int32_t(arguments.size()), argv.data());
}

// A listener that calls preventDefault() on each event it hears: a
// function object of the script core whose call is native, made with the
// class and environment of an existing function. It reaches the script
// through the access it was made with, so it is used inside that call only.
class PreventingListener final : public velmora::FunctionObject {
 public:
  PreventingListener(velmora::VTable* cvtable, velmora::MethodEnv* env, ScriptAccess* s)
      : FunctionObject(cvtable, env), m_access(s) {}
  Atom call(int32_t argc, Atom* argv) override {
    if (argc >= 1) m_access->call(argv[1], "preventDefault");
    return velmora::kUndefinedAtom;
  }

 private:
  ScriptAccess* m_access;
};
inline Atom newPreventingListener(ScriptAccess& s) {
  velmora::FunctionObject* model = static_cast<velmora::FunctionObject*>(object(newHeard(s).push));
  return velmora::ScriptObject::createSized<PreventingListener>(model->vtable, model->vtable,
                                                                model->functionEnvironment(), &s)
      ->asAtom();
}

// Whether the component's invalidation flags hold the kind.
inline bool flagged(ScriptAccess& s, Atom component, const char* kind) {
  velmora::ScriptObject* flags = object(slotOf(component, velmora::abc::app::slot::UIComponent_invalidHash));
  return velmora::atomToBoolean(flags->getAtomProperty(s.string(kind)));
}

// x, y, width and height of a display object.
inline std::vector<double> boxOf(ScriptAccess& s, Atom o) {
  return {number(s.get(o, "x")), number(s.get(o, "y")), number(s.get(o, "width")),
          number(s.get(o, "height"))};
}

}  // namespace player::test::probes
