// The classic text natives (TextFormat, TextField, StyleSheet) under the
// classic natives' fuzz decoding: the registry's test host forwards the
// text calls to the real handlers, on a side of the version the input
// chooses and without a player, so every call that needs the display
// lists does nothing and the rest (formats, CSS, colours, font lists)
// runs in full. The seeded test and the libFuzzer target share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classic/tests/ClassicNativesFixture.h"
#include "textfields/ClassicStyleSheet.h"
#include "textfields/ClassicTextField.h"
#include "textfields/ClassicTextFormat.h"
#include "textfields/ClassicTextSide.h"

namespace text::test {

struct PlayerlessTextSide final : ClassicTextSide {
  int32_t effectiveMovieVersion() override { return version; }
  const classic::ClassicDisplay* display() override { return nullptr; }
  RichEditHost* fieldHost() override { return nullptr; }
  std::vector<std::string> deviceFontNames() override { return {"Fuzz Sans"}; }
  int32_t version = 8;
};

struct TextNativesHost final : classic::ClassicNativeHost {
  void textFieldCall(classic::ClassicNativeCall& call) override { classicTextFieldNative(call, side); }
  void textFormatCall(classic::ClassicNativeCall& call) override { classicTextFormatNative(call, side); }
  void styleSheetCall(classic::ClassicNativeCall& call) override { classicStyleSheetNative(call, side); }
  PlayerlessTextSide side;
};

struct TextNativesFuzzRun : classic::test::NativesTest {
  void TestBody() override {}
  // The first byte picks the version (5 to 10), the rest are calls.
  void runInput(const uint8_t* data, size_t size) {
    if (size == 0) return;
    text.side.version = 5 + data[0] % 6;
    host.textHost = &text;
    runFuzzedCalls(data + 1, size - 1);
    host.textHost = nullptr;
  }
  TextNativesHost text;
};

}  // namespace text::test
