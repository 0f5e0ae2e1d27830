// ClassicTextHost: the assembled player as the classic text natives
// (TextFormat, TextField and StyleSheet, in textfields/) see it: the
// running code's version rules over the one CorePlayer it serves, and the
// device's font families from the host's font service once the assembly
// gave it one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classic/natives/ClassicDisplay.h"
#include "textfields/ClassicTextSide.h"

class CorePlayer;

namespace host {

class HostFieldDevices;

// The display parts of the player, as the classic natives and text fields
// are handed them.
classic::ClassicDisplay classicDisplayOf(CorePlayer& player);

class ClassicTextHost final : public text::ClassicTextSide {
 public:
  explicit ClassicTextHost(CorePlayer& player);

  // The player's fields and the host's devices with their font service,
  // which live as long as the player; null: no fields (nothing measures)
  // and no device fonts.
  void setTextFields(text::RichEditHost* fields, HostFieldDevices* devices) {
    m_fields = fields;
    m_devices = devices;
  }

  int32_t effectiveMovieVersion() override;
  const classic::ClassicDisplay* display() override { return &m_display; }
  text::RichEditHost* fieldHost() override;
  std::vector<std::string> deviceFontNames() override;

 private:
  CorePlayer& m_player;
  const classic::ClassicDisplay m_display;
  text::RichEditHost* m_fields = nullptr;
  HostFieldDevices* m_devices = nullptr;
};

}  // namespace host
