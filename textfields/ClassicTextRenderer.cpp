// The classic TextRenderer native's methods (see the header).
#include "textfields/ClassicTextRenderer.h"

#include <array>
#include <string_view>

#include "player/movie/ScriptPlayer.h"
#include "textfields/Marigel.h"
#include "vm/core/values/AtomConversions.h"

namespace text {

namespace {

using Arg = ClassicTextRendererArg;

constexpr std::array<std::string_view, 4> kStyles = {"normal", "bold", "italic", "bolditalic"};

int32_t styleOf(std::string_view name) {
  for (size_t i = 0; i < kStyles.size(); ++i)
    if (kStyles[i] == name) return int32_t(i);
  return 0;
}

std::string overrideName(int32_t value) {
  if (value == kAntiAliasOn) return "on";
  if (value == kAntiAliasDefault) return "default";
  return "off";
}

}  // namespace

ClassicTextRendererResult classicTextRendererCall(Marigel& marigel, player::ScriptPlayer& root,
                                                  player::ScriptPlayer* target, int32_t method,
                                                  std::span<const ClassicTextRendererArg> args) {
  ClassicTextRendererResult result;
  switch (method) {
    case 0:
    case 1: {
      if (args.size() < 4 || args[0].kind != Arg::kString || args[1].kind != Arg::kString ||
          args[2].kind != Arg::kString || args[3].kind != Arg::kObject)
        break;
      result.setCallWord = method == 0;
      const int32_t colorType = args[2].text == "light" ? kLightText : kDarkText;
      result.invalidateRoot = setTableFromClassicArray(root, args[0].text, styleOf(args[1].text), colorType,
                                                       std::span<const ClassicCSMElement>(args[3].elements));
      break;
    }
    case 2:
      result.text = overrideName(root.antiAliasOverride);
      break;
    case 3: {
      if (args.empty()) break;
      const std::string& mode = args[0].text;
      const int32_t value = mode == "on"        ? kAntiAliasOn
                            : mode == "default" ? kAntiAliasDefault
                                                : kAntiAliasOff;
      (target ? *target : root).antiAliasOverride = value;
      break;
    }
    case 4:
      result.number = root.maxLevel;
      break;
    case 5: {
      if (args.empty()) break;
      // Both conversions reach the level through its number; levels other
      // than 3, 4 and 7 are ignored by setMaxLevel.
      const uint32_t level = velmora::doubleToUint32(args[0].number);
      result.invalidateRoot = level <= 7 && setMaxLevel(root, int32_t(level));
      break;
    }
    case 10:
      result.text = "crt";
      break;
    case 11:
      if (args.size() != 1 || args[0].kind != Arg::kString) break;
      marigel.displayMode = 0;
      result.invalidateAllRoots = true;
      break;
    default:
      break;
  }
  return result;
}

}  // namespace text
