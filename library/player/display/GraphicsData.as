// Player block: the graphics data records that Graphics.drawGraphicsData
// replays, the marker interfaces that classify them and the path constants.
// The records hold no native state: they store their values and check the
// strings that select a mode (ArgumentError 2008 naming the property).
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(7)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(8)] [StoreConstants]
    public interface IDrawCommand {}
}

// Script number chosen: a free number between its numbered neighbours.
[Script(8)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number before its first implementer.
    [ClassId(9)] [StoreConstants]
    public interface IGraphicsData {}
}

// Script number chosen: a free number between its numbered neighbours.
[Script(9)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number before its first implementer.
    [ClassId(10)] [StoreConstants]
    public interface IGraphicsFill {}
}

// Script number chosen: a free number between its numbered neighbours.
[Script(45)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(50)] [StoreConstants] [ConstructSuper]
    public final class GraphicsPathCommand {
        public static const NO_OP:int = 0;
        public static const MOVE_TO:int = 1;
        public static const LINE_TO:int = 2;
        public static const CURVE_TO:int = 3;
        public static const WIDE_MOVE_TO:int = 4;
        public static const WIDE_LINE_TO:int = 5;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(162)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number before its first implementer.
    [ClassId(171)] [StoreConstants]
    public interface IGraphicsPath {}
}

// Script number chosen: a free number between its numbered neighbours.
[Script(164)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number before its first implementer.
    [ClassId(173)] [StoreConstants]
    public interface IGraphicsStroke {}
}

// Script number chosen: a free number between its numbered neighbours.
[Script(165)]
[InitScript]
package plumo.display {
    import plumo.geom.Matrix;

    // Class number chosen: a free number of the block.
    [ClassId(174)] [StoreConstants]
    public final class GraphicsBitmapFill implements IGraphicsFill, IGraphicsData {
        public var bitmapData:BitmapData;
        public var matrix:Matrix;
        public var repeat:Boolean;
        public var smooth:Boolean;
        [Body] public function GraphicsBitmapFill(bitmapData:BitmapData = null, matrix:Matrix = null,
                                           repeat:Boolean = true, smooth:Boolean = false);
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(166)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(175)] [StoreConstants] [ConstructSuper]
    public final class GraphicsEndFill implements IGraphicsFill, IGraphicsData {
        public function GraphicsEndFill();
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(167)]
[InitScript]
package plumo.display {
    import plumo.geom.Matrix;

    // The accepted mode strings and the property names the checks report.
    [String("linear")] [String("radial")] [String("none")] [String("pad")] [String("reflect")]
    [String("repeat")] [String("linearRGB")] [String("rgb")] [String("type")] [String("spreadMethod")]
    [String("interpolationMethod")]

    // Class number chosen: a free number of the block.
    [ClassId(176)] [StoreConstants]
    public final class GraphicsGradientFill implements IGraphicsFill, IGraphicsData {
        private var _type:String;
        public var colors:Array;
        public var alphas:Array;
        public var ratios:Array;
        public var matrix:Matrix;
        private var _spreadMethod:String;
        private var _interpolationMethod:String;
        public var focalPointRatio:Number;
        [Body] public function GraphicsGradientFill(type:String = "linear", colors:Array = null, alphas:Array = null,
                                             ratios:Array = null, matrix:* = null, spreadMethod:* = "pad",
                                             interpolationMethod:String = "rgb", focalPointRatio:Number = 0);
        [GetSlot("_type")] public function get type():String;
        [Body] public function set type(value:String):void;
        [GetSlot("_spreadMethod")] public function get spreadMethod():String;
        [Body] public function set spreadMethod(value:String):void;
        [GetSlot("_interpolationMethod")] public function get interpolationMethod():String;
        [Body] public function set interpolationMethod(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(168)]
[InitScript]
package plumo.display {
    [String("evenOdd")] [String("nonZero")] [String("winding")]
    // The mode checks of every record throw by number.
    [Name("Error")] [Name("throwError")] [Name("ArgumentError")]
    // The drawing methods make missing vectors and append to them by name.
    [Name(id="Vector", name="public(\"__AS3__.vec\")::Vector")] [Name("int")] [Name("Number")] [Name(id="vectorOfInt", kind="typename", name="Vector.<int>")]
    [Name(id="vectorOfNumber", kind="typename", name="Vector.<Number>")] [Name("AS3::push")]

    // Class number chosen: a free number of the block.
    [ClassId(177)] [StoreConstants]
    public final class GraphicsPath implements IGraphicsPath, IGraphicsData {
        public var commands:Vector.<int>;
        public var data:Vector.<Number>;
        private var _winding:String;
        [Body] public function GraphicsPath(commands:Vector.<int> = null, data:Vector.<Number> = null,
                                     winding:String = "evenOdd");
        [GetSlot("_winding")] public function get winding():String;
        [Body] public function set winding(value:String):void;
        [Body] public function moveTo(x:Number, y:Number):void;
        [Body] public function lineTo(x:Number, y:Number):void;
        [Body] public function curveTo(controlX:Number, controlY:Number, anchorX:Number, anchorY:Number):void;
        [Body] public function wideLineTo(x:Number, y:Number):void;
        [Body] public function wideMoveTo(x:Number, y:Number):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(169)]
[InitScript]
package plumo.display {
    import plumo.geom.Matrix;

    // Class number chosen: a free number of the block.
    [ClassId(178)] [StoreConstants]
    public final class GraphicsShaderFill implements IGraphicsFill, IGraphicsData {
        public var shader:Shader;
        public var matrix:Matrix;
        [Body] public function GraphicsShaderFill(shader:Shader = null, matrix:Matrix = null);
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(170)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(179)] [StoreConstants]
    public final class GraphicsSolidFill implements IGraphicsFill, IGraphicsData {
        public var color:uint;
        public var alpha:Number = 1.0;
        [Body] public function GraphicsSolidFill(color:uint = 0, alpha:Number = 1.0);
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(171)]
[InitScript]
package plumo.display {
    [String("normal")] [String("vertical")] [String("horizontal")] [String("round")] [String("square")]
    [String("bevel")] [String("miter")] [String("scaleMode")] [String("caps")] [String("joints")]

    // Class number chosen: a free number of the block.
    [ClassId(180)] [StoreConstants]
    public final class GraphicsStroke implements IGraphicsStroke, IGraphicsData {
        public var thickness:Number;
        public var pixelHinting:Boolean;
        private var _caps:String;
        private var _joints:String;
        public var miterLimit:Number;
        private var _scaleMode:String;
        public var fill:IGraphicsFill;
        [Body] public function GraphicsStroke(thickness:Number = NaN, pixelHinting:Boolean = false,
                                       scaleMode:String = "normal", caps:String = "none", joints:String = "round",
                                       miterLimit:Number = 3.0, fill:IGraphicsFill = null);
        [GetSlot("_caps")] public function get caps():String;
        [Body] public function set caps(value:String):void;
        [GetSlot("_joints")] public function get joints():String;
        [Body] public function set joints(value:String):void;
        [GetSlot("_scaleMode")] public function get scaleMode():String;
        [Body] public function set scaleMode(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(172)]
[InitScript]
package plumo.display {
    [String("positive")] [String("negative")] [String("culling")]

    // Class number chosen: a free number of the block.
    [ClassId(226)] [StoreConstants]
    public final class GraphicsTrianglePath implements IGraphicsPath, IGraphicsData {
        public var indices:Vector.<int>;
        public var vertices:Vector.<Number>;
        public var uvtData:Vector.<Number>;
        private var _culling:String;
        [Body] public function GraphicsTrianglePath(vertices:Vector.<Number> = null, indices:Vector.<int> = null,
                                             uvtData:Vector.<Number> = null, culling:String = "none");
        [GetSlot("_culling")] public function get culling():String;
        [Body] public function set culling(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(173)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(227)] [StoreConstants] [ConstructSuper]
    public final class GraphicsPathWinding {
        public static const EVEN_ODD:String = "evenOdd";
        public static const NON_ZERO:String = "nonZero";
    }
}
