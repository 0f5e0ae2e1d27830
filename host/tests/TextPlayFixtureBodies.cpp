// The body of the fixture block "textplayfixtures": the document class's
// constructor makes a TextField at (10, 10) of 300 by 60 pixels, sets its
// htmlText to one line in "Arial" at 16 pixels, sets a TextFormat of
// colour 0x2040A0 at 20 pixels over the whole text, selects "Plumo" and
// adds the field, each through the player block's members called by name
// as a movie's code calls them. The text-line documents make a TextBlock of
// one TextElement in colour 0x2040A0, kerning off, and show its first line
// (1000 pixels wide): "Arial" at 20 pixels at (12, 40), at alpha 0.5 in the
// faded one; the movie's embedded "TeX Gyre Termes" at 24 pixels at (12, 40)
// and at 300 pixels at (12, 300). The paragraph document makes a
// block of one group: a text, a graphic element of a red 30 by 20 pixel
// shape and a second text, all in "Arial" at 20 pixels, and calls
// createTextLine as a script does, each line after the one before at 150
// pixels until it answers null, placing the lines 28 pixels apart from
// (10, 25); it keeps the block in "block". The document's textInput
// listener appends each event's text and "|" to "textInputs" and prevents
// the event while "preventTextInput" is set.
#include "host/tests/textplayfixturesAbc.h"

#include <string>

#include "host/tests/DocumentLog.h"
#include "binding/core/PlayerClassClosure.h"
#include "vm/core/objects/MethodClosure.h"

#include "library/player/playerAbc/text/TextField.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/TextBlockClasses.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "library/player/playerAbc/text/engine/ElementFormat.h"
#include "library/player/playerAbc/text/engine/TextBlock.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora::abc::textplayfixtures {

namespace pl = abc::player;

Atom Methods::TextDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  auto* top = static_cast<PlayerToplevel*>(self->toplevel());
  AvmCore* core = self->core();
  const auto string = [&](const char* text) { return core->newStringFromUtf8Z(text)->asAtom(); };

  ScriptObject* field = top->constructWithSignature(top->getClassById(pl::cls::TextField));
  const Atom f = field->asAtom();
  top->setPublicProperty(f, "x", core->intToAtom(10));
  top->setPublicProperty(f, "y", core->intToAtom(10));
  top->setPublicProperty(f, "width", core->intToAtom(300));
  top->setPublicProperty(f, "height", core->intToAtom(60));
  top->setPublicProperty(f, "htmlText", string("<font face=\"Arial\" size=\"16\">Plumo plays text</font>"));
  ScriptObject* format = top->constructWithSignature(top->getClassById(pl::cls::TextFormat));
  top->setPublicProperty(format->asAtom(), "color", core->uintToAtom(0x2040A0));
  top->setPublicProperty(format->asAtom(), "size", core->intToAtom(20));
  top->callMethodWithSignature(f, "setTextFormat", format, -1, -1);
  top->callMethodWithSignature(f, "setSelection", 0, 5);
  top->callMethodWithSignature(self->asAtom(), "addChild", field);
  return kAtomUndefined;
}

void Methods::TextDocument_listenForTextInput(MethodEnv* env, ScriptObject* self, Atom target,
                                              AotBool prevent) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = ::player::test::topOf(self);
  top->setPublicProperty(self->asAtom(), "preventTextInput", prevent ? kTrueAtom : kFalseAtom);
  top->callMethodWithSignature(target, "addEventListener", "textInput",
                               methodClosureByName(self, "onTextInput"));
}

void Methods::TextDocument_onTextInput(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = ::player::test::topOf(self);
  AvmCore* core = self->core();
  using ::player::test::textOf;
  const Atom heard = top->getPublicProperty(self->asAtom(), "textInputs");
  std::string texts = atomIsNullOrUndefined(heard) ? "" : textOf(core, heard);
  texts += textOf(core, top->getPublicProperty(event, "text")) + "|";
  top->setPublicProperty(self->asAtom(), "textInputs", core->newStringFromUtf8Z(texts.c_str())->asAtom());
  if (atomToBoolean(top->getPublicProperty(self->asAtom(), "preventTextInput")))
    top->callMethodWithSignature(event, "preventDefault");
}

namespace {

// How a text-line document shows its line.
struct LineLook {
  const char* fontName;
  bool embedded;
  int32_t size;
  const char* text;
  int32_t x, y;
  double alpha;
};

void showTextLine(ScriptObject* self, const LineLook& look) {
  auto* top = static_cast<PlayerToplevel*>(self->toplevel());
  AvmCore* core = self->core();
  const auto string = [&](const char* text) { return core->newStringFromUtf8Z(text)->asAtom(); };
  const auto make = [&](uint32_t id) { return top->constructWithSignature(top->getClassById(id)); };
  ScriptObject* description = make(pl::cls::FontDescription);
  top->setPublicProperty(description->asAtom(), "fontName", string(look.fontName));
  if (look.embedded) top->setPublicProperty(description->asAtom(), "fontLookup", string("embeddedCFF"));
  ScriptObject* format = make(pl::cls::ElementFormat);
  const Atom f = format->asAtom();
  top->setPublicProperty(f, "fontDescription", description->asAtom());
  top->setPublicProperty(f, "fontSize", core->intToAtom(look.size));
  top->setPublicProperty(f, "color", core->uintToAtom(0x2040A0));
  top->setPublicProperty(f, "kerning", string("off"));
  ScriptObject* element = make(pl::cls::TextElement);
  top->setPublicProperty(element->asAtom(), "text", string(look.text));
  top->setPublicProperty(element->asAtom(), "elementFormat", f);
  auto* block = static_cast<TextBlockObject*>(make(pl::cls::TextBlock));
  top->setPublicProperty(block->asAtom(), "content", element->asAtom());
  ScriptObject* line = block->DoCreateTextLine(nullptr, 1000, 0, false, nullptr);
  if (!line) return;
  top->setPublicProperty(line->asAtom(), "x", core->intToAtom(look.x));
  top->setPublicProperty(line->asAtom(), "y", core->intToAtom(look.y));
  if (look.alpha != 1) top->setPublicProperty(line->asAtom(), "alpha", core->doubleToAtom(look.alpha));
  top->callMethodWithSignature(self->asAtom(), "addChild", line);
}

Atom showing(MethodEnv* env, ScriptObject* self, const LineLook& look) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  showTextLine(self, look);
  return kAtomUndefined;
}

}  // namespace

Atom Methods::ParagraphDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  auto* top = static_cast<PlayerToplevel*>(self->toplevel());
  AvmCore* core = self->core();
  const auto string = [&](const char* text) { return core->newStringFromUtf8Z(text); };
  const auto make = [&](uint32_t id) { return top->constructWithSignature(top->getClassById(id)); };

  ScriptObject* description = make(pl::cls::FontDescription);
  top->setPublicProperty(description->asAtom(), "fontName", string("Arial")->asAtom());
  ScriptObject* format = make(pl::cls::ElementFormat);
  top->setPublicProperty(format->asAtom(), "fontDescription", description->asAtom());
  top->setPublicProperty(format->asAtom(), "fontSize", core->intToAtom(20));
  top->setPublicProperty(format->asAtom(), "color", core->uintToAtom(0x2040A0));

  ScriptObject* shape = make(pl::cls::Shape);
  const Atom graphics = top->getPublicProperty(shape->asAtom(), "graphics");
  top->callMethodWithSignature(graphics, "beginFill", 0xFF0000u, 1.0);
  top->callMethodWithSignature(graphics, "drawRect", 0.0, 0.0, 30.0, 20.0);
  top->callMethodWithSignature(graphics, "endFill");

  ScriptObject* none = nullptr;
  ScriptObject* elements[] = {
      top->constructWithSignature(top->getClassById(pl::cls::TextElement),
                                  string("Plumo lays a paragraph out "), format),
      top->constructWithSignature(top->getClassById(pl::cls::GraphicElement), shape, 30.0, 20.0, format),
      top->constructWithSignature(top->getClassById(pl::cls::TextElement),
                                  string(" line by line until the block has no more text"), format),
  };
  auto* vectors = static_cast<VectorClass*>(top->builtinClassAt(kVectorClassId));
  ObjectVectorObject* list = vectors->newVector(top->getClassById(pl::cls::ContentElement), 3);
  for (uint32_t i = 0; i < 3; ++i) list->storeElement(i, elements[i]->asAtom());
  ScriptObject* group = top->constructWithSignature(top->getClassById(pl::cls::GroupElement), list, none);
  ScriptObject* block = top->constructWithSignature(top->getClassById(pl::cls::TextBlock), group);
  top->setPublicProperty(self->asAtom(), "block", block->asAtom());

  Atom previous = kNullObjectAtom;
  for (int32_t y = 25;; y += 28) {
    const Atom line = top->callMethodWithSignature(block->asAtom(), "createTextLine",
                                                   atomIsNull(previous) ? none : atomObject(previous), 150.0);
    if (atomIsNullOrUndefined(line)) break;
    top->setPublicProperty(line, "x", core->intToAtom(10));
    top->setPublicProperty(line, "y", core->intToAtom(y));
    top->callMethodWithSignature(self->asAtom(), "addChild", atomObject(line));
    previous = line;
  }
  return kAtomUndefined;
}

Atom Methods::TextLineDocument_ctor(MethodEnv* env, ScriptObject* self) {
  return showing(env, self, {"Arial", false, 20, "Plumo shows lines", 12, 40, 1});
}

Atom Methods::FadedTextLineDocument_ctor(MethodEnv* env, ScriptObject* self) {
  return showing(env, self, {"Arial", false, 20, "Plumo shows lines", 12, 40, 0.5});
}

Atom Methods::EmbeddedTextLineDocument_ctor(MethodEnv* env, ScriptObject* self) {
  return showing(env, self, {"TeX Gyre Termes", true, 24, "Plumo draws Termes", 12, 40, 1});
}

Atom Methods::LargeEmbeddedTextLineDocument_ctor(MethodEnv* env, ScriptObject* self) {
  return showing(env, self, {"TeX Gyre Termes", true, 300, "ox", 12, 300, 1});
}

}  // namespace velmora::abc::textplayfixtures
