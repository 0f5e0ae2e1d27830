// The body of the fixture block "textplayfixtures": the document class's
// constructor makes a TextField at (10, 10) of 300 by 60 pixels, sets its
// htmlText to one line in "Arial" at 16 pixels, sets a TextFormat of
// colour 0x2040A0 at 20 pixels over the whole text, selects "Plumo" and
// adds the field, each through the player block's members called by name
// as a movie's code calls them. The text-line documents make a TextBlock of
// one TextElement in colour 0x2040A0, kerning off, and show its first line
// (1000 pixels wide): "Arial" at 20 pixels at (12, 40), at alpha 0.5 in the
// faded one; the movie's embedded "TeX Gyre Termes" at 24 pixels at (12, 40)
// and at 300 pixels at (12, 300).
#include "host/tests/textplayfixturesAbc.h"

#include "library/player/playerAbc/text/TextField.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/TextBlockClasses.h"
#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "library/player/playerAbc/text/engine/ElementFormat.h"
#include "library/player/playerAbc/text/engine/TextBlock.h"
#include "vm/abc/MethodEnv.h"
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
