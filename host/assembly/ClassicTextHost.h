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

class HostTextFields;

// The display parts of the player, as the classic natives and text fields
// are handed them.
classic::ClassicDisplay classicDisplayOf(CorePlayer& player);

class ClassicTextHost final : public text::ClassicTextSide {
 public:
  explicit ClassicTextHost(CorePlayer& player);

  // The host's fields and their font service, which live as long as the
  // player; null: no fields (nothing measures) and no device fonts.
  void setTextFields(HostTextFields* fields) { m_fields = fields; }

  int32_t effectiveMovieVersion() override;
  const classic::ClassicDisplay* display() override { return &m_display; }
  text::RichEditHost* fieldHost() override;
  std::vector<std::string> deviceFontNames() override;

 private:
  CorePlayer& m_player;
  const classic::ClassicDisplay m_display;
  HostTextFields* m_fields = nullptr;
};

}  // namespace host
