// What the play tests call the classic natives with: values made on the
// classic side's services, and ASnative(id, index) called on a receiver
// the way a movie's script calls it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "binding/net/ClassicPeerCalls.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"

namespace player::test {

inline classic::ScriptAtom classicText(velmora::ClassicPeerCalls& side, const std::string& value) {
  classic::ScriptAtom atom;
  classic::ClassicPlayerServices& services = side.services();
  classic::ScriptAtom::initStringFromText(atom, services, value.c_str(), services.codeVersion());
  return atom;
}

inline classic::ScriptAtom classicNumber(velmora::ClassicPeerCalls& side, double value) {
  classic::ScriptAtom atom;
  classic::ScriptAtom::setNumber(atom, value, side.services());
  return atom;
}

inline classic::ScriptAtom classicObjectAtom(velmora::ClassicPeerCalls& side, classic::ScriptObject* object) {
  classic::ScriptAtom atom;
  classic::ScriptAtom::setObject(atom, object, side.services());
  return atom;
}

// ASnative(id, index) on the receiver; the arguments are released, the
// result belongs to the caller.
inline classic::ScriptAtom callClassicNative(velmora::ClassicPeerCalls& side, int32_t id, int32_t index,
                                             classic::ScriptObject* self,
                                             std::vector<classic::ScriptAtom> args) {
  classic::ScriptObject* function = side.nativeFunction(id, index);
  EXPECT_NE(function, nullptr);
  for (size_t i = args.size(); i-- > 0;) side.push(args[i]);
  side.callEventHandler(self, nullptr, "", int32_t(args.size()), false, function);
  for (classic::ScriptAtom& arg : args) classic::ScriptAtom::setUndefined(arg);
  classic::ScriptAtom result;
  side.pop(result);
  return result;
}

// "true" or "false" for a boolean result, otherwise the given text; the
// result is released.
inline std::string booleanText(classic::ScriptAtom result, const char* otherwise) {
  const std::string out =
      result.kind() == classic::kAtomFalse ? (result.booleanValue() ? "true" : "false") : otherwise;
  classic::ScriptAtom::setUndefined(result);
  return out;
}

}  // namespace player::test
