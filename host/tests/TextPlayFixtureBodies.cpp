// The body of the fixture block "textplayfixtures": the document class's
// constructor makes a TextField at (10, 10) of 300 by 60 pixels, sets its
// htmlText to one line in "Arial" at 16 pixels, sets a TextFormat of
// colour 0x2040A0 at 20 pixels over the whole text, selects "Plumo" and
// adds the field, each through the player block's members called by name
// as a movie's code calls them.
#include "host/tests/textplayfixturesAbc.h"

#include "library/player/playerAbc/text/TextField.h"
#include "library/player/playerAbc/text/TextFormats.h"
#include "binding/core/PlayerToplevel.h"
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

}  // namespace velmora::abc::textplayfixtures
