// The bodies of the fixture block "proxyfixtures": RecordingProxy's
// overrides of the proxy methods, each writing one line into the log slot
// and answering as proxy_fixtures.as says.
#include <string>

#include "binding/utils/tests/proxyfixturesAbc.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotKeyedHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/e4x/QNameClass.h"

namespace velmora::abc::proxyfixtures {
namespace {

// Each override opens the method frame check, has note append one line to the object's log slot,
// and then computes its answer from the name or index alone. The log is the only state the
// overrides change, so calls appear in it in the order they ran. describe turns a name or value
// into its logged form, while plainName gives the bare text that the special names are compared
// with. One path skips the log: getProperty for "loop".
std::string textOf(AvmCore* core, Atom value) {
  const Utf8StringCopy copy(atomToString(core, value));
  return std::string(copy.c_str(), size_t(copy.length()));
}

// A name argument as the log writes it.
std::string describe(AvmCore* core, Atom name) {
  // The QName test comes first so that its parts are logged apart. A missing namespace or local
  // name prints as "*"; an attribute id in namespace u prints as QName(u,@id).
  if (const QNameObject* qname = asQNameObject(name)) {
    const Multiname& m = qname->multiname();
    const std::string uri = m.namespaceOrNull() ? textOf(core, m.namespaceOrNull()->uri()->asAtom()) : "*";
    const std::string local = m.name() ? textOf(core, m.name()->asAtom()) : "*";
    return "QName(" + uri + "," + (m.isAttribute() ? "@" : "") + local + ")";
  }
  // The quotes tell a string from other values: the string 5 is logged as "5", the integer as 5.
  if (atomIsString(name)) return "\"" + textOf(core, name) + "\"";
  return textOf(core, name);
}

// The local name of a QName or the text of anything else.
std::string plainName(AvmCore* core, Atom name) {
  // The namespace and the attribute flag are dropped, so a QName and a plain string with the same
  // local name count as equal.
  if (const QNameObject* qname = asQNameObject(name)) {
    String* local = qname->multiname().name();
    return local ? textOf(core, local->asAtom()) : "*";
  }
  return textOf(core, name);
}

// Reads the whole log back, adds the line and a closing semicolon, and stores the result: "a;"
// plus the line b becomes "a;b;". The slot accessors take an index one below the slot constant, in
// the read and the write alike.
void note(MethodEnv* env, ScriptObject* self, const std::string& line) {
  AvmCore* core = env->core();
  const std::string log = textOf(core, self->getSlotAtom(slot::RecordingProxy_log - 1)) + line + ";";
  self->coerceAndSetSlotAtom(slot::RecordingProxy_log - 1, core->internLatin1(log)->asAtom());
}

Atom text(MethodEnv* env, const std::string& s) { return env->core()->internLatin1(s)->asAtom(); }

}  // namespace

Atom Methods::RecordingProxy_plumo_proxy_getProperty(MethodEnv* env, ScriptObject* self, Atom name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // A handler that reaches its own property again: this[name], unlogged.
  if (plainName(core, name) == "loop") return aotGetByAtomKey(env, mn::late, name, self);
  note(env, self, "getProperty " + describe(core, name));
  // The answer carries the logged form, so the string x gives value of "x" with its quotes.
  return text(env, "value of " + describe(core, name));
}

// The value is logged but not stored, so a later getProperty answers the same as before.
void Methods::RecordingProxy_plumo_proxy_setProperty(MethodEnv* env, ScriptObject* self, Atom name,
                                                     Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  note(env, self, "setProperty " + describe(env->core(), name) + " " + describe(env->core(), value));
}

Atom Methods::RecordingProxy_plumo_proxy_callProperty(MethodEnv* env, ScriptObject* self, Atom name,
                                                      ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // Name and arguments share one log line. A call of the string name f with 1 and "a" logs
  // callProperty "f" 1 "a" and answers 2, the count without the name.
  std::string line = "callProperty " + describe(core, name);
  for (uint32_t i = 0; i < rest->getLength(); ++i) line += " " + describe(core, rest->getUintProperty(i));
  note(env, self, line);
  return core->intToAtom(int32_t(rest->getLength()));
}

AotBool Methods::RecordingProxy_plumo_proxy_hasProperty(MethodEnv* env, ScriptObject* self, Atom name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  note(env, self, "hasProperty " + describe(env->core(), name));
  // Every name but "absent" is reported as present, whatever its namespace.
  return plainName(env->core(), name) != "absent";
}

AotBool Methods::RecordingProxy_plumo_proxy_deleteProperty(MethodEnv* env, ScriptObject* self, Atom name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  note(env, self, "deleteProperty " + describe(env->core(), name));
  // Only "kept" answers false, as a property that refuses deletion.
  return plainName(env->core(), name) != "kept";
}

Atom Methods::RecordingProxy_plumo_proxy_getDescendants(MethodEnv* env, ScriptObject* self, Atom name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  note(env, self, "getDescendants " + describe(env->core(), name));
  return text(env, "descendants");
}

int32_t Methods::RecordingProxy_plumo_proxy_nextNameIndex(MethodEnv* env, ScriptObject* self, int32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  note(env, self, "nextNameIndex " + std::to_string(index));
  // Zero ends an enumeration. Starting from 0 the answers run 1, 2, 3 and then 0, which gives
  // three steps.
  return index < 3 ? index + 1 : 0;
}

String* Methods::RecordingProxy_plumo_proxy_nextName(MethodEnv* env, ScriptObject* self, int32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  note(env, self, "nextName " + std::to_string(index));
  // The index is not checked against the three steps; index 2 gives k2.
  return env->core()->internLatin1("k" + std::to_string(index));
}

Atom Methods::RecordingProxy_plumo_proxy_nextValue(MethodEnv* env, ScriptObject* self, int32_t index) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  note(env, self, "nextValue " + std::to_string(index));
  // The values for the indices 1, 2 and 3 are 10, 20 and 30, so a value can be matched to its
  // name.
  return env->core()->intToAtom(index * 10);
}

}  // namespace velmora::abc::proxyfixtures
