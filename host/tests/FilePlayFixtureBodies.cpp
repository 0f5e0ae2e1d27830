// The bodies of the fixture block "fileplayfixtures". FileDocument's event
// log, in the order the lines come:
//   "app <path>"             the native path of File("app:/greeting.txt");
//   "app read <text>"        that file read with a FileStream;
//   "stored read <text>"     "app-storage:/notes/saved.txt" written with
//                            FileStream's open and read back the same way;
//   "shared flush <status>"  SharedObject.getLocal("day") given a value
//                            and flushed: flush's answer;
//   "written <type>"         the event that ends an asynchronous write of
//                            "app-storage:/async.txt" (openAsync, close);
//   "async read <text>"      that file read back with openAsync, at its
//                            "complete";
//   "loaded <data>"          a URLLoader's "complete", one for each of
//                            "app:/greeting.txt", "app-storage:/notes/saved.txt"
//                            and the file: URL of the first, in any order;
//   "failed <type> <text>"   a URLLoader's "ioError" or "securityError";
//   "download asked"         a FileReference's download of an http: URL
//                            returned;
//   "reference saved <name>" a FileReference's "complete" of its save of
//                            "saved by reference" (suggested "note.txt");
//   "reference picked <name>" and "reference loaded <text>": then another
//                            one's browse, its "select" and the "complete"
//                            of its load;
//   "descriptor <xml>"       the application object's descriptor as its
//                            String (the XML text) on one line ("none" without one);
//   "invoke <path> <arguments>" an invocation of the application: the
//                            native path of its current directory and its
//                            arguments joined by ",".
#include <algorithm>
#include <string>

#include "host/tests/DocumentLog.h"
#include "host/tests/fileplayfixturesAbc.h"
#include "library/player/playerAbc/desktop/File.h"
#include "library/player/playerAbc/desktop/FileStreams.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/net/FileReference.h"
#include "library/player/playerAbc/net/SharedObject.h"
#include "library/player/playerAbc/net/URLLoading.h"
#include "library/player/playerAbc/net/URLRequest.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::fileplayfixtures {
namespace {

namespace pl = abc::player;
using ::player::test::logLine;
using ::player::test::textOf;
using ::player::test::topOf;

constexpr const char* kAsyncFile = "app-storage:/async.txt";
constexpr const char* kDownloadUrl = "http://files.example/report.pdf";

String* text(ScriptObject* self, const char* value) { return self->core()->newStringFromUtf8Z(value); }

ScriptObject* fileOf(ScriptObject* self, const char* url) {
  PlayerToplevel* top = topOf(self);
  return top->constructWithSignature(top->getClassById(pl::cls::File), text(self, url));
}

String* modeNamed(ScriptObject* self, const char* constant) {
  PlayerToplevel* top = topOf(self);
  return atomToString(self->core(),
                      top->getPublicProperty(top->getClassById(pl::cls::FileMode)->asAtom(), constant));
}

ScriptObject* newStream(ScriptObject* self) {
  PlayerToplevel* top = topOf(self);
  return top->constructWithSignature(top->getClassById(pl::cls::FileStream));
}

void listen(ScriptObject* self, ScriptObject* target, const char* type, const char* method) {
  topOf(self)->callMethodWithSignature(target->asAtom(), "addEventListener", text(self, type),
                                       static_cast<ScriptObject*>(methodClosureByName(self, method)));
}

// What is left of the open stream, as UTF-8 text.
std::string readRest(ScriptObject* self, ScriptObject* stream) {
  PlayerToplevel* top = topOf(self);
  const uint32_t available = atomToUint32(top->getPublicProperty(stream->asAtom(), "bytesAvailable"));
  return textOf(self->core(), top->callMethodWithSignature(stream->asAtom(), "readUTFBytes", available));
}

std::string readSync(ScriptObject* self, ScriptObject* file) {
  PlayerToplevel* top = topOf(self);
  ScriptObject* stream = newStream(self);
  top->callMethodWithSignature(stream->asAtom(), "open", file, modeNamed(self, "READ"));
  std::string read = readRest(self, stream);
  top->callMethodWithSignature(stream->asAtom(), "close");
  return read;
}

void load(ScriptObject* self, ScriptObject* loaders, const std::string& url) {
  PlayerToplevel* top = topOf(self);
  ScriptObject* loader = top->constructWithSignature(top->getClassById(pl::cls::URLLoader));
  top->callMethodWithSignature(loaders->asAtom(), "push", loader);
  listen(self, loader, "complete", "onLoaded");
  listen(self, loader, "ioError", "onFailed");
  listen(self, loader, "securityError", "onFailed");
  ScriptObject* request =
      top->constructWithSignature(top->getClassById(pl::cls::URLRequest), text(self, url.c_str()));
  top->callMethodWithSignature(loader->asAtom(), "load", request);
}

}  // namespace

Atom Methods::FileDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  PlayerToplevel* top = topOf(self);
  AvmCore* core = self->core();

  ScriptObject* greeting = fileOf(self, "app:/greeting.txt");
  logLine(self, "app " + textOf(core, top->getPublicProperty(greeting->asAtom(), "nativePath")));
  logLine(self, "app read " + readSync(self, greeting));

  ScriptObject* saved = fileOf(self, "app-storage:/notes/saved.txt");
  ScriptObject* writer = newStream(self);
  top->callMethodWithSignature(writer->asAtom(), "open", saved, modeNamed(self, "WRITE"));
  top->callMethodWithSignature(writer->asAtom(), "writeUTFBytes", text(self, "written in step"));
  top->callMethodWithSignature(writer->asAtom(), "close");
  logLine(self, "stored read " + readSync(self, saved));

  const Atom shared = top->callMethodWithSignature(top->getClassById(pl::cls::SharedObject)->asAtom(),
                                                   "getLocal", text(self, "day"));
  top->setPublicProperty(top->getPublicProperty(shared, "data"), "chosen", core->intToAtom(17));
  logLine(self, "shared flush " + textOf(core, top->callMethodWithSignature(shared, "flush")));

  ScriptObject* later = newStream(self);
  top->setPublicProperty(self->asAtom(), "stream", later->asAtom());
  listen(self, later, "close", "onWritten");
  top->callMethodWithSignature(later->asAtom(), "openAsync", fileOf(self, kAsyncFile),
                               modeNamed(self, "WRITE"));
  top->callMethodWithSignature(later->asAtom(), "writeUTFBytes", text(self, "written later"));
  top->callMethodWithSignature(later->asAtom(), "close");

  ScriptObject* loaders = top->arrayClass()->newArray(0);
  top->setPublicProperty(self->asAtom(), "loaders", loaders->asAtom());
  load(self, loaders, "app:/greeting.txt");
  load(self, loaders, "app-storage:/notes/saved.txt");
  load(self, loaders, textOf(core, top->getPublicProperty(greeting->asAtom(), "url")));

  // This platform refuses downloads with the application's alert; the call
  // itself returns.
  ScriptObject* downloader = top->constructWithSignature(top->getClassById(pl::cls::FileReference));
  top->callMethodWithSignature(
      downloader->asAtom(), "download",
      top->constructWithSignature(top->getClassById(pl::cls::URLRequest), text(self, kDownloadUrl)));
  logLine(self, "download asked");

  ScriptObject* saver = top->constructWithSignature(top->getClassById(pl::cls::FileReference));
  top->setPublicProperty(self->asAtom(), "reference", saver->asAtom());
  listen(self, saver, "complete", "onSaved");
  top->callMethodWithSignature(saver->asAtom(), "save", text(self, "saved by reference"),
                               text(self, "note.txt"));

  const Atom application =
      top->getPublicProperty(top->getClassById(pl::cls::NativeApplication)->asAtom(), "nativeApplication");
  listen(self, atomObject(application), "invoke", "onInvoke");
  const Atom descriptor = top->getPublicProperty(application, "applicationDescriptor");
  std::string xml = atomIsNullOrUndefined(descriptor) ? "none" : textOf(core, descriptor);
  std::replace(xml.begin(), xml.end(), '\n', ' ');
  logLine(self, "descriptor " + xml);
  return kAtomUndefined;
}

void Methods::FileDocument_onWritten(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  logLine(self, "written " + textOf(self->core(), top->getPublicProperty(event, "type")));
  ScriptObject* reader = newStream(self);
  top->setPublicProperty(self->asAtom(), "stream", reader->asAtom());
  listen(self, reader, "complete", "onRead");
  top->callMethodWithSignature(reader->asAtom(), "openAsync", fileOf(self, kAsyncFile),
                               modeNamed(self, "READ"));
}

void Methods::FileDocument_onRead(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  auto* stream = atomObject(top->getPublicProperty(event, "target"));
  logLine(self, "async read " + readRest(self, stream));
  top->callMethodWithSignature(stream->asAtom(), "close");
}

void Methods::FileDocument_onLoaded(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom loader = top->getPublicProperty(event, "target");
  logLine(self, "loaded " + textOf(self->core(), top->getPublicProperty(loader, "data")));
}

void Methods::FileDocument_onFailed(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  logLine(self, "failed " + textOf(self->core(), top->getPublicProperty(event, "type")) + " " +
                    textOf(self->core(), top->getPublicProperty(event, "text")));
}

void Methods::FileDocument_onSaved(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom saver = top->getPublicProperty(event, "target");
  logLine(self, "reference saved " + textOf(self->core(), top->getPublicProperty(saver, "name")));
  ScriptObject* picker = top->constructWithSignature(top->getClassById(pl::cls::FileReference));
  top->setPublicProperty(self->asAtom(), "reference", picker->asAtom());
  listen(self, picker, "select", "onPicked");
  listen(self, picker, "complete", "onPickedLoaded");
  top->callMethodWithSignature(picker->asAtom(), "browse");
}

void Methods::FileDocument_onPicked(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom picker = top->getPublicProperty(event, "target");
  logLine(self, "reference picked " + textOf(self->core(), top->getPublicProperty(picker, "name")));
  top->callMethodWithSignature(picker, "load");
}

void Methods::FileDocument_onPickedLoaded(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom data = top->getPublicProperty(top->getPublicProperty(event, "target"), "data");
  logLine(self, "reference loaded " + textOf(self->core(), data));
}

void Methods::FileDocument_onInvoke(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  AvmCore* core = self->core();
  const Atom directory = top->getPublicProperty(event, "currentDirectory");
  const std::string path = atomIsNullOrUndefined(directory)
                               ? "none"
                               : textOf(core, top->getPublicProperty(directory, "nativePath"));
  logLine(self, "invoke " + path + " " + textOf(core, top->getPublicProperty(event, "arguments")));
}

}  // namespace velmora::abc::fileplayfixtures
