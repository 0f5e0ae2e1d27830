// Player block, script 160: the three-component vector with a fourth
// component w. Its static initializer makes the three shared axis vectors;
// until that body is written a generated one stands in, which leaves the
// constants null.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(160)]
[InitScript]
package plumo.geom {
    [String(id="Vector3D_textStart", value="Vector3D(")] [String(id="Vector3D_textComma", value=", ")]
    [String(id="Vector3D_textEnd", value=")")]

    [ClassId(169)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    [native(cls="Vector3DClass", pending)]
    public class Vector3D {
        public static const X_AXIS:Vector3D;
        public static const Y_AXIS:Vector3D;
        public static const Z_AXIS:Vector3D;
        public var x:Number;
        public var y:Number;
        public var z:Number;
        public var w:Number;
        public function Vector3D(x:Number = 0, y:Number = 0, z:Number = 0, w:Number = 0);
        public function clone():Vector3D;
        public function dotProduct(a:Vector3D):Number;
        public function crossProduct(a:Vector3D):Vector3D;
        public function get length():Number;
        public function get lengthSquared():Number;
        public function normalize():Number;
        public function scaleBy(s:Number):void;
        public function incrementBy(a:Vector3D):void;
        public function decrementBy(a:Vector3D):void;
        public function add(a:Vector3D):Vector3D;
        public function subtract(a:Vector3D):Vector3D;
        public function negate():void;
        public function equals(toCompare:Vector3D, allFour:Boolean = false):Boolean;
        public function nearEquals(toCompare:Vector3D, tolerance:Number, allFour:Boolean = false):Boolean;
        public function project():void;
        public function toString():String;
        public static function angleBetween(a:Vector3D, b:Vector3D):Number;
        public static function distance(pt1:Vector3D, pt2:Vector3D):Number;
    }
}
