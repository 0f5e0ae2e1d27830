// The work of the classic TextRenderer native (classic ids 2150 and 2151,
// one handler dispatching on the method index) on arguments the classic
// layer has already decoded: table replacement, the forced anti-alias
// mode, the quality level and the display mode, which stays "crt".
//
// Invariant: wrong argument kinds or counts change nothing and return
// nothing, as every classic native; the caller holds the globals' lock and
// does the invalidations the result asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "textfields/CSMTables.h"

namespace player {
class ScriptPlayer;
}

namespace text {

class Marigel;

struct ClassicTextRendererArg {
  enum Kind : uint8_t { kOther, kString, kNumber, kObject };
  Kind kind = kOther;
  std::string text;                         // a string, or the value as the classic layer converts it
  double number = 0;                        // a number, or the value by the classic number conversion
  std::vector<ClassicCSMElement> elements;  // an object: its elements below its "length"
};

struct ClassicTextRendererResult {
  std::optional<std::string> text;  // the call's result when a string
  std::optional<double> number;     // when a number
  bool setCallWord = false;         // method 0: the call record's word that it sets to 2
  bool invalidateRoot = false;      // the root movie's root display object
  bool invalidateAllRoots = false;  // every display list's root
};

// target: the movie of the calling object when the call has one.
ClassicTextRendererResult classicTextRendererCall(Marigel& marigel, player::ScriptPlayer& root,
                                                  player::ScriptPlayer* target, int32_t method,
                                                  std::span<const ClassicTextRendererArg> args);

}  // namespace text
