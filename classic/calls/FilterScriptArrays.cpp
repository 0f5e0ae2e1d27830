// Filter lists and classic script arrays. See FilterScriptArrays.h.
//
// filterListToScriptArray runs script constructors, which may change the
// display object's filters or drop the Array: it walks a copy of the list
// and keeps the Array counted (and on the stack) across every call.
#include "classic/calls/FilterScriptArrays.h"

#include <memory>

#include "classic/calls/ClassicCalls.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ActionScriptStack.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/util/NumericHelpers.h"
#include "render/filters/Filters.h"

namespace classic {

namespace {

// The kind range check is what makes the cast below valid, since native data is untyped. The
// result is null for a null object, for an object of another kind and for a filter object without
// native data, so callers test the pointer.
render::SurfaceFilter* filterOf(ScriptObject* object) {
  if (!object || object->kind() < kFirstFilterObjectKind || object->kind() > kLastFilterObjectKind)
    return nullptr;
  return static_cast<render::SurfaceFilter*>(object->nativeData());
}

// Accepts only objects of the array kind, which is stricter than filterListFromScriptArray, where
// an object of another kind with a length of at least 1 is also read.
ScriptObject* arrayOf(const ScriptAtom& atom) {
  ScriptObject* object = objectOfAtom(atom);
  return object && object->kind() == ScriptObject::kArrayKind ? object : nullptr;
}

// Element i of the object (undefined when it has none).
void elementOf(ScriptObject* object, int32_t i, HeldAtom& out) {
  // Callers reuse one holder across a loop, so it is reset first; otherwise a missing element
  // could show the value of the one before.
  ScriptAtom::setUndefined(out.atom);
  object->getElement(i, out.atom);
}

double numberOf(ScriptConversions& conversions, const ScriptAtom& value) {
  return nativeNumber(conversions, value);
}

}  // namespace

// Whole turns are dropped before the conversion: 450 degrees becomes 90, which gives about 1.5708.
double degreesToRadiansWrapped(double degrees) {
  return player::safeFmod(degrees, 360.0) * 3.141592653589793 / 180.0;
}

// Replaces the list's contents. Entries that are not filter objects are skipped without leaving a
// gap, so an array of filter, number, filter yields two filters.
void filterListFromScriptArray(render::SurfaceFilterList& list, void*, const ScriptAtom& array) {
  list.clear();
  ScriptObject* object = objectOfAtom(array);
  // The list is already cleared here, so a value that is no object, or an empty array, produces an
  // empty list rather than the old one.
  if (!object || object->getLength() < 1) return;
  HeldAtom element;
  for (int32_t i = 0; i < object->getLength(); ++i) {
    elementOf(object, i, element);
    // The list gets its own clone, so it shares no filter with the script object.
    if (render::SurfaceFilter* f = filterOf(objectOfAtom(element.atom))) list.append(f->clone());
  }
}

// Each filter's class name is resolved to a constructor, which runs without arguments; the filter
// inside the new object is then swapped for a clone of the listed one. A filter whose class does
// not resolve is left out, so the array can be shorter than the list.
void filterListToScriptArray(ScriptAtom& result, const render::SurfaceFilterList& list, ClassicCalls& calls,
                             const ClassicCallSeams& seams, player::ScriptThread* timeline) {
  ClassicPlayerNames& names = calls.names();
  ClassicNativeClasses plainClasses;
  ClassicVariableLookup noLookup;
  ClassicNativeClasses& classes = seams.nativeClasses ? *seams.nativeClasses : plainClasses;
  ClassicVariableLookup& lookup = seams.lookup ? *seams.lookup : noLookup;
  ScriptObject* array = classes.newArray(names, {});
  ScriptAtom::setUndefined(result);
  ScriptAtom::setObject(result, array, names);
  // The constructors may change the listed filters: walk a copy.
  render::SurfaceFilterList filters;
  filters.copyFrom(list);
  for (render::SurfaceFilter* f = filters.head(); f; f = f->next()) {
    const ScriptAtom className = calls.nameAtom(f->className());
    HeldAtom classValue, thisValue, made;
    if (!lookup.resolveVariableTarget(className, timeline, classValue.atom, thisValue.atom)) continue;
    if (!objectOfAtom(classValue.atom)) continue;
    // The atom passed as the name holds the function object itself, so no second lookup by name
    // takes place.
    calls.callScriptFunction(nullptr, timeline, &classValue.atom, 0, true, nullptr, 0, false);
    ActionScriptStack& stack = names.stack();
    if (stack.size() > 0) {
      // The call leaves one value on the stack. It is moved into a held atom before the pop, so
      // the new object stays held and the stack does not grow with each filter.
      ScriptAtom::assign(made.atom, stack.at(stack.size() - 1));
      stack.pop();
    }
    ScriptObject* object = objectOfAtom(made.atom);
    render::SurfaceFilter* own = filterOf(object);
    // Also covers a call that produced no filter object, for instance once scripts are aborted.
    if (!own) continue;
    // The constructor's default filter is freed before its pointer is overwritten; release() then
    // hands the clone to the object.
    delete own;
    object->setNativeData(f->clone().release());
    array->pushValue(made.atom, 0);
  }
}

void nodeFiltersToScriptArray(ScriptAtom& result, player::SObject* node, ClassicCalls& calls,
                              const ClassicCallSeams& seams, player::ScriptThread* timeline) {
  // A node without a surface gives an empty array, not undefined.
  const coreplayer::Surface* surface = node->props().surface;
  const render::SurfaceFilterList none;
  filterListToScriptArray(result, surface ? surface->m_filters : none, calls, seams, timeline);
}

void setNodeFiltersFromScriptArray(player::SObject* node, const ScriptAtom& array) {
  render::SurfaceFilterList list;
  filterListFromScriptArray(list, nullptr, array);
  node->setFilters(&list);
}

// On success exactly count floats are written: with count 4, an array of 1 and 2 gives 1, 2, 0, 0,
// and surplus elements are ignored. When the value is not an array, out is left untouched.
bool readScriptNumberArray(ScriptConversions& conversions, const ScriptAtom& atom, float* out,
                           int32_t count) {
  ScriptObject* array = arrayOf(atom);
  if (!array) return false;
  HeldAtom element;
  for (int32_t i = 0; i < count; ++i) {
    // The length is read again on each pass because converting an element can run script that
    // changes the array.
    if (i >= array->getLength()) {
      out[i] = 0.0f;
      continue;
    }
    elementOf(array, i, element);
    out[i] = static_cast<float>(numberOf(conversions, element.atom));
  }
  return true;
}

// The index is not tested here or in the next three conversions, so it must lie within the
// arguments.
double ClassicFilterArguments::number(int32_t index) { return numberOf(m_conversions, m_args[index]); }

int32_t ClassicFilterArguments::integer(int32_t index) { return m_conversions.atomToInt32(m_args[index]); }

bool ClassicFilterArguments::boolean(int32_t index) { return m_conversions.atomToBoolean(m_args[index]); }

std::string ClassicFilterArguments::text(int32_t index) {
  // The text is a new allocation owned by this function, so it is copied and then freed; null
  // becomes an empty string.
  char* t = m_conversions.atomToNewText(m_args[index]);
  std::string s = t ? t : "";
  gc::freeIfNotNull(t);
  return s;
}

// A value that is not an array counts as length 0, so a loop over its elements does nothing.
int32_t ClassicFilterArguments::arrayLength(int32_t index) {
  ScriptObject* array = arrayOf(m_args[index]);
  return array ? std::max(array->getLength(), 0) : 0;
}

double ClassicFilterArguments::arrayNumber(int32_t index, int32_t element) {
  ScriptObject* array = arrayOf(m_args[index]);
  if (!array || element >= array->getLength()) return 0.0;
  HeldAtom value;
  elementOf(array, element, value);
  return numberOf(m_conversions, value.atom);
}

// Converts the element straight to an integer instead of truncating arrayNumber's result, so the
// script integer rules apply.
int32_t ClassicFilterArguments::arrayInteger(int32_t index, int32_t element) {
  ScriptObject* array = arrayOf(m_args[index]);
  if (!array || element >= array->getLength()) return 0;
  HeldAtom value;
  elementOf(array, element, value);
  return m_conversions.atomToInt32(value.atom);
}

}  // namespace classic
