// Fixture block "geomoverrides" over the builtin and player blocks:
// subclasses of the geometry classes whose overrides the compiled bodies
// must reach by name. Their bodies are in GeometryOverridesBodies.cpp.
[InitScript]
[NoBody]
package fx.geomoverrides {
    import plumo.geom.Point;
    import plumo.geom.Rectangle;
    import plumo.geom.Matrix;

    // deltaTransformPoint answers null, so invert fails after the linear part.
    [StoreConstants] [ConstructSuper]
    public class NullDeltaMatrix extends Matrix {
        [Body] override public function deltaTransformPoint(point:Point):Point;
        public function NullDeltaMatrix();
    }

    // length answers x (so a negative length is possible).
    [StoreConstants] [ConstructSuper]
    public class XLengthPoint extends Point {
        [Body] override public function get length():Number;
        public function XLengthPoint();
    }

    // isEmpty answers false, so intersection and union treat any extent as
    // given.
    [StoreConstants] [ConstructSuper]
    public class NeverEmptyRectangle extends Rectangle {
        [Body] override public function isEmpty():Boolean;
        public function NeverEmptyRectangle();
    }
}
