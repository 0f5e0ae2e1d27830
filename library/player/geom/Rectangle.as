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

    [ClassId(86)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="RectangleClass", instance="RectangleObject")]
    public class Rectangle {
        public var x:Number;
        public var y:Number;
        public var width:Number;
        public var height:Number;
        public function Rectangle(x:Number = 0, y:Number = 0, width:Number = 0, height:Number = 0);
        public function get left():Number;
        public function set left(value:Number):void;
        public function get right():Number;
        public function set right(value:Number):void;
        public function get top():Number;
        public function set top(value:Number):void;
        public function get bottom():Number;
        public function set bottom(value:Number):void;
        public function get topLeft():Point;
        public function set topLeft(value:Point):void;
        public function get bottomRight():Point;
        public function set bottomRight(value:Point):void;
        public function get size():Point;
        public function set size(value:Point):void;
        public function clone():Rectangle;
        public function isEmpty():Boolean;
        public function setEmpty():void;
        public function inflate(dx:Number, dy:Number):void;
        public function inflatePoint(point:Point):void;
        public function offset(dx:Number, dy:Number):void;
        public function offsetPoint(point:Point):void;
        public function contains(x:Number, y:Number):Boolean;
        public function containsPoint(point:Point):Boolean;
        public function containsRect(rect:Rectangle):Boolean;
        public function intersection(toIntersect:Rectangle):Rectangle;
        public function intersects(toIntersect:Rectangle):Boolean;
        public function union(toUnion:Rectangle):Rectangle;
        public function equals(toCompare:Rectangle):Boolean;
        public function toString():String;
    }
}
