// Player block, script 72: the two-dimensional point. Filter and shader
// natives read and write its Number slots x and y directly, so their order
// and type are fixed. New points are made from the global Point found by
// name; the static interpolate and polar construct the class they are
// called on.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(72)]
[InitScript]
package plumo.geom {
    // The pieces of the text form.
    [String(id="Point_textX", value="(x=")] [String(id="Point_textY", value=", y=")] [String(id="Point_textEnd", value=")")]

    [ClassId(78)] [StoreConstants]
    [native(cls="PointClass", instance="PointObject")]
    public class Point {
        public var x:Number;
        public var y:Number;
        [Body] public function Point(x:Number = 0, y:Number = 0);
        [Body] public function get length():Number;
        [Body] public function clone():Point;
        [Body] public function offset(dx:Number, dy:Number):void;
        [Body] public function equals(toCompare:Point):Boolean;
        [Body] public function subtract(v:Point):Point;
        [Body] public function add(v:Point):Point;
        [Body] public function normalize(thickness:Number):void;
        [Body] public function toString():String;
        [Body] public static function interpolate(pt1:Point, pt2:Point, f:Number):Point;
        [Body] public static function distance(pt1:Point, pt2:Point):Number;
        [Body] public static function polar(len:Number, angle:Number):Point;
    }
}
