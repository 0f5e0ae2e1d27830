// Player block, script 160: the three-component vector with a fourth
// component w. Its static initializer ([Body] on the class) makes the three
// shared axis vectors.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(160)]
[InitScript]
package plumo.geom {
    [String(id="Vector3D_textStart", value="Vector3D(")] [String(id="Vector3D_textComma", value=", ")]
    [String(id="Vector3D_textEnd", value=")")]

    [ClassId(169)] [Body]
    [native(cls="Vector3DClass", instance="Vector3DObject")]
    public class Vector3D {
        public static const X_AXIS:Vector3D;
        public static const Y_AXIS:Vector3D;
        public static const Z_AXIS:Vector3D;
        public var x:Number;
        public var y:Number;
        public var z:Number;
        public var w:Number;
        [Body] public function Vector3D(x:Number = 0, y:Number = 0, z:Number = 0, w:Number = 0);
        [Body] public function clone():Vector3D;
        [Body] public function dotProduct(a:Vector3D):Number;
        [Body] public function crossProduct(a:Vector3D):Vector3D;
        [Body] public function get length():Number;
        [Body] public function get lengthSquared():Number;
        [Body] public function normalize():Number;
        [Body] public function scaleBy(s:Number):void;
        [Body] public function incrementBy(a:Vector3D):void;
        [Body] public function decrementBy(a:Vector3D):void;
        [Body] public function add(a:Vector3D):Vector3D;
        [Body] public function subtract(a:Vector3D):Vector3D;
        [Body] public function negate():void;
        [Body] public function equals(toCompare:Vector3D, allFour:Boolean = false):Boolean;
        [Body] public function nearEquals(toCompare:Vector3D, tolerance:Number, allFour:Boolean = false):Boolean;
        [Body] public function project():void;
        [Body] public function toString():String;
        [Body] public static function angleBetween(a:Vector3D, b:Vector3D):Number;
        [Body] public static function distance(pt1:Vector3D, pt2:Vector3D):Number;
    }
}
