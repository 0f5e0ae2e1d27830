// The conversions between classic script values and the bitmap filters of
// the rendering layer: a script Array of filter objects into a filter list
// (clones, so the list owns its filters), a filter list into a new Array
// of new filter objects (each made by its class's constructor, then given
// a clone of the listed filter), an Array of numbers into floats, angles
// in degrees to radians, and the typed argument reader the filters are
// built from.
//
// Invariant: a filter object's native data is a render::SurfaceFilter made
// with new; the object owns it (its release callback deletes it).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "classic/calls/ClassicCallSeams.h"
#include "classic/values/ScriptAtom.h"
#include "render/filters/FilterArguments.h"

namespace player {
class SObject;
class ScriptThread;
}  // namespace player

namespace render {
class SurfaceFilterList;
}

namespace classic {

class ClassicCalls;
class ScriptConversions;

// The object kinds of the nine classic filter classes.
inline constexpr uint8_t kFirstFilterObjectKind = 28;
inline constexpr uint8_t kLastFilterObjectKind = 36;

// The remainder of degrees by 360, in radians.
double degreesToRadiansWrapped(double degrees);

// Replaces the list's filters by clones of the filters of the Array's
// filter objects, in order; other elements are skipped. context is not read.
void filterListFromScriptArray(render::SurfaceFilterList& list, void* context, const ScriptAtom& array);

// result (owned by the caller, released first) becomes a new Array of new
// filter objects, one for each filter of the list: the class named by the
// filter's class name is looked up along the timeline's scope and
// constructed with no arguments; its object then carries a clone of the
// filter. A class that cannot be found or made adds nothing.
void filterListToScriptArray(ScriptAtom& result, const render::SurfaceFilterList& list, ClassicCalls& calls,
                             const ClassicCallSeams& seams, player::ScriptThread* timeline);

// A display object's filters as script sees them: result (owned) becomes
// the Array filterListToScriptArray makes of the object's filter list, an
// empty Array when it has none.
void nodeFiltersToScriptArray(ScriptAtom& result, player::SObject* node, ClassicCalls& calls,
                              const ClassicCallSeams& seams, player::ScriptThread* timeline);
// The object's filter list becomes clones of the Array's filters (none for
// any other value) through SObject::setFilters, which redraws it and from
// movie version 9 takes it from its timeline's control.
void setNodeFiltersFromScriptArray(player::SObject* node, const ScriptAtom& array);

// The first count elements of an Array as floats (0 past its length);
// false when the value is no Array.
bool readScriptNumberArray(ScriptConversions& conversions, const ScriptAtom& atom, float* out, int32_t count);

// A classic call's arguments as the filters read them, through the
// player's conversions.
class ClassicFilterArguments final : public render::FilterArguments {
 public:
  ClassicFilterArguments(ScriptConversions& conversions, std::span<const ScriptAtom> args)
      : m_conversions(conversions), m_args(args) {}
  int32_t count() const override { return int32_t(m_args.size()); }
  double number(int32_t index) override;
  int32_t integer(int32_t index) override;
  bool boolean(int32_t index) override;
  double angleRadians(int32_t index) override { return degreesToRadiansWrapped(number(index)); }
  std::string text(int32_t index) override;
  int32_t arrayLength(int32_t index) override;
  double arrayNumber(int32_t index, int32_t element) override;
  int32_t arrayInteger(int32_t index, int32_t element) override;

 private:
  ScriptConversions& m_conversions;
  std::span<const ScriptAtom> m_args;
};

}  // namespace classic
