// Player block, script 78: the axis-aligned rectangle. Filter and shader
// natives read and write its Number slots x, y, width and height directly, in
// that order. The bodies combine rectangles with the global Math's max and
// min, called by name, and make new Rectangles and Points from the globals.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(78)]
[InitScript]
package plumo.geom {
    [String(id="Rectangle_textX", value="(x=")] [String(id="Rectangle_textY", value=", y=")]
    [String(id="Rectangle_textW", value=", w=")] [String(id="Rectangle_textH", value=", h=")]
    [String(id="Rectangle_textEnd", value=")")]
    [Name("Math")] [Name("max")] [Name("min")]

    [ClassId(86)] [StoreConstants]
    [native(cls="RectangleClass", instance="RectangleObject")]
    public class Rectangle {
        public var x:Number;
        public var y:Number;
        public var width:Number;
        public var height:Number;
        [Body] public function Rectangle(x:Number = 0, y:Number = 0, width:Number = 0, height:Number = 0);
        [Body] public function get left():Number;
        [Body] public function set left(value:Number):void;
        [Body] public function get right():Number;
        [Body] public function set right(value:Number):void;
        [Body] public function get top():Number;
        [Body] public function set top(value:Number):void;
        [Body] public function get bottom():Number;
        [Body] public function set bottom(value:Number):void;
        [Body] public function get topLeft():Point;
        [Body] public function set topLeft(value:Point):void;
        [Body] public function get bottomRight():Point;
        [Body] public function set bottomRight(value:Point):void;
        [Body] public function get size():Point;
        [Body] public function set size(value:Point):void;
        [Body] public function clone():Rectangle;
        [Body] public function isEmpty():Boolean;
        [Body] public function setEmpty():void;
        [Body] public function inflate(dx:Number, dy:Number):void;
        [Body] public function inflatePoint(point:Point):void;
        [Body] public function offset(dx:Number, dy:Number):void;
        [Body] public function offsetPoint(point:Point):void;
        [Body] public function contains(x:Number, y:Number):Boolean;
        [Body] public function containsPoint(point:Point):Boolean;
        [Body] public function containsRect(rect:Rectangle):Boolean;
        [Body] public function intersection(toIntersect:Rectangle):Rectangle;
        [Body] public function intersects(toIntersect:Rectangle):Boolean;
        [Body] public function union(toUnion:Rectangle):Rectangle;
        [Body] public function equals(toCompare:Rectangle):Boolean;
        [Body] public function toString():String;
    }
}
