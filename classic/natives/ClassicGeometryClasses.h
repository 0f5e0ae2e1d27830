// The classic geometry and bitmap-data classes as a player without class
// scripts of its own defines them on its global objects: "plumo.geom"
// with Point, Rectangle, Matrix, ColorTransform and Transform, and
// "plumo.display" with BitmapData, the paths under which the natives make
// their geometry objects (ClassicGeometry.h). ColorTransform, Transform
// and BitmapData are the native classes of ids 1105, 1106 and 1100 with
// their methods and accessors on the prototype; Point, Rectangle and
// Matrix are plain classes whose constructors store their arguments as
// the fields the natives read (x, y, width, height; a, b, c, d, tx, ty).
//
// Invariant: a package object the global already holds is reused, so a
// second definition replaces only the classes.
#pragma once

namespace classic {

class ClassicNatives;
class ScriptObject;

// Defines the classes on the global object; nothing without global objects.
void defineGeometryClasses(ClassicNatives& natives, ScriptObject* global);

}  // namespace classic
