// The TextRenderer statics over the movies' CSM settings (see
// TextRendererClasses.h).
#include "binding/text/TextRendererClasses.h"

#include <optional>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/text/TextScriptSeams.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "textfields/CSMTables.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

// The values kept in a movie's antiAliasOverride. The getter reads whatever is neither 1 nor 999
// as "off", so a new setting needs a branch in both accessors.
constexpr int32_t kOverrideOff = 0;
constexpr int32_t kOverrideOn = 1;
constexpr int32_t kOverrideDefault = 999;
// The order is binding: the table setter fills its values by this index and hands them on by
// position, so 0 is fontSize, 1 insideCutoff and 2 outsideCutoff.
constexpr const char* kRowNames[3] = {"fontSize", "insideCutoff", "outsideCutoff"};

PlayerAvmCore* playerOf(AvmCore* core) { return static_cast<PlayerAvmCore*>(core); }

void invalidateDisplayRoots(PlayerAvmCore* core) {
  // A player without a display list, or a list without a root, is passed over, so callers need no
  // check of their own.
  player::DisplayList* list = core->parts().state.displayList;
  if (player::SObject* root = list ? list->root() : nullptr) root->invalidate(1);
}

// 1 bold, 2 italic, 3 bold italic, anything else (null too) regular.
int32_t fontStyleCode(String* style) {
  if (!style) return 0;
  if (style->equalsLatin1("bold")) return 1;
  if (style->equalsLatin1("italic")) return 2;
  if (style->equalsLatin1("boldItalic")) return 3;
  return 0;
}

}  // namespace

String* TextRendererClass::antiAliasType() {
  player::ScriptPlayer* movie = playerWideMovieOf(static_cast<PlayerAvmCore*>(core()));
  // Without a player-wide movie there is nothing to read, and the answer is "default".
  const int32_t value = movie ? movie->antiAliasOverride : kOverrideDefault;
  if (value == kOverrideOn) return core()->internLatin1("on");
  if (value == kOverrideDefault) return core()->internLatin1("default");
  return core()->internLatin1("off");
}

void TextRendererClass::setAntiAliasType(String* value) {
  // The null check comes before the movie is looked up, so null raises its error even when there
  // is no movie to change, and the comparisons below can use value without a test.
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "antialiasType");
  player::ScriptPlayer* movie = playerWideMovieOf(static_cast<PlayerAvmCore*>(core()));
  if (!movie) return;
  if (value->equalsLatin1("on")) {
    movie->antiAliasOverride = kOverrideOn;
  } else if (value->equalsLatin1("default")) {
    movie->antiAliasOverride = kOverrideDefault;
  } else {
    movie->antiAliasOverride = kOverrideOff;
  }
}

int32_t TextRendererClass::maxLevel() {
  player::ScriptPlayer* movie = playerWideMovieOf(static_cast<PlayerAvmCore*>(core()));
  // 4 is the answer when there is no player-wide movie to ask.
  return movie ? movie->maxLevel : 4;
}

void TextRendererClass::setMaxLevel(int32_t value) {
  player::ScriptPlayer* movie = playerWideMovieOf(static_cast<PlayerAvmCore*>(core()));
  // The roots are invalidated only when text::setMaxLevel answers true. Without a movie the value
  // is dropped silently.
  if (movie && text::setMaxLevel(*movie, value)) invalidateDisplayRoots(playerOf(core()));
}

// A constant: the setter below stores nothing, so the answer stays "crt" whatever was assigned.
String* TextRendererClass::displayMode() { return core()->internLatin1("crt"); }

void TextRendererClass::setDisplayMode(String* value) {
  if (value) core()->internString(value);
}

void TextRendererClass::setAdvancedAntiAliasingTable(String* fontName, String* fontStyle, String* colorType,
                                                     ArrayObject* table) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  top->checkNullArgument(fontName ? fontName->asAtom() : kNullStringAtom, "fontName");
  top->checkNullArgument(fontStyle ? fontStyle->asAtom() : kNullStringAtom, "fontStyle");
  top->checkNullArgument(colorType ? colorType->asAtom() : kNullStringAtom, "colorType");
  const Utf8StringCopy name(fontName);
  const int32_t style = fontStyleCode(fontStyle);
  // Only "light" gives 1. Every other string gives 0 without an error.
  const int32_t color = colorType->equalsLatin1("light") ? 1 : 0;

  PlayerAvmCore* player = playerOf(core());
  player::ScriptPlayer* movie = nullptr;
  // Version 9 writes to the player-wide movie, version 10 to the movie of the running code. With
  // no code context, or a context without a movie, the call ends quietly below, after the null
  // checks have had their say.
  if (player->effectiveMovieVersion() < 10) {
    movie = playerWideMovieOf(static_cast<PlayerAvmCore*>(core()));
  } else if (auto* context = static_cast<PlayerCodeContext*>(core()->currentCodeContext())) {
    movie = context->movie;
  }
  if (!movie) return;

  // An empty entry marks an element that is not a CSMSettings. It keeps its place, so rows and
  // array indexes stay aligned, and the loop itself raises no type error for it.
  std::vector<std::optional<text::CSMSettingsValues>> rows;
  if (table) {
    const uint32_t length = table->getLength();
    rows.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
      const Atom element = table->getUintProperty(i);
      auto* settings = atomIsObject(element)
                           ? dynamic_cast<CSMSettingsObject*>(static_cast<ScriptObject*>(atomPtr(element)))
                           : nullptr;
      if (!settings) {
        rows.emplace_back();
        continue;
      }
      float values[3];
      for (int k = 0; k < 3; ++k)
        values[k] = float(atomToNumber(top->getPublicProperty(settings->asAtom(), kRowNames[k])));
      rows.push_back(text::CSMSettingsValues{values[0], values[1], values[2]});
    }
  }
  using Rows = std::span<const std::optional<text::CSMSettingsValues>>;
  // A null table is passed as nullopt, which differs from an empty array, passed as a span of no
  // rows. The span and the name point into locals of this function and last only as long as the
  // call.
  const bool stored =
      text::setAdvancedAntiAliasingTable(*movie, {name.c_str(), size_t(name.length())}, style, color,
                                         table ? std::optional<Rows>(Rows(rows)) : std::nullopt);
  // The error leaves before the invalidation below, so a table that was not stored causes no
  // redraw.
  if (!stored) {
    top->throwTypeError(text::kCSMTableTypeError, core()->internLatin1(text::kCSMTableTypeErrorArgs[0]),
                        core()->internLatin1(text::kCSMTableTypeErrorArgs[1]));
  }
  invalidateDisplayRoots(player);
}

}  // namespace velmora
