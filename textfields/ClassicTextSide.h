// ClassicTextSide: what the classic text natives (TextFormat, TextField and
// StyleSheet, ClassicTextFormat.h) need of the player above the classic
// layer and the fields: the version rules of the running code. The host's
// classic side implements it over its player and hands it to each call.
#pragma once

#include <cstdint>

namespace text {

class ClassicTextSide {
 public:
  virtual ~ClassicTextSide() = default;
  // The version whose rules the running code follows.
  virtual int32_t effectiveMovieVersion() = 0;
};

}  // namespace text
