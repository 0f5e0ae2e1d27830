// ClassicTextHost: the assembled player as the classic text natives
// (TextFormat, TextField and StyleSheet, in textfields/) see it: the
// running code's version rules over the one CorePlayer it serves, and the
// device's font families from the host's font service once the assembly
// gave it one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textfields/ClassicTextSide.h"

class CorePlayer;

namespace host {

class DeviceFontService;

class ClassicTextHost final : public text::ClassicTextSide {
 public:
  explicit ClassicTextHost(CorePlayer& player) : m_player(player) {}

  // The service lives as long as the player; null: no device fonts.
  void setDeviceFonts(DeviceFontService* fonts) { m_fonts = fonts; }

  int32_t effectiveMovieVersion() override;
  CorePlayer& player() override { return m_player; }
  std::vector<std::string> deviceFontNames() override;

 private:
  CorePlayer& m_player;
  DeviceFontService* m_fonts = nullptr;
};

}  // namespace host
