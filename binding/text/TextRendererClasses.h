// TextRendererClass (player class 118), the static natives that steer the
// anti-aliased glyph renderer, and CSMSettingsObject (class 22), the
// table row of an advanced anti-aliasing table. The override, the quality
// level and the tables are the movies' (textfields' CSMTables.h): the
// override and the level those of the player-wide movie, a table that of
// the running code's movie from version 10 on and the player-wide movie's
// before.
//
// Invariant: a call that changes what text looks like invalidates the
// roots of the player's display lists, so every text is drawn again.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/geom/GeometryClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class ArrayObject;
class String;

class TextRendererClass final : public PlayerClassClosure {
 public:
  explicit TextRendererClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}

  // ---- the static natives ----
  // The player-wide override: "on" (1), "default" (999), else "off".
  String* antiAliasType();
  // TypeError #2007 ("antialiasType") for null; any other name than "on"
  // and "default" stores 0.
  void setAntiAliasType(String* value);
  int32_t maxLevel();
  // Only 3, 4 and 7 are taken.
  void setMaxLevel(int32_t value);
  String* displayMode();
  void setDisplayMode(String* value);
  // TypeError #2007 for a null name, style or colour type (in that order);
  // TypeError #2005 ("4", "CSMSettings") for an element of another type.
  // Each row's "fontSize", "insideCutoff" and "outsideCutoff" are read by name.
  void setAdvancedAntiAliasingTable(String* fontName, String* fontStyle, String* colorType,
                                    ArrayObject* table);
};

class CSMSettingsObject final : public GeometryObject {
 public:
  using GeometryObject::GeometryObject;
};

using CSMSettingsClass = GeometryClassOf<CSMSettingsObject>;

}  // namespace velmora
