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
        [Body] public function clone():BitmapFilter;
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
    [ClassId(291)] [StoreConstants]
    [native(cls="BevelFilterClass", instance="BevelFilterObject")]
    public final class BevelFilter extends BitmapFilter {
        [Body] public function BevelFilter(distance:Number = 4, angle:Number = 45, highlightColor:uint = 16777215,
                                    highlightAlpha:Number = 1, shadowColor:uint = 0, shadowAlpha:Number = 1,
                                    blurX:Number = 4, blurY:Number = 4, strength:Number = 1, quality:int = 1,
                                    type:String = "inner", knockout:Boolean = false);
        [Body] override public function clone():BitmapFilter;
        [Handler(member="DropShadowFilterObject::distance")]
        public native function get distance():Number;
        [Handler(member="DropShadowFilterObject::setDistance")]
        public native function set distance(value:Number):void;
        [Handler(member="DropShadowFilterObject::angle")]
        public native function get angle():Number;
        [Handler(member="DropShadowFilterObject::setAngle")]
        public native function set angle(value:Number):void;
        [Handler(member="DropShadowFilterObject::color")]
        public native function get highlightColor():uint;
        [Handler(member="DropShadowFilterObject::setColor")]
        public native function set highlightColor(value:uint):void;
        [Handler(member="DropShadowFilterObject::alpha")]
        public native function get highlightAlpha():Number;
        [Handler(member="DropShadowFilterObject::setAlpha")]
        public native function set highlightAlpha(value:Number):void;
        [Handler(member="DropShadowFilterObject::shadowColor")]
        public native function get shadowColor():uint;
        [Handler(member="DropShadowFilterObject::setShadowColor")]
        public native function set shadowColor(value:uint):void;
        [Handler(member="DropShadowFilterObject::shadowAlpha")]
        public native function get shadowAlpha():Number;
        [Handler(member="DropShadowFilterObject::setShadowAlpha")]
        public native function set shadowAlpha(value:Number):void;
        [Handler(member="DropShadowFilterObject::blurX")]
        public native function get blurX():Number;
        [Handler(member="DropShadowFilterObject::setBlurX")]
        public native function set blurX(value:Number):void;
        [Handler(member="DropShadowFilterObject::blurY")]
        public native function get blurY():Number;
        [Handler(member="DropShadowFilterObject::setBlurY")]
        public native function set blurY(value:Number):void;
        [Handler(member="DropShadowFilterObject::knockout")]
        public native function get knockout():Boolean;
        [Handler(member="DropShadowFilterObject::setKnockout")]
        public native function set knockout(value:Boolean):void;
        [Handler(member="DropShadowFilterObject::quality")]
        public native function get quality():int;
        [Handler(member="DropShadowFilterObject::setQuality")]
        public native function set quality(value:int):void;
        [Handler(member="DropShadowFilterObject::strength")]
        public native function get strength():Number;
        [Handler(member="DropShadowFilterObject::setStrength")]
        public native function set strength(value:Number):void;
        [Handler(member="DropShadowFilterObject::type")]
        public native function get type():String;
        [Handler(member="DropShadowFilterObject::setType")]
        public native function set type(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(261)]
[InitScript]
package plumo.filters {
    [ClassId(292)] [StoreConstants]
    [native(cls="BlurFilterClass", instance="BlurFilterObject")]
    public final class BlurFilter extends BitmapFilter {
        [Body] public function BlurFilter(blurX:Number = 4, blurY:Number = 4, quality:int = 1);
        [Body] override public function clone():BitmapFilter;
        [Handler(member="BlurFilterObject::blurX")]
        public native function get blurX():Number;
        [Handler(member="BlurFilterObject::setBlurX")]
        public native function set blurX(value:Number):void;
        [Handler(member="BlurFilterObject::blurY")]
        public native function get blurY():Number;
        [Handler(member="BlurFilterObject::setBlurY")]
        public native function set blurY(value:Number):void;
        [Handler(member="BlurFilterObject::quality")]
        public native function get quality():int;
        [Handler(member="BlurFilterObject::setQuality")]
        public native function set quality(value:int):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(262)]
[InitScript]
package plumo.filters {
    [ClassId(293)] [StoreConstants]
    [native(cls="ColorMatrixFilterClass", instance="ColorMatrixFilterObject")]
    public final class ColorMatrixFilter extends BitmapFilter {
        [Body] public function ColorMatrixFilter(matrix:Array = null);
        [Body] override public function clone():BitmapFilter;
        [Handler(member="ColorMatrixFilterObject::matrix")]
        public native function get matrix():Array;
        [Handler(member="ColorMatrixFilterObject::setMatrix")]
        public native function set matrix(value:Array):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(263)]
[InitScript]
package plumo.filters {
    [ClassId(294)] [StoreConstants]
    [native(cls="ConvolutionFilterClass", instance="ConvolutionFilterObject")]
    public class ConvolutionFilter extends BitmapFilter {
        [Body] public function ConvolutionFilter(matrixX:Number = 0, matrixY:Number = 0, matrix:Array = null,
                                          divisor:Number = 1, bias:Number = 0, preserveAlpha:Boolean = true,
                                          clamp:Boolean = true, color:uint = 0, alpha:Number = 0);
        [Body] override public function clone():BitmapFilter;
        [Handler(member="ConvolutionFilterObject::matrix")]
        public native function get matrix():Array;
        [Handler(member="ConvolutionFilterObject::setMatrix")]
        public native function set matrix(value:Array):void;
        [Handler(member="ConvolutionFilterObject::matrixX")]
        public native function get matrixX():Number;
        [Handler(member="ConvolutionFilterObject::setMatrixX")]
        public native function set matrixX(value:Number):void;
        [Handler(member="ConvolutionFilterObject::matrixY")]
        public native function get matrixY():Number;
        [Handler(member="ConvolutionFilterObject::setMatrixY")]
        public native function set matrixY(value:Number):void;
        [Handler(member="ConvolutionFilterObject::divisor")]
        public native function get divisor():Number;
        [Handler(member="ConvolutionFilterObject::setDivisor")]
        public native function set divisor(value:Number):void;
        [Handler(member="ConvolutionFilterObject::bias")]
        public native function get bias():Number;
        [Handler(member="ConvolutionFilterObject::setBias")]
        public native function set bias(value:Number):void;
        [Handler(member="ConvolutionFilterObject::preserveAlpha")]
        public native function get preserveAlpha():Boolean;
        [Handler(member="ConvolutionFilterObject::setPreserveAlpha")]
        public native function set preserveAlpha(value:Boolean):void;
        [Handler(member="ConvolutionFilterObject::clamp")]
        public native function get clamp():Boolean;
        [Handler(member="ConvolutionFilterObject::setClamp")]
        public native function set clamp(value:Boolean):void;
        [Handler(member="ConvolutionFilterObject::color")]
        public native function get color():uint;
        [Handler(member="ConvolutionFilterObject::setColor")]
        public native function set color(value:uint):void;
        [Handler(member="ConvolutionFilterObject::alpha")]
        public native function get alpha():Number;
        [Handler(member="ConvolutionFilterObject::setAlpha")]
        public native function set alpha(value:Number):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(264)]
[InitScript]
package plumo.filters {
    import plumo.display.BitmapData;
    import plumo.geom.Point;

    [ClassId(295)] [StoreConstants]
    [native(cls="DisplacementMapFilterClass", instance="DisplacementMapFilterObject")]
    public final class DisplacementMapFilter extends BitmapFilter {
        [Body] public function DisplacementMapFilter(mapBitmap:BitmapData = null, mapPoint:Point = null,
                                              componentX:uint = 0, componentY:uint = 0, scaleX:Number = 0,
                                              scaleY:Number = 0, mode:String = "wrap", color:uint = 0,
                                              alpha:Number = 0);
        [Body] override public function clone():BitmapFilter;
        [Handler(member="DisplacementMapFilterObject::mapBitmap")]
        public native function get mapBitmap():BitmapData;
        [Handler(member="DisplacementMapFilterObject::setMapBitmap")]
        public native function set mapBitmap(value:BitmapData):void;
        [Handler(member="DisplacementMapFilterObject::mapPoint")]
        public native function get mapPoint():Point;
        [Handler(member="DisplacementMapFilterObject::setMapPoint")]
        public native function set mapPoint(value:Point):void;
        [Handler(member="DisplacementMapFilterObject::componentX")]
        public native function get componentX():uint;
        [Handler(member="DisplacementMapFilterObject::setComponentX")]
        public native function set componentX(value:uint):void;
        [Handler(member="DisplacementMapFilterObject::componentY")]
        public native function get componentY():uint;
        [Handler(member="DisplacementMapFilterObject::setComponentY")]
        public native function set componentY(value:uint):void;
        [Handler(member="DisplacementMapFilterObject::scaleX")]
        public native function get scaleX():Number;
        [Handler(member="DisplacementMapFilterObject::setScaleX")]
        public native function set scaleX(value:Number):void;
        [Handler(member="DisplacementMapFilterObject::scaleY")]
        public native function get scaleY():Number;
        [Handler(member="DisplacementMapFilterObject::setScaleY")]
        public native function set scaleY(value:Number):void;
        [Handler(member="DisplacementMapFilterObject::mode")]
        public native function get mode():String;
        [Handler(member="DisplacementMapFilterObject::setMode")]
        public native function set mode(value:String):void;
        [Handler(member="DisplacementMapFilterObject::color")]
        public native function get color():uint;
        [Handler(member="DisplacementMapFilterObject::setColor")]
        public native function set color(value:uint):void;
        [Handler(member="DisplacementMapFilterObject::alpha")]
        public native function get alpha():Number;
        [Handler(member="DisplacementMapFilterObject::setAlpha")]
        public native function set alpha(value:Number):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(265)]
[InitScript]
package plumo.filters {
    [ClassId(296)] [StoreConstants]
    [native(cls="DropShadowFilterClass", instance="DropShadowFilterObject")]
    public final class DropShadowFilter extends BitmapFilter {
        [Body] public function DropShadowFilter(distance:Number = 4, angle:Number = 45, color:uint = 0, alpha:Number = 1,
                                         blurX:Number = 4, blurY:Number = 4, strength:Number = 1, quality:int = 1,
                                         inner:Boolean = false, knockout:Boolean = false,
                                         hideObject:Boolean = false);
        [Body] override public function clone():BitmapFilter;
        [Handler(member="DropShadowFilterObject::distance")]
        public native function get distance():Number;
        [Handler(member="DropShadowFilterObject::setDistance")]
        public native function set distance(value:Number):void;
        [Handler(member="DropShadowFilterObject::angle")]
        public native function get angle():Number;
        [Handler(member="DropShadowFilterObject::setAngle")]
        public native function set angle(value:Number):void;
        [Handler(member="DropShadowFilterObject::color")]
        public native function get color():uint;
        [Handler(member="DropShadowFilterObject::setColor")]
        public native function set color(value:uint):void;
        [Handler(member="DropShadowFilterObject::alpha")]
        public native function get alpha():Number;
        [Handler(member="DropShadowFilterObject::setAlpha")]
        public native function set alpha(value:Number):void;
        [Handler(member="DropShadowFilterObject::blurX")]
        public native function get blurX():Number;
        [Handler(member="DropShadowFilterObject::setBlurX")]
        public native function set blurX(value:Number):void;
        [Handler(member="DropShadowFilterObject::blurY")]
        public native function get blurY():Number;
        [Handler(member="DropShadowFilterObject::setBlurY")]
        public native function set blurY(value:Number):void;
        [Handler(member="DropShadowFilterObject::hideObject")]
        public native function get hideObject():Boolean;
        [Handler(member="DropShadowFilterObject::setHideObject")]
        public native function set hideObject(value:Boolean):void;
        [Handler(member="DropShadowFilterObject::inner")]
        public native function get inner():Boolean;
        [Handler(member="DropShadowFilterObject::setInner")]
        public native function set inner(value:Boolean):void;
        [Handler(member="DropShadowFilterObject::knockout")]
        public native function get knockout():Boolean;
        [Handler(member="DropShadowFilterObject::setKnockout")]
        public native function set knockout(value:Boolean):void;
        [Handler(member="DropShadowFilterObject::quality")]
        public native function get quality():int;
        [Handler(member="DropShadowFilterObject::setQuality")]
        public native function set quality(value:int):void;
        [Handler(member="DropShadowFilterObject::strength")]
        public native function get strength():Number;
        [Handler(member="DropShadowFilterObject::setStrength")]
        public native function set strength(value:Number):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(266)]
[InitScript]
package plumo.filters {
    [ClassId(297)] [StoreConstants]
    [native(cls="GlowFilterClass", instance="GlowFilterObject")]
    public final class GlowFilter extends BitmapFilter {
        [Body] public function GlowFilter(color:uint = 16711680, alpha:Number = 1, blurX:Number = 6, blurY:Number = 6,
                                   strength:Number = 2, quality:int = 1, inner:Boolean = false,
                                   knockout:Boolean = false);
        [Body] override public function clone():BitmapFilter;
        [Handler(member="DropShadowFilterObject::color")]
        public native function get color():uint;
        [Handler(member="DropShadowFilterObject::setColor")]
        public native function set color(value:uint):void;
        [Handler(member="DropShadowFilterObject::alpha")]
        public native function get alpha():Number;
        [Handler(member="DropShadowFilterObject::setAlpha")]
        public native function set alpha(value:Number):void;
        [Handler(member="DropShadowFilterObject::blurX")]
        public native function get blurX():Number;
        [Handler(member="DropShadowFilterObject::setBlurX")]
        public native function set blurX(value:Number):void;
        [Handler(member="DropShadowFilterObject::blurY")]
        public native function get blurY():Number;
        [Handler(member="DropShadowFilterObject::setBlurY")]
        public native function set blurY(value:Number):void;
        [Handler(member="DropShadowFilterObject::inner")]
        public native function get inner():Boolean;
        [Handler(member="DropShadowFilterObject::setInner")]
        public native function set inner(value:Boolean):void;
        [Handler(member="DropShadowFilterObject::knockout")]
        public native function get knockout():Boolean;
        [Handler(member="DropShadowFilterObject::setKnockout")]
        public native function set knockout(value:Boolean):void;
        [Handler(member="DropShadowFilterObject::quality")]
        public native function get quality():int;
        [Handler(member="DropShadowFilterObject::setQuality")]
        public native function set quality(value:int):void;
        [Handler(member="DropShadowFilterObject::strength")]
        public native function get strength():Number;
        [Handler(member="DropShadowFilterObject::setStrength")]
        public native function set strength(value:Number):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(267)]
[InitScript]
package plumo.filters {
    [ClassId(298)] [StoreConstants]
    [native(cls="GradientBevelFilterClass", instance="GradientGlowAndBevelFilterObject")]
    public final class GradientBevelFilter extends BitmapFilter {
        [Body] public function GradientBevelFilter(distance:Number = 4, angle:Number = 45, colors:Array = null,
                                            alphas:Array = null, ratios:Array = null, blurX:Number = 4,
                                            blurY:Number = 4, strength:Number = 1, quality:int = 1,
                                            type:String = "inner", knockout:Boolean = false);
        [Body] override public function clone():BitmapFilter;
        [Handler(member="DropShadowFilterObject::distance")]
        public native function get distance():Number;
        [Handler(member="DropShadowFilterObject::setDistance")]
        public native function set distance(value:Number):void;
        [Handler(member="DropShadowFilterObject::angle")]
        public native function get angle():Number;
        [Handler(member="DropShadowFilterObject::setAngle")]
        public native function set angle(value:Number):void;
        [Handler(member="GradientGlowAndBevelFilterObject::colors")]
        public native function get colors():Array;
        [Handler(member="GradientGlowAndBevelFilterObject::setColors")]
        public native function set colors(value:Array):void;
        [Handler(member="GradientGlowAndBevelFilterObject::alphas")]
        public native function get alphas():Array;
        [Handler(member="GradientGlowAndBevelFilterObject::setAlphas")]
        public native function set alphas(value:Array):void;
        [Handler(member="GradientGlowAndBevelFilterObject::ratios")]
        public native function get ratios():Array;
        [Handler(member="GradientGlowAndBevelFilterObject::setRatios")]
        public native function set ratios(value:Array):void;
        [Handler(member="DropShadowFilterObject::blurX")]
        public native function get blurX():Number;
        [Handler(member="DropShadowFilterObject::setBlurX")]
        public native function set blurX(value:Number):void;
        [Handler(member="DropShadowFilterObject::blurY")]
        public native function get blurY():Number;
        [Handler(member="DropShadowFilterObject::setBlurY")]
        public native function set blurY(value:Number):void;
        [Handler(member="DropShadowFilterObject::knockout")]
        public native function get knockout():Boolean;
        [Handler(member="DropShadowFilterObject::setKnockout")]
        public native function set knockout(value:Boolean):void;
        [Handler(member="DropShadowFilterObject::quality")]
        public native function get quality():int;
        [Handler(member="DropShadowFilterObject::setQuality")]
        public native function set quality(value:int):void;
        [Handler(member="DropShadowFilterObject::strength")]
        public native function get strength():Number;
        [Handler(member="DropShadowFilterObject::setStrength")]
        public native function set strength(value:Number):void;
        [Handler(member="DropShadowFilterObject::type")]
        public native function get type():String;
        [Handler(member="DropShadowFilterObject::setType")]
        public native function set type(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(268)]
[InitScript]
package plumo.filters {
    [ClassId(299)] [StoreConstants]
    [native(cls="GradientGlowFilterClass", instance="GradientGlowAndBevelFilterObject")]
    public final class GradientGlowFilter extends BitmapFilter {
        [Body] public function GradientGlowFilter(distance:Number = 4, angle:Number = 45, colors:Array = null,
                                           alphas:Array = null, ratios:Array = null, blurX:Number = 4,
                                           blurY:Number = 4, strength:Number = 1, quality:int = 1,
                                           type:String = "inner", knockout:Boolean = false);
        [Body] override public function clone():BitmapFilter;
        [Handler(member="DropShadowFilterObject::angle")]
        public native function get angle():Number;
        [Handler(member="DropShadowFilterObject::setAngle")]
        public native function set angle(value:Number):void;
        [Handler(member="GradientGlowAndBevelFilterObject::alphas")]
        public native function get alphas():Array;
        [Handler(member="GradientGlowAndBevelFilterObject::setAlphas")]
        public native function set alphas(value:Array):void;
        [Handler(member="DropShadowFilterObject::blurX")]
        public native function get blurX():Number;
        [Handler(member="DropShadowFilterObject::setBlurX")]
        public native function set blurX(value:Number):void;
        [Handler(member="DropShadowFilterObject::blurY")]
        public native function get blurY():Number;
        [Handler(member="DropShadowFilterObject::setBlurY")]
        public native function set blurY(value:Number):void;
        [Handler(member="GradientGlowAndBevelFilterObject::colors")]
        public native function get colors():Array;
        [Handler(member="GradientGlowAndBevelFilterObject::setColors")]
        public native function set colors(value:Array):void;
        [Handler(member="DropShadowFilterObject::distance")]
        public native function get distance():Number;
        [Handler(member="DropShadowFilterObject::setDistance")]
        public native function set distance(value:Number):void;
        [Handler(member="DropShadowFilterObject::knockout")]
        public native function get knockout():Boolean;
        [Handler(member="DropShadowFilterObject::setKnockout")]
        public native function set knockout(value:Boolean):void;
        [Handler(member="DropShadowFilterObject::quality")]
        public native function get quality():int;
        [Handler(member="DropShadowFilterObject::setQuality")]
        public native function set quality(value:int):void;
        [Handler(member="GradientGlowAndBevelFilterObject::ratios")]
        public native function get ratios():Array;
        [Handler(member="GradientGlowAndBevelFilterObject::setRatios")]
        public native function set ratios(value:Array):void;
        [Handler(member="DropShadowFilterObject::strength")]
        public native function get strength():Number;
        [Handler(member="DropShadowFilterObject::setStrength")]
        public native function set strength(value:Number):void;
        [Handler(member="DropShadowFilterObject::type")]
        public native function get type():String;
        [Handler(member="DropShadowFilterObject::setType")]
        public native function set type(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(269)]
[InitScript]
package plumo.filters {
    import plumo.display.Shader;
    import plumo.geom.Rectangle;

    [ClassId(300)] [StoreConstants]
    [native(cls="ShaderFilterClass", instance="ShaderFilterObject")]
    public class ShaderFilter extends BitmapFilter {
        [Body] public function ShaderFilter(shader:Shader = null);
        [Handler(member="ShaderFilterObject::shader")]
        public native function get shader():Shader;
        [Handler(member="ShaderFilterObject::setShader")]
        public native function set shader(value:Shader):void;
        [Handler(member="ShaderFilterObject::extendBy")]
        private native function get _extendBy():Rectangle;
        [Handler(member="ShaderFilterObject::setExtendBy")]
        private native function set _extendBy(value:Rectangle):void;
        [Body] public function get leftExtension():int;
        [Body] public function set leftExtension(value:int):void;
        [Body] public function get topExtension():int;
        [Body] public function set topExtension(value:int):void;
        [Body] public function get rightExtension():int;
        [Body] public function set rightExtension(value:int):void;
        [Body] public function get bottomExtension():int;
        [Body] public function set bottomExtension(value:int):void;
    }
}
