// ClassicTextHost: the assembled player as the classic text natives
// (TextFormat, TextField and StyleSheet, in textfields/) see it: the
// running code's version rules over the one CorePlayer it serves.
#pragma once

#include <cstdint>

#include "textfields/ClassicTextSide.h"

class CorePlayer;

namespace host {

class ClassicTextHost final : public text::ClassicTextSide {
 public:
  explicit ClassicTextHost(CorePlayer& player) : m_player(player) {}

  int32_t effectiveMovieVersion() override;

 private:
  CorePlayer& m_player;
};

}  // namespace host
