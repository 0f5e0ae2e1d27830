// ClassicTextSide: what the classic text natives (TextFormat, TextField and
// StyleSheet, ClassicTextFormat.h and ClassicTextField.h) need of the
// player above the classic layer and the fields: the running code's
// version rules, the parts of the player whose display lists hold the
// fields (classic/natives/ClassicDisplay.h), and the device's font names,
// which the host's fonts know. The host's classic side implements it over
// its player and hands it to each call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace classic {
struct ClassicDisplay;
}

namespace text {

class RichEditHost;

class ClassicTextSide {
 public:
  virtual ~ClassicTextSide() = default;
  // The version whose rules the running code follows.
  virtual int32_t effectiveMovieVersion() = 0;
  // The display parts of the player the calls run in; null: none, and
  // nothing that needs its display lists happens.
  virtual const classic::ClassicDisplay* display() = 0;
  // The host of the player's fields, which also makes the platform's
  // character formats and the detached measuring fields; null: none.
  virtual RichEditHost* fieldHost() = 0;
  // The families of the device's fonts; empty when the running code may
  // not list them.
  virtual std::vector<std::string> deviceFontNames() = 0;
};

}  // namespace text
