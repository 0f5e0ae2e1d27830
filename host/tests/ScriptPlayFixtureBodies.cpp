// The bodies of the fixture block "scriptplayfixtures": the document class's
// constructor makes a StillSprite, a PlayingClip and a StoppingClip, each an
// instance of the sprite its class is linked to, and a plain Sprite and
// MovieClip, and adds them to itself;
// the StoppingClip's constructor makes its stop method the script of its
// second frame; the DatedDocument's constructor makes a DateTimeFormatter
// and a Collator found by their global names, as compiled `new` does, and
// stores what they answer in its variables; the HungryDocument's
// constructor makes and keeps arrays until the heap gives out; the
// ProfiledDocument's constructor starts the core's sampler and takes a
// sample in a called method, in a throwing one and in the handler that
// catches its error; the SandboxDocument's constructor keeps its sandbox
// type, its URL and what a local file read answers.
#include "host/tests/scriptplayfixturesAbc.h"

#include "library/player/playerAbc/display/DisplayObjects.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/ContainerClasses.h"
#include "binding/display/MovieClipClasses.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/core/debug/Sampler.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateClass.h"
#include "vm/builtins/DateObject.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora::abc::scriptplayfixtures {

Atom Methods::PlayDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  auto* top = static_cast<PlayerToplevel*>(self->toplevel());
  auto* document = static_cast<ContainerObject*>(self);
  for (const char* name :
       {"fx.scriptplay.StillSprite", "fx.scriptplay.PlayingClip", "fx.scriptplay.StoppingClip"}) {
    ClassClosure* linked = top->findClassByNameInCurrentDomain(self->core()->newStringFromUtf8Z(name));
    document->addChild(top->constructWithSignature(linked));
  }
  // And a plain Sprite and MovieClip, which no symbol defines: empty
  // timelines of one frame each.
  for (uint32_t id : {abc::player::cls::Sprite, abc::player::cls::MovieClip})
    document->addChild(top->constructWithSignature(top->getClassById(id)));
  return kAtomUndefined;
}

Atom Methods::StoppingClip_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  const Atom frameScript[] = {self->core()->intToAtom(1), methodClosureByName(self, "stop")->asAtom()};
  static_cast<MovieClipObject*>(self)->addFrameScript(frameScript, 2);
  return kAtomUndefined;
}

namespace {

// What a document's constructor finds things by: texts made in its core,
// classes found by their global names in its domain, as compiled `new`
// finds them.
struct DocumentNames {
  explicit DocumentNames(ScriptObject* self)
      : top(static_cast<PlayerToplevel*>(self->toplevel())), core(self->core()) {}
  String* text(const char* utf8) const { return core->newStringFromUtf8Z(utf8); }
  ClassClosure* named(const char* name) const { return top->findClassByNameInCurrentDomain(text(name)); }
  PlayerToplevel* top;
  AvmCore* core;
};

}  // namespace

Atom Methods::DatedDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  const DocumentNames names(self);
  PlayerToplevel* top = names.top;

  ScriptObject* formatter =
      top->constructWithSignature(names.named("plumo.globalization.DateTimeFormatter"), names.text("en-US"),
                                  names.text("short"), names.text("none"));
  top->callMethodWithSignature(formatter->asAtom(), "setDateTimePattern", names.text("yyyy-MM-dd HH:mm"));
  ScriptObject* date = static_cast<DateClass*>(top->builtinClassAt(kDateClassId))->newDate(1279199109000.0);
  top->setPublicProperty(self->asAtom(), "dated",
                         top->callMethodWithSignature(formatter->asAtom(), "formatUTC", date));
  top->setPublicProperty(self->asAtom(), "dateStatus",
                         top->getPublicProperty(formatter->asAtom(), "lastOperationStatus"));

  ScriptObject* collator = top->constructWithSignature(names.named("plumo.globalization.Collator"),
                                                       names.text("fr-FR"), names.text("matching"));
  top->setPublicProperty(self->asAtom(), "matched",
                         top->callMethodWithSignature(collator->asAtom(), "equals", names.text("resume"),
                                                      names.core->newStringFromUtf16(u"R\u00C9SUM\u00C9")));
  return kAtomUndefined;
}

namespace {

// A stack sample where the program is now.
void takeSample(AvmCore* core) {
  core->sampler()->raisePending();
  core->samplePoint();
}

}  // namespace

Atom Methods::ProfiledDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  AvmCore* core = self->core();
  Sampler* sampler = core->sampler();
  // Slow enough that the timer raises nothing of its own meanwhile.
  sampler->setTimerInterval(60u * 1000 * 1000);
  sampler->setEnabled(true, false);
  sampler->startSampling();
  auto* top = static_cast<PlayerToplevel*>(self->toplevel());
  top->callMethodWithSignature(self->asAtom(), "work");
  aotTryCatch(
      env, nullptr, [&] { top->callMethodWithSignature(self->asAtom(), "fail"); },
      [&](Atom) { takeSample(core); });
  sampler->pauseSampling();  // the samples stay for the test to read
  return kAtomUndefined;
}

int32_t Methods::ProfiledDocument_work(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  takeSample(self->core());
  return 1;
}

void Methods::ProfiledDocument_fail(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  takeSample(self->core());
  static_cast<PlayerToplevel*>(self->toplevel())->throwPlainError(kCorruptByteCode);
}

Atom Methods::SandboxDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  const DocumentNames names(self);
  PlayerToplevel* top = names.top;
  const Atom document = self->asAtom();
  top->setPublicProperty(
      document, "sandbox",
      top->getPublicProperty(names.named("plumo.system.Security")->asAtom(), "sandboxType"));
  top->setPublicProperty(document, "url",
                         top->getPublicProperty(top->getPublicProperty(document, "loaderInfo"), "url"));
  Atom localRead = names.text("allowed")->asAtom();
  aotTryCatch(
      env, nullptr,
      [&] {
        ScriptObject* stream = top->constructWithSignature(names.named("plumo.net.URLStream"));
        ScriptObject* request = top->constructWithSignature(names.named("plumo.net.URLRequest"),
                                                            names.text("file:///etc/hostname"));
        top->callMethodWithSignature(stream->asAtom(), "load", request);
      },
      [&](Atom error) { localRead = top->getPublicProperty(error, "errorID"); });
  top->setPublicProperty(document, "localRead", localRead);
  return kAtomUndefined;
}

Atom Methods::HungryDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  ArrayClass* arrays = self->toplevel()->arrayClass();
  ArrayObject* kept = arrays->newArray();
  static_cast<PlayerToplevel*>(self->toplevel())->setPublicProperty(self->asAtom(), "kept", kept->asAtom());
  for (;;) {
    ArrayObject* array = arrays->newArray(1000);
    array->setLength(1000);
    const Atom item = array->asAtom();
    kept->push(&item, 1);
  }
}

}  // namespace velmora::abc::scriptplayfixtures
