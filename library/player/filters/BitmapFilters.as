// Player block: the bitmap filters. Every parameter of a concrete filter is a
// native accessor pair over the filter's native record; the compiled members
// are the constructors (which set the properties by name in a fixed order),
// the clones (which read them back and construct the same class) and the four
// extension margins of ShaderFilter, kept by the native _extendBy as the
// edges of a Rectangle.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(29)]
[InitScript]
package plumo.filters {
    [ClassId(33)] [StoreConstants] [ConstructSuper]
    [native(cls="BitmapFilterClass", instance="BitmapFilterObject")]
    public class BitmapFilter {
        public function BitmapFilter();
        public function clone():BitmapFilter;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(92)]
[InitScript]
package plumo.filters {
    // Class number chosen: a free number of the block.
    [ClassId(98)] [StoreConstants] [ConstructSuper]
    public final class BitmapFilterQuality {
        public static const LOW:int = 1;
        public static const MEDIUM:int = 2;
        public static const HIGH:int = 3;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(93)]
[InitScript]
package plumo.filters {
    // Class number chosen: a free number of the block.
    [ClassId(99)] [StoreConstants] [ConstructSuper]
    public final class BitmapFilterType {
        public static const INNER:String = "inner";
        public static const OUTER:String = "outer";
        public static const FULL:String = "full";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(95)]
[InitScript]
package plumo.filters {
    // Class number chosen: a free number of the block.
    [ClassId(101)] [StoreConstants] [ConstructSuper]
    public final class DisplacementMapFilterMode {
        public static const WRAP:String = "wrap";
        public static const CLAMP:String = "clamp";
        public static const IGNORE:String = "ignore";
        public static const COLOR:String = "color";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(260)]
[InitScript]
package plumo.filters {
    [ClassId(291)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="BevelFilterClass", instance="BevelFilterObject")]
    public final class BevelFilter extends BitmapFilter {
        public function BevelFilter(distance:Number = 4, angle:Number = 45, highlightColor:uint = 16777215,
                                    highlightAlpha:Number = 1, shadowColor:uint = 0, shadowAlpha:Number = 1,
                                    blurX:Number = 4, blurY:Number = 4, strength:Number = 1, quality:int = 1,
                                    type:String = "inner", knockout:Boolean = false);
        override public function clone():BitmapFilter;
        public native function get distance():Number;
        public native function set distance(value:Number):void;
        public native function get angle():Number;
        public native function set angle(value:Number):void;
        public native function get highlightColor():uint;
        public native function set highlightColor(value:uint):void;
        public native function get highlightAlpha():Number;
        public native function set highlightAlpha(value:Number):void;
        public native function get shadowColor():uint;
        public native function set shadowColor(value:uint):void;
        public native function get shadowAlpha():Number;
        public native function set shadowAlpha(value:Number):void;
        public native function get blurX():Number;
        public native function set blurX(value:Number):void;
        public native function get blurY():Number;
        public native function set blurY(value:Number):void;
        public native function get knockout():Boolean;
        public native function set knockout(value:Boolean):void;
        public native function get quality():int;
        public native function set quality(value:int):void;
        public native function get strength():Number;
        public native function set strength(value:Number):void;
        public native function get type():String;
        public native function set type(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(261)]
[InitScript]
package plumo.filters {
    [ClassId(292)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="BlurFilterClass", instance="BlurFilterObject")]
    public final class BlurFilter extends BitmapFilter {
        public function BlurFilter(blurX:Number = 4, blurY:Number = 4, quality:int = 1);
        override public function clone():BitmapFilter;
        public native function get blurX():Number;
        public native function set blurX(value:Number):void;
        public native function get blurY():Number;
        public native function set blurY(value:Number):void;
        public native function get quality():int;
        public native function set quality(value:int):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(262)]
[InitScript]
package plumo.filters {
    [ClassId(293)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="ColorMatrixFilterClass", instance="ColorMatrixFilterObject")]
    public final class ColorMatrixFilter extends BitmapFilter {
        public function ColorMatrixFilter(matrix:Array = null);
        override public function clone():BitmapFilter;
        public native function get matrix():Array;
        public native function set matrix(value:Array):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(263)]
[InitScript]
package plumo.filters {
    [ClassId(294)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="ConvolutionFilterClass", instance="ConvolutionFilterObject")]
    public class ConvolutionFilter extends BitmapFilter {
        public function ConvolutionFilter(matrixX:Number = 0, matrixY:Number = 0, matrix:Array = null,
                                          divisor:Number = 1, bias:Number = 0, preserveAlpha:Boolean = true,
                                          clamp:Boolean = true, color:uint = 0, alpha:Number = 0);
        override public function clone():BitmapFilter;
        public native function get matrix():Array;
        public native function set matrix(value:Array):void;
        public native function get matrixX():Number;
        public native function set matrixX(value:Number):void;
        public native function get matrixY():Number;
        public native function set matrixY(value:Number):void;
        public native function get divisor():Number;
        public native function set divisor(value:Number):void;
        public native function get bias():Number;
        public native function set bias(value:Number):void;
        public native function get preserveAlpha():Boolean;
        public native function set preserveAlpha(value:Boolean):void;
        public native function get clamp():Boolean;
        public native function set clamp(value:Boolean):void;
        public native function get color():uint;
        public native function set color(value:uint):void;
        public native function get alpha():Number;
        public native function set alpha(value:Number):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(264)]
[InitScript]
package plumo.filters {
    import plumo.display.BitmapData;
    import plumo.geom.Point;

    [ClassId(295)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="DisplacementMapFilterClass", instance="DisplacementMapFilterObject")]
    public final class DisplacementMapFilter extends BitmapFilter {
        public function DisplacementMapFilter(mapBitmap:BitmapData = null, mapPoint:Point = null,
                                              componentX:uint = 0, componentY:uint = 0, scaleX:Number = 0,
                                              scaleY:Number = 0, mode:String = "wrap", color:uint = 0,
                                              alpha:Number = 0);
        override public function clone():BitmapFilter;
        public native function get mapBitmap():BitmapData;
        public native function set mapBitmap(value:BitmapData):void;
        public native function get mapPoint():Point;
        public native function set mapPoint(value:Point):void;
        public native function get componentX():uint;
        public native function set componentX(value:uint):void;
        public native function get componentY():uint;
        public native function set componentY(value:uint):void;
        public native function get scaleX():Number;
        public native function set scaleX(value:Number):void;
        public native function get scaleY():Number;
        public native function set scaleY(value:Number):void;
        public native function get mode():String;
        public native function set mode(value:String):void;
        public native function get color():uint;
        public native function set color(value:uint):void;
        public native function get alpha():Number;
        public native function set alpha(value:Number):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(265)]
[InitScript]
package plumo.filters {
    [ClassId(296)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="DropShadowFilterClass", instance="DropShadowFilterObject")]
    public final class DropShadowFilter extends BitmapFilter {
        public function DropShadowFilter(distance:Number = 4, angle:Number = 45, color:uint = 0, alpha:Number = 1,
                                         blurX:Number = 4, blurY:Number = 4, strength:Number = 1, quality:int = 1,
                                         inner:Boolean = false, knockout:Boolean = false,
                                         hideObject:Boolean = false);
        override public function clone():BitmapFilter;
        public native function get distance():Number;
        public native function set distance(value:Number):void;
        public native function get angle():Number;
        public native function set angle(value:Number):void;
        public native function get color():uint;
        public native function set color(value:uint):void;
        public native function get alpha():Number;
        public native function set alpha(value:Number):void;
        public native function get blurX():Number;
        public native function set blurX(value:Number):void;
        public native function get blurY():Number;
        public native function set blurY(value:Number):void;
        public native function get hideObject():Boolean;
        public native function set hideObject(value:Boolean):void;
        public native function get inner():Boolean;
        public native function set inner(value:Boolean):void;
        public native function get knockout():Boolean;
        public native function set knockout(value:Boolean):void;
        public native function get quality():int;
        public native function set quality(value:int):void;
        public native function get strength():Number;
        public native function set strength(value:Number):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(266)]
[InitScript]
package plumo.filters {
    [ClassId(297)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="GlowFilterClass", instance="GlowFilterObject")]
    public final class GlowFilter extends BitmapFilter {
        public function GlowFilter(color:uint = 16711680, alpha:Number = 1, blurX:Number = 6, blurY:Number = 6,
                                   strength:Number = 2, quality:int = 1, inner:Boolean = false,
                                   knockout:Boolean = false);
        override public function clone():BitmapFilter;
        public native function get color():uint;
        public native function set color(value:uint):void;
        public native function get alpha():Number;
        public native function set alpha(value:Number):void;
        public native function get blurX():Number;
        public native function set blurX(value:Number):void;
        public native function get blurY():Number;
        public native function set blurY(value:Number):void;
        public native function get inner():Boolean;
        public native function set inner(value:Boolean):void;
        public native function get knockout():Boolean;
        public native function set knockout(value:Boolean):void;
        public native function get quality():int;
        public native function set quality(value:int):void;
        public native function get strength():Number;
        public native function set strength(value:Number):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(267)]
[InitScript]
package plumo.filters {
    [ClassId(298)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="GradientBevelFilterClass", instance="GradientGlowAndBevelFilterObject")]
    public final class GradientBevelFilter extends BitmapFilter {
        public function GradientBevelFilter(distance:Number = 4, angle:Number = 45, colors:Array = null,
                                            alphas:Array = null, ratios:Array = null, blurX:Number = 4,
                                            blurY:Number = 4, strength:Number = 1, quality:int = 1,
                                            type:String = "inner", knockout:Boolean = false);
        override public function clone():BitmapFilter;
        public native function get distance():Number;
        public native function set distance(value:Number):void;
        public native function get angle():Number;
        public native function set angle(value:Number):void;
        public native function get colors():Array;
        public native function set colors(value:Array):void;
        public native function get alphas():Array;
        public native function set alphas(value:Array):void;
        public native function get ratios():Array;
        public native function set ratios(value:Array):void;
        public native function get blurX():Number;
        public native function set blurX(value:Number):void;
        public native function get blurY():Number;
        public native function set blurY(value:Number):void;
        public native function get knockout():Boolean;
        public native function set knockout(value:Boolean):void;
        public native function get quality():int;
        public native function set quality(value:int):void;
        public native function get strength():Number;
        public native function set strength(value:Number):void;
        public native function get type():String;
        public native function set type(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(268)]
[InitScript]
package plumo.filters {
    [ClassId(299)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="GradientGlowFilterClass", instance="GradientGlowAndBevelFilterObject")]
    public final class GradientGlowFilter extends BitmapFilter {
        public function GradientGlowFilter(distance:Number = 4, angle:Number = 45, colors:Array = null,
                                           alphas:Array = null, ratios:Array = null, blurX:Number = 4,
                                           blurY:Number = 4, strength:Number = 1, quality:int = 1,
                                           type:String = "inner", knockout:Boolean = false);
        override public function clone():BitmapFilter;
        public native function get angle():Number;
        public native function set angle(value:Number):void;
        public native function get alphas():Array;
        public native function set alphas(value:Array):void;
        public native function get blurX():Number;
        public native function set blurX(value:Number):void;
        public native function get blurY():Number;
        public native function set blurY(value:Number):void;
        public native function get colors():Array;
        public native function set colors(value:Array):void;
        public native function get distance():Number;
        public native function set distance(value:Number):void;
        public native function get knockout():Boolean;
        public native function set knockout(value:Boolean):void;
        public native function get quality():int;
        public native function set quality(value:int):void;
        public native function get ratios():Array;
        public native function set ratios(value:Array):void;
        public native function get strength():Number;
        public native function set strength(value:Number):void;
        public native function get type():String;
        public native function set type(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(269)]
[InitScript]
package plumo.filters {
    import plumo.display.Shader;
    import plumo.geom.Rectangle;

    [ClassId(300)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="ShaderFilterClass", instance="ShaderFilterObject")]
    public class ShaderFilter extends BitmapFilter {
        public function ShaderFilter(shader:Shader = null);
        public native function get shader():Shader;
        public native function set shader(value:Shader):void;
        private native function get _extendBy():Rectangle;
        private native function set _extendBy(value:Rectangle):void;
        public function get leftExtension():int;
        public function set leftExtension(value:int):void;
        public function get topExtension():int;
        public function set topExtension(value:int):void;
        public function get rightExtension():int;
        public function set rightExtension(value:int):void;
        public function get bottomExtension():int;
        public function set bottomExtension(value:int):void;
    }
}
