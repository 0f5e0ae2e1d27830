// Player block: the script-visible bitmap and the colour-channel constants.
// The pixels and every operation are native; the compiled members are
// the constructor (which hands its arguments to the private native ctor), the
// rect getter and getVector/setVector, which clip a rectangle against the
// bitmap and move its pixels through two private natives.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(156)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(165)] [StoreConstants] [ConstructSuper]
    public final class BitmapDataChannel {
        public static const RED:uint = 1;
        public static const GREEN:uint = 2;
        public static const BLUE:uint = 4;
        public static const ALPHA:uint = 8;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(237)]
[InitScript]
package plumo.display {
    import plumo.filters.BitmapFilter;
    import plumo.geom.ColorTransform;
    import plumo.geom.Matrix;
    import plumo.geom.Point;
    import plumo.geom.Rectangle;
    import plumo.utils.ByteArray;

    // The argument names of the null checks and the members read by name.
    [String("rect")] [String("inputVector")] [Name("Error")] [Name("throwError")] [Name("TypeError")]
    [Name("RangeError")]
    [Name("rect")] [Name("intersection")] [Name("uint")] [Name(id="vectorOfUint", kind="typename", name="Vector.<uint>")]

    [ClassId(249)] [StoreConstants]
    [native(cls="BitmapDataClass", instance="BitmapDataObject")]
    public class BitmapData implements IBitmapDrawable {
        [Body] public function BitmapData(width:int, height:int, transparent:Boolean = true, fillColor:uint = 4294967295);
        [Body] public function get rect():Rectangle;
        [Body] public function getVector(rect:Rectangle):Vector.<uint>;
        [Body] public function setVector(rect:Rectangle, inputVector:Vector.<uint>):void;
        // Creates or shares the pixel store; named apart from the constructor.
        [CppName("BitmapData_native_ctor")]
        [Handler(member="BitmapDataObject::constructPixels")]
        private native function ctor(width:int, height:int, transparent:Boolean, fillColor:uint):void;
        [Handler(member="BitmapDataObject::readVector")]
        private native function _getVector(v:Vector.<uint>, x:int, y:int, width:int, height:int):void;
        [Handler(member="BitmapDataObject::writeVector")]
        private native function _setVector(v:Vector.<uint>, x:int, y:int, width:int, height:int):void;
        [Handler(member="BitmapDataObject::clone")]
        public native function clone():BitmapData;
        [Handler(member="BitmapDataObject::width")]
        public native function get width():int;
        [Handler(member="BitmapDataObject::height")]
        public native function get height():int;
        [Handler(member="BitmapDataObject::transparent")]
        public native function get transparent():Boolean;
        [Handler(member="BitmapDataObject::getPixel")]
        public native function getPixel(x:int, y:int):uint;
        [Handler(member="BitmapDataObject::getPixel32")]
        public native function getPixel32(x:int, y:int):uint;
        [Handler(member="BitmapDataObject::setPixel")]
        public native function setPixel(x:int, y:int, color:uint):void;
        [Handler(member="BitmapDataObject::setPixel32")]
        public native function setPixel32(x:int, y:int, color:uint):void;
        [Handler(member="BitmapDataObject::applyFilter")]
        public native function applyFilter(sourceBitmapData:BitmapData, sourceRect:Rectangle, destPoint:Point,
                                           filter:BitmapFilter):void;
        [Handler(member="BitmapDataObject::colorTransform")]
        public native function colorTransform(rect:Rectangle, colorTransform:ColorTransform):void;
        [Handler(member="BitmapDataObject::compare")]
        public native function compare(otherBitmapData:BitmapData):Object;
        [Handler(member="BitmapDataObject::copyChannel")]
        public native function copyChannel(sourceBitmapData:BitmapData, sourceRect:Rectangle, destPoint:Point,
                                           sourceChannel:uint, destChannel:uint):void;
        [Handler(member="BitmapDataObject::copyPixels")]
        public native function copyPixels(sourceBitmapData:BitmapData, sourceRect:Rectangle, destPoint:Point,
                                          alphaBitmapData:BitmapData = null, alphaPoint:Point = null,
                                          mergeAlpha:Boolean = false):void;
        [Handler(member="BitmapDataObject::dispose")]
        public native function dispose():void;
        [Handler(member="BitmapDataObject::draw")]
        public native function draw(source:IBitmapDrawable, matrix:Matrix = null, colorTransform:ColorTransform = null,
                                    blendMode:String = null, clipRect:Rectangle = null, smoothing:Boolean = false):void;
        [Handler(member="BitmapDataObject::fillRect")]
        public native function fillRect(rect:Rectangle, color:uint):void;
        [Handler(member="BitmapDataObject::floodFill")]
        public native function floodFill(x:int, y:int, color:uint):void;
        [Handler(member="BitmapDataObject::generateFilterRect")]
        public native function generateFilterRect(sourceRect:Rectangle, filter:BitmapFilter):Rectangle;
        [Handler(member="BitmapDataObject::getColorBoundsRect")]
        public native function getColorBoundsRect(mask:uint, color:uint, findColor:Boolean = true):Rectangle;
        [Handler(member="BitmapDataObject::getPixels")]
        public native function getPixels(rect:Rectangle):ByteArray;
        [Handler(member="BitmapDataObject::setPixels")]
        public native function setPixels(rect:Rectangle, inputByteArray:ByteArray):void;
        [Handler(member="BitmapDataObject::hitTest")]
        public native function hitTest(firstPoint:Point, firstAlphaThreshold:uint, secondObject:Object,
                                       secondBitmapDataPoint:Point = null, secondAlphaThreshold:uint = 1):Boolean;
        [Handler(member="BitmapDataObject::merge")]
        public native function merge(sourceBitmapData:BitmapData, sourceRect:Rectangle, destPoint:Point,
                                     redMultiplier:uint, greenMultiplier:uint, blueMultiplier:uint,
                                     alphaMultiplier:uint):void;
        [Handler(member="BitmapDataObject::noise")]
        public native function noise(randomSeed:int, low:uint = 0, high:uint = 255, channelOptions:uint = 7,
                                     grayScale:Boolean = false):void;
        [Handler(member="BitmapDataObject::paletteMap")]
        public native function paletteMap(sourceBitmapData:BitmapData, sourceRect:Rectangle, destPoint:Point,
                                          redArray:Array = null, greenArray:Array = null, blueArray:Array = null,
                                          alphaArray:Array = null):void;
        [Handler(member="BitmapDataObject::perlinNoise")]
        public native function perlinNoise(baseX:Number, baseY:Number, numOctaves:uint, randomSeed:int,
                                           stitch:Boolean, fractalNoise:Boolean, channelOptions:uint = 7,
                                           grayScale:Boolean = false, offsets:Array = null):void;
        [Handler(member="BitmapDataObject::pixelDissolve")]
        public native function pixelDissolve(sourceBitmapData:BitmapData, sourceRect:Rectangle, destPoint:Point,
                                             randomSeed:int = 0, numPixels:int = 0, fillColor:uint = 0):int;
        [Handler(member="BitmapDataObject::scroll")]
        public native function scroll(x:int, y:int):void;
        [Handler(member="BitmapDataObject::threshold")]
        public native function threshold(sourceBitmapData:BitmapData, sourceRect:Rectangle, destPoint:Point,
                                         operation:String, threshold:uint, color:uint = 0, mask:uint = 4294967295,
                                         copySource:Boolean = false):uint;
        [Handler(member="BitmapDataObject::lock")]
        public native function lock():void;
        [Handler(member="BitmapDataObject::unlock")]
        public native function unlock(changeRect:Rectangle = null):void;
        [Handler(member="BitmapDataObject::histogram")]
        public native function histogram(hRect:Rectangle = null):Vector.<Vector.<Number>>;
    }
}
