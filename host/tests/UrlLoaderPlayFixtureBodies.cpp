// The bodies of the fixture block "urlloaderplayfixtures". LoadDocument's
// event log:
//   "url <the request's url>"           once the request is made;
//   "idleTimeout <class> <id>"          what setting the idle time-out to -1
//                                       threw ("idleTimeout none" when
//                                       nothing);
//   "complete a=<a> b=<b>"              the variables the loader's "complete"
//                                       left in its data (an Array as its
//                                       comma-joined text).
#include <string>

#include "host/tests/urlloaderplayfixturesAbc.h"
#include "host/tests/DocumentLog.h"
#include "library/player/playerAbc/net/URLLoading.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::urlloaderplayfixtures {
namespace {

namespace pl = abc::player;

// Relative to the movie: the server's /text/ route answers the decoded rest.
constexpr const char* kVariablesPath = "text/a%3D1%26a%3D2%26b%3Dx%2By";

using ::player::test::logLine;
using ::player::test::textOf;
using ::player::test::topOf;

}  // namespace

Atom Methods::LoadDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  PlayerToplevel* top = topOf(self);
  AvmCore* core = self->core();
  ScriptObject* request = top->constructWithSignature(top->getClassById(pl::cls::URLRequest),
                                                      core->newStringFromUtf8Z(kVariablesPath));
  logLine(self, "url " + textOf(core, top->getPublicProperty(request->asAtom(), "url")));
  std::string refused = "none";
  aotTryCatch(
      env, nullptr, [&] { top->setPublicProperty(request->asAtom(), "idleTimeout", core->intToAtom(-1)); },
      [&](Atom thrown) {
        auto* error = static_cast<ScriptObject*>(atomPtr(thrown));
        refused = toUtf8String(error->traits()->name()) + " " +
                  textOf(core, top->getPublicProperty(thrown, "errorID"));
      });
  logLine(self, "idleTimeout " + refused);
  ScriptObject* loader = top->constructWithSignature(top->getClassById(pl::cls::URLLoader));
  top->setPublicProperty(self->asAtom(), "loader", loader->asAtom());
  top->setPublicProperty(loader->asAtom(), "dataFormat", core->newStringFromUtf8Z("variables")->asAtom());
  top->callMethodWithSignature(loader->asAtom(), "addEventListener", core->newStringFromUtf8Z("complete"),
                               static_cast<ScriptObject*>(methodClosureByName(self, "onComplete")));
  top->callMethodWithSignature(loader->asAtom(), "load", request);
  return kAtomUndefined;
}

void Methods::LoadDocument_onComplete(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  AvmCore* core = self->core();
  const Atom data = top->getPublicProperty(top->getPublicProperty(self->asAtom(), "loader"), "data");
  logLine(self, "complete a=" + textOf(core, top->getPublicProperty(data, "a")) +
                    " b=" + textOf(core, top->getPublicProperty(data, "b")));
}

}  // namespace velmora::abc::urlloaderplayfixtures
