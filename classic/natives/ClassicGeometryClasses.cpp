// The classic geometry and bitmap-data classes (see the header). Every
// native class is one row of a table: its package, its name, its native id
// and the comma-separated names of its methods and accessors with the
// first index of each, installed the way id 4 installs them.
#include "classic/natives/ClassicGeometryClasses.h"

#include <cstdint>
#include <iterator>

#include "classic/calls/ClassicCalls.h"
#include "classic/globals/ClassicGlobalObjects.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"

namespace classic {

namespace {

// A class whose constructor stores its arguments as fields.
struct GeometryFieldClass {
  const char* name;
  const char* fields[6];
  // What the fields hold when the constructor gets no argument.
  double defaults[6];
  int32_t count;
};

constexpr GeometryFieldClass kGeometryFieldClasses[] = {
    {"Point", {"x", "y"}, {0, 0}, 2},
    {"Rectangle", {"x", "y", "width", "height"}, {0, 0, 0, 0}, 4},
    {"Matrix", {"a", "b", "c", "d", "tx", "ty"}, {1, 0, 0, 1, 0, 0}, 6},
};

// A class of the native registry: its constructor is the id's index 0.
enum GeometryPackage { kGeomPackage, kDisplayPackage };

struct GeometryNativeClass {
  GeometryPackage package;
  const char* name;
  uint32_t classId;
  const char* methods;  // null: none
  uint32_t firstMethod;
  const char* accessors;  // null: none
  uint32_t firstAccessor;
  const char* statics;  // on the constructor; null: none
  uint32_t firstStatic;
};

constexpr GeometryNativeClass kGeometryNativeClasses[] = {
    {kGeomPackage, "ColorTransform", 1105, "concat", 1,
     "alphaMultiplier,redMultiplier,greenMultiplier,blueMultiplier,alphaOffset,redOffset,greenOffset,"
     "blueOffset,color",
     101, nullptr, 0},
    {kGeomPackage, "Transform", 1106, nullptr, 0,
     "matrix,concatenatedMatrix,colorTransform,concatenatedColorTransform,pixelBounds", 101, nullptr, 0},
    {kDisplayPackage, "BitmapData", 1100,
     "getPixel,setPixel,fillRect,copyPixels,applyFilter,scroll,threshold,draw,pixelDissolve,getPixel32,"
     "setPixel32,floodFill,getColorBoundsRect,perlinNoise,colorTransform,hitTest,paletteMap,merge,noise,"
     "copyChannel,clone,dispose,generateFilterRect,compare",
     1, "width,height,rect,transparent", 100, "createFromLibrary", 40},
};

void storeGeometryFields(const GeometryFieldClass& shape, void* record) {
  auto* call = static_cast<NativeCallInfo*>(record);
  ScriptObject* self = objectOfAtom(call->thisValue);
  if (!self) return;
  for (int32_t i = 0; i < shape.count; ++i) {
    if (call->argc == 0) {
      self->setNumberNamed(shape.fields[i], shape.defaults[i]);
      continue;
    }
    const ScriptAtom undefined;
    const ScriptAtom& value = i < call->argc ? call->args[i] : undefined;
    self->setVariableNamed(shape.fields[i], value, 0);
  }
}

template <int32_t K>
void constructGeometryFieldClass(ScriptObject*, void* record) {
  storeGeometryFields(kGeometryFieldClasses[K], record);
}

constexpr ScriptNativeFunction kGeometryFieldConstructors[] = {
    constructGeometryFieldClass<0>,
    constructGeometryFieldClass<1>,
    constructGeometryFieldClass<2>,
};
static_assert(std::size(kGeometryFieldConstructors) == std::size(kGeometryFieldClasses));

// The object under the name in the holder, made when the holder has no
// object there.
ScriptObject* geometryPackageObject(ClassicNatives& natives, ScriptObject* holder, const char* name) {
  if (ScriptProperty* existing = holder->findVariableNamed(name))
    if (ScriptObject* object = objectOfAtom(existing->value)) return object;
  ClassicPlayerServices& services = natives.services();
  ScriptObject* made = newScriptObject(services, 0);
  if (!made) return nullptr;
  natives.setInstanceOfGlobalClass(made, "Object", false);
  HeldAtom atom;
  ScriptAtom::setObject(atom.atom, made, services);
  holder->setVariableNamed(name, atom.atom, 0);
  return made;
}

void defineGeometryNativeClass(ClassicNatives& natives, ScriptObject* package,
                               const GeometryNativeClass& row) {
  ScriptObject* constructor = natives.builtinFunction(int32_t(row.classId), 0, true);
  if (!constructor) return;
  HeldAtom held;
  ScriptAtom::setObject(held.atom, constructor, natives.services());
  package->setVariableNamed(row.name, held.atom, 0);
  ScriptProperty* link = constructor->findVariableNamed("prototype");
  ScriptObject* prototype = link ? objectOfAtom(link->value) : nullptr;
  if (!prototype) return;
  if (row.methods)
    installNativesFromList(natives, prototype, row.classId, row.methods, row.firstMethod, false);
  if (row.accessors)
    installNativesFromList(natives, prototype, row.classId, row.accessors, row.firstAccessor, true);
  if (row.statics)
    installNativesFromList(natives, constructor, row.classId, row.statics, row.firstStatic, false);
}

}  // namespace

void defineGeometryClasses(ClassicNatives& natives, ScriptObject* global) {
  ClassicGlobalObjects* globals = natives.globals();
  if (!globals || !global) return;
  ScriptObject* root = geometryPackageObject(natives, global, "plumo");
  ScriptObject* packages[2] = {root ? geometryPackageObject(natives, root, "geom") : nullptr,
                               root ? geometryPackageObject(natives, root, "display") : nullptr};
  ScriptObject* geom = packages[kGeomPackage];
  if (!geom || !packages[kDisplayPackage]) return;
  for (size_t k = 0; k < std::size(kGeometryFieldClasses); ++k) {
    ScriptAtom constructor;
    globals->makeNativeClass(constructor, kGeometryFieldConstructors[k], 0, nullptr);
    geom->setVariableNamed(kGeometryFieldClasses[k].name, constructor, 0);
  }
  for (const GeometryNativeClass& row : kGeometryNativeClasses)
    defineGeometryNativeClass(natives, packages[row.package], row);
}

}  // namespace classic
