// What the fixture blocks' bodies share: a document's event log, its String
// "log" with one line a heard event, which ScriptHarness::eventLog reads
// back, and the helpers the log's lines are made with.
#pragma once

#include <string>

#include "binding/core/PlayerToplevel.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {

inline velmora::PlayerToplevel* topOf(velmora::ScriptObject* self) {
  return static_cast<velmora::PlayerToplevel*>(self->toplevel());
}

inline std::string textOf(velmora::AvmCore* core, velmora::Atom value) {
  return velmora::toUtf8String(velmora::atomToString(core, value));
}

// Appends a line to the object's "log".
inline void logLine(velmora::ScriptObject* document, const std::string& line) {
  velmora::PlayerToplevel* top = topOf(document);
  const velmora::Atom log = top->getPublicProperty(document->asAtom(), "log");
  std::string text = velmora::atomIsNullOrUndefined(log) ? "" : textOf(document->core(), log);
  text += line + "\n";
  top->setPublicProperty(document->asAtom(), "log",
                         document->core()->newStringFromUtf8Z(text.c_str())->asAtom());
}

}  // namespace player::test
