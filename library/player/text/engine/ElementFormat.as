// Player block: the value classes of the text engine that say how text is
// drawn. ElementFormat and FontDescription keep their properties and lock
// in their natives and compile their constructors and clone; FontMetrics is
// a plain record (class 202; script 207 chosen among the free numbers after
// the text engine's native scripts); TabStop keeps its three properties in
// its native object. The constructors stand in until their bodies are
// written.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(182)]
[InitScript]
package plumo.text.engine {
    [ClassId(195)] [StoreConstants] [ConstructSuper(temporary)] [native(cls="ElementFormatClass", pending)]
    [ApiVersion(662)]
    public final class ElementFormat {
        public function ElementFormat(fontDescription:FontDescription = null, fontSize:Number = 12.0,
                                      color:uint = 0, alpha:Number = 1.0, textRotation:String = "auto",
                                      dominantBaseline:String = "roman",
                                      alignmentBaseline:String = "useDominantBaseline", baselineShift:Number = 0.0,
                                      kerning:String = "on", trackingRight:Number = 0.0, trackingLeft:Number = 0.0,
                                      locale:String = "en", breakOpportunity:String = "auto",
                                      digitCase:String = "default", digitWidth:String = "default",
                                      ligatureLevel:String = "common", typographicCase:String = "default");
        public native function get alignmentBaseline():String;
        public native function set alignmentBaseline(alignmentBaseline:String):void;
        public native function get alpha():Number;
        public native function set alpha(value:Number):void;
        public native function get baselineShift():Number;
        public native function set baselineShift(value:Number):void;
        public native function get breakOpportunity():String;
        public native function set breakOpportunity(opportunityType:String):void;
        public native function get color():uint;
        public native function set color(value:uint):void;
        public native function get dominantBaseline():String;
        public native function set dominantBaseline(dominantBaseline:String):void;
        public native function get fontDescription():FontDescription;
        public native function set fontDescription(value:FontDescription):void;
        public native function get digitCase():String;
        public native function set digitCase(digitCaseType:String):void;
        public native function get digitWidth():String;
        public native function set digitWidth(digitWidthType:String):void;
        public native function get ligatureLevel():String;
        public native function set ligatureLevel(ligatureLevelType:String):void;
        public native function get fontSize():Number;
        public native function set fontSize(value:Number):void;
        public native function get kerning():String;
        public native function set kerning(value:String):void;
        public native function get locale():String;
        public native function set locale(value:String):void;
        public native function get textRotation():String;
        public native function set textRotation(value:String):void;
        public native function get trackingRight():Number;
        public native function set trackingRight(value:Number):void;
        public native function get trackingLeft():Number;
        public native function set trackingLeft(value:Number):void;
        public native function get typographicCase():String;
        public native function set typographicCase(typographicCaseType:String):void;
        public native function get locked():Boolean;
        public native function set locked(value:Boolean):void;
        public native function getFontMetrics():FontMetrics;
        public function clone():ElementFormat;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(183)]
[InitScript]
package plumo.text.engine {
    [ClassId(198)] [StoreConstants] [ConstructSuper(temporary)] [native(cls="FontDescriptionClass", pending)]
    [ApiVersion(662)]
    public final class FontDescription {
        public function FontDescription(fontName:String = "_serif", fontWeight:String = "normal",
                                        fontPosture:String = "normal", fontLookup:String = "device",
                                        renderingMode:String = "cff", cffHinting:String = "horizontalStem");
        public native function get renderingMode():String;
        public native function set renderingMode(value:String):void;
        public native function get fontLookup():String;
        public native function set fontLookup(value:String):void;
        public native function get fontName():String;
        public native function set fontName(value:String):void;
        public native function get fontPosture():String;
        public native function set fontPosture(value:String):void;
        public native function get fontWeight():String;
        public native function set fontWeight(value:String):void;
        public native function get cffHinting():String;
        public native function set cffHinting(value:String):void;
        public native function get locked():Boolean;
        public native function set locked(value:Boolean):void;
        public function clone():FontDescription;
        public static native function isFontCompatible(fontName:String, fontWeight:String,
                                                       fontPosture:String):Boolean;
        [ApiVersion(667)]
        public static native function isDeviceFontCompatible(fontName:String, fontWeight:String,
                                                             fontPosture:String):Boolean;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(184)]
[InitScript]
package plumo.text.engine {
    [ClassId(209)] [StoreConstants] [ConstructSuper(temporary)] [native(cls="TabStopClass", instance="TabStopObject")]
    [ApiVersion(662)]
    public final class TabStop {
        public function TabStop(alignment:String = "start", position:Number = 0.0,
                                decimalAlignmentToken:String = "");
        public native function get alignment():String;
        public native function set alignment(value:String):void;
        [Handler(member="TabStopObject::position")]
        public native function get position():Number;
        public native function set position(value:Number):void;
        [Handler(member="TabStopObject::decimalAlignmentToken")]
        public native function get decimalAlignmentToken():String;
        public native function set decimalAlignmentToken(value:String):void;
    }
}

// Script number chosen: a free number after the text engine's native scripts.
[Script(207)]
[InitScript]
package plumo.text.engine {
    import plumo.geom.Rectangle;
    [ClassId(202)] [StoreConstants] [ConstructSuper(temporary)] [ApiVersion(662)]
    public final class FontMetrics {
        public var emBox:Rectangle;
        public var strikethroughOffset:Number;
        public var strikethroughThickness:Number;
        public var underlineOffset:Number;
        public var underlineThickness:Number;
        public var subscriptOffset:Number;
        public var subscriptScale:Number;
        public var superscriptOffset:Number;
        public var superscriptScale:Number;
        public function FontMetrics(emBox:Rectangle, strikethroughOffset:Number, strikethroughThickness:Number,
                                    underlineOffset:Number, underlineThickness:Number, subscriptOffset:Number,
                                    subscriptScale:Number, superscriptOffset:Number, superscriptScale:Number);
    }
}
