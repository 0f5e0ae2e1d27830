// Player block, script 64: the 2D affine matrix of six Number slots, which
// the native side of display transforms, bitmap drawing and gradient fills
// reads directly, in the order a, b, c, d, tx, ty.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(64)]
[InitScript]
package plumo.geom {
    [String(id="Matrix_textA", value="(a=")] [String(id="Matrix_textB", value=", b=")]
    [String(id="Matrix_textC", value=", c=")] [String(id="Matrix_textD", value=", d=")]
    [String(id="Matrix_textTx", value=", tx=")] [String(id="Matrix_textTy", value=", ty=")]
    [String(id="Matrix_textEnd", value=")")]

    [ClassId(70)] [StoreConstants]
    [native(cls="MatrixClass", instance="MatrixObject")]
    public class Matrix {
        public var a:Number;
        public var b:Number;
        public var c:Number;
        public var d:Number;
        public var tx:Number;
        public var ty:Number;
        [Body] public function Matrix(a:Number = 1, b:Number = 0, c:Number = 0, d:Number = 1, tx:Number = 0, ty:Number = 0);
        [Body] public function clone():Matrix;
        [Body] public function concat(m:Matrix):void;
        [Body] public function invert():void;
        [Body] public function identity():void;
        [Body] public function createBox(scaleX:Number, scaleY:Number, rotation:Number = 0, tx:Number = 0,
                                         ty:Number = 0):void;
        [Body] public function createGradientBox(width:Number, height:Number, rotation:Number = 0, tx:Number = 0,
                                                 ty:Number = 0):void;
        [Body] public function rotate(angle:Number):void;
        [Body] public function translate(dx:Number, dy:Number):void;
        [Body] public function scale(sx:Number, sy:Number):void;
        [Body] public function deltaTransformPoint(point:Point):Point;
        [Body] public function transformPoint(point:Point):Point;
        [Body] public function toString():String;
    }
}
