// Player block: the drawing interface and the constant classes its natives
// and the graphics data records accept. Graphics is almost all native; its
// compiled members draw circles and ellipses through drawRoundRect and replay
// a vector of graphics data records through three private dispatchers that
// call the matching natives.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(19)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(23)] [StoreConstants] [ConstructSuper]
    public final class CapsStyle {
        public static const ROUND:String = "round";
        public static const NONE:String = "none";
        public static const SQUARE:String = "square";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(43)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(48)] [StoreConstants] [ConstructSuper]
    public final class GradientType {
        public static const LINEAR:String = "linear";
        public static const RADIAL:String = "radial";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(44)]
[InitScript]
package plumo.display {
    import plumo.geom.Matrix;

    // The record members the dispatchers read through their accessors.
    [Name("winding")] [Name("culling")] [Name("type")] [Name("spreadMethod")] [Name("interpolationMethod")]
    [Name("scaleMode")] [Name("caps")] [Name("joints")] [Name("length")]

    [ClassId(49)] [StoreConstants] [ConstructSuper]
    [native(cls="GraphicsClass", instance="GraphicsObject")]
    public final class Graphics {
        public function Graphics();
        [Handler(member="GraphicsObject::clear")]
        public native function clear():void;
        [Handler(member="GraphicsObject::beginFill")]
        public native function beginFill(color:uint, alpha:Number = 1.0):void;
        [Handler(member="GraphicsObject::beginGradientFill")]
        public native function beginGradientFill(type:String, colors:Array, alphas:Array, ratios:Array,
                                                 matrix:Matrix = null, spreadMethod:String = "pad",
                                                 interpolationMethod:String = "rgb",
                                                 focalPointRatio:Number = 0):void;
        [Handler(member="GraphicsObject::beginBitmapFill")]
        public native function beginBitmapFill(bitmap:BitmapData, matrix:Matrix = null, repeat:Boolean = true,
                                               smooth:Boolean = false):void;
        [Handler(member="GraphicsObject::beginShaderFill")]
        public native function beginShaderFill(shader:Shader, matrix:Matrix = null):void;
        [Handler(member="GraphicsObject::lineGradientStyle")]
        public native function lineGradientStyle(type:String, colors:Array, alphas:Array, ratios:Array,
                                                 matrix:Matrix = null, spreadMethod:String = "pad",
                                                 interpolationMethod:String = "rgb",
                                                 focalPointRatio:Number = 0):void;
        [Handler(member="GraphicsObject::lineStyle")]
        public native function lineStyle(thickness:Number = undefined, color:uint = 0, alpha:Number = 1.0,
                                         pixelHinting:Boolean = false, scaleMode:String = "normal",
                                         caps:String = null, joints:String = null, miterLimit:Number = 3):void;
        [Handler(member="GraphicsObject::drawRect")]
        public native function drawRect(x:Number, y:Number, width:Number, height:Number):void;
        [Handler(member="GraphicsObject::drawRoundRect")]
        public native function drawRoundRect(x:Number, y:Number, width:Number, height:Number,
                                             ellipseWidth:Number, ellipseHeight:Number = undefined):void;
        [Handler(member="GraphicsObject::drawRoundRectComplex")]
        public native function drawRoundRectComplex(x:Number, y:Number, width:Number, height:Number,
                                                    topLeftRadius:Number, topRightRadius:Number,
                                                    bottomLeftRadius:Number, bottomRightRadius:Number):void;
        [Body] public function drawCircle(x:Number, y:Number, radius:Number):void;
        [Body] public function drawEllipse(x:Number, y:Number, width:Number, height:Number):void;
        [Handler(member="GraphicsObject::moveTo")]
        public native function moveTo(x:Number, y:Number):void;
        [Handler(member="GraphicsObject::lineTo")]
        public native function lineTo(x:Number, y:Number):void;
        [Handler(member="GraphicsObject::curveTo")]
        public native function curveTo(controlX:Number, controlY:Number, anchorX:Number, anchorY:Number):void;
        [Handler(member="GraphicsObject::endFill")]
        public native function endFill():void;
        [Handler(member="GraphicsObject::copyFrom")]
        public native function copyFrom(sourceGraphics:Graphics):void;
        [Handler(member="GraphicsObject::lineBitmapStyle")]
        public native function lineBitmapStyle(bitmap:BitmapData, matrix:Matrix = null, repeat:Boolean = true,
                                               smooth:Boolean = false):void;
        [Handler(member="GraphicsObject::lineShaderStyle")]
        public native function lineShaderStyle(shader:Shader, matrix:Matrix = null):void;
        [Handler(member="GraphicsObject::drawPath")]
        public native function drawPath(commands:Vector.<int>, data:Vector.<Number>, winding:String = "evenOdd"):void;
        [Handler(member="GraphicsObject::drawTriangles")]
        public native function drawTriangles(vertices:Vector.<Number>, indices:Vector.<int> = null,
                                             uvtData:Vector.<Number> = null, culling:String = "none"):void;
        [Body] public function drawGraphicsData(graphicsData:Vector.<IGraphicsData>):void;
        [Body] private function drawPathObject(path:IGraphicsPath):void;
        [Body] private function beginFillObject(fill:IGraphicsFill):void;
        [Body] private function beginStrokeObject(istroke:IGraphicsStroke):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(112)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(129)] [StoreConstants] [ConstructSuper]
    public final class TriangleCulling {
        public static const NONE:String = "none";
        public static const POSITIVE:String = "positive";
        public static const NEGATIVE:String = "negative";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(175)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(184)] [StoreConstants] [ConstructSuper]
    public final class InterpolationMethod {
        public static const RGB:String = "rgb";
        public static const LINEAR_RGB:String = "linearRGB";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(176)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(185)] [StoreConstants] [ConstructSuper]
    public final class JointStyle {
        public static const ROUND:String = "round";
        public static const BEVEL:String = "bevel";
        public static const MITER:String = "miter";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(177)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(186)] [StoreConstants] [ConstructSuper]
    public final class LineScaleMode {
        public static const NORMAL:String = "normal";
        public static const VERTICAL:String = "vertical";
        public static const HORIZONTAL:String = "horizontal";
        public static const NONE:String = "none";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(98)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(104)] [StoreConstants] [ConstructSuper]
    public final class SpreadMethod {
        public static const PAD:String = "pad";
        public static const REFLECT:String = "reflect";
        public static const REPEAT:String = "repeat";
    }
}
