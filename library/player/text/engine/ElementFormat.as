// Player block: the value classes of the text engine that say how text is
// drawn. ElementFormat and FontDescription keep their properties and lock
// in their natives and compile their constructors and clone; FontMetrics is
// a plain record (class 202; script 207 chosen among the free numbers after
// the text engine's native scripts); TabStop keeps its three properties in
// its native object.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(182)]
[InitScript]
package plumo.text.engine {
    [ClassId(195)] [StoreConstants] [native(cls="ElementFormatClass", instance="ElementFormatObject")]
    [ApiVersion(662)]
    public final class ElementFormat {
        [Body]
        public function ElementFormat(fontDescription:FontDescription = null, fontSize:Number = 12.0,
                                      color:uint = 0, alpha:Number = 1.0, textRotation:String = "auto",
                                      dominantBaseline:String = "roman",
                                      alignmentBaseline:String = "useDominantBaseline", baselineShift:Number = 0.0,
                                      kerning:String = "on", trackingRight:Number = 0.0, trackingLeft:Number = 0.0,
                                      locale:String = "en", breakOpportunity:String = "auto",
                                      digitCase:String = "default", digitWidth:String = "default",
                                      ligatureLevel:String = "common", typographicCase:String = "default");
        [Handler(member="ElementFormatObject::alignmentBaseline")]
        public native function get alignmentBaseline():String;
        [Handler(member="ElementFormatObject::setAlignmentBaseline")]
        public native function set alignmentBaseline(alignmentBaseline:String):void;
        [Handler(member="ElementFormatObject::alpha")]
        public native function get alpha():Number;
        [Handler(member="ElementFormatObject::setAlpha")]
        public native function set alpha(value:Number):void;
        [Handler(member="ElementFormatObject::baselineShift")]
        public native function get baselineShift():Number;
        [Handler(member="ElementFormatObject::setBaselineShift")]
        public native function set baselineShift(value:Number):void;
        [Handler(member="ElementFormatObject::breakOpportunity")]
        public native function get breakOpportunity():String;
        [Handler(member="ElementFormatObject::setBreakOpportunity")]
        public native function set breakOpportunity(opportunityType:String):void;
        [Handler(member="ElementFormatObject::color")]
        public native function get color():uint;
        [Handler(member="ElementFormatObject::setColor")]
        public native function set color(value:uint):void;
        [Handler(member="ElementFormatObject::dominantBaseline")]
        public native function get dominantBaseline():String;
        [Handler(member="ElementFormatObject::setDominantBaseline")]
        public native function set dominantBaseline(dominantBaseline:String):void;
        [Handler(member="ElementFormatObject::fontDescription")]
        public native function get fontDescription():FontDescription;
        [Handler(member="ElementFormatObject::setFontDescription")]
        public native function set fontDescription(value:FontDescription):void;
        [Handler(member="ElementFormatObject::digitCase")]
        public native function get digitCase():String;
        [Handler(member="ElementFormatObject::setDigitCase")]
        public native function set digitCase(digitCaseType:String):void;
        [Handler(member="ElementFormatObject::digitWidth")]
        public native function get digitWidth():String;
        [Handler(member="ElementFormatObject::setDigitWidth")]
        public native function set digitWidth(digitWidthType:String):void;
        [Handler(member="ElementFormatObject::ligatureLevel")]
        public native function get ligatureLevel():String;
        [Handler(member="ElementFormatObject::setLigatureLevel")]
        public native function set ligatureLevel(ligatureLevelType:String):void;
        [Handler(member="ElementFormatObject::fontSize")]
        public native function get fontSize():Number;
        [Handler(member="ElementFormatObject::setFontSize")]
        public native function set fontSize(value:Number):void;
        [Handler(member="ElementFormatObject::kerning")]
        public native function get kerning():String;
        [Handler(member="ElementFormatObject::setKerning")]
        public native function set kerning(value:String):void;
        [Handler(member="ElementFormatObject::locale")]
        public native function get locale():String;
        [Handler(member="ElementFormatObject::setLocale")]
        public native function set locale(value:String):void;
        [Handler(member="ElementFormatObject::textRotation")]
        public native function get textRotation():String;
        [Handler(member="ElementFormatObject::setTextRotation")]
        public native function set textRotation(value:String):void;
        [Handler(member="ElementFormatObject::trackingRight")]
        public native function get trackingRight():Number;
        [Handler(member="ElementFormatObject::setTrackingRight")]
        public native function set trackingRight(value:Number):void;
        [Handler(member="ElementFormatObject::trackingLeft")]
        public native function get trackingLeft():Number;
        [Handler(member="ElementFormatObject::setTrackingLeft")]
        public native function set trackingLeft(value:Number):void;
        [Handler(member="ElementFormatObject::typographicCase")]
        public native function get typographicCase():String;
        [Handler(member="ElementFormatObject::setTypographicCase")]
        public native function set typographicCase(typographicCaseType:String):void;
        [Handler(member="ElementFormatObject::locked")]
        public native function get locked():Boolean;
        [Handler(member="ElementFormatObject::setLocked")]
        public native function set locked(value:Boolean):void;
        [Handler(member="ElementFormatObject::getFontMetrics")]
        public native function getFontMetrics():FontMetrics;
        [Body] public function clone():ElementFormat;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(183)]
[InitScript]
package plumo.text.engine {
    [ClassId(198)] [StoreConstants] [native(cls="FontDescriptionClass", instance="FontDescriptionObject")]
    [ApiVersion(662)]
    public final class FontDescription {
        [Body]
        public function FontDescription(fontName:String = "_serif", fontWeight:String = "normal",
                                        fontPosture:String = "normal", fontLookup:String = "device",
                                        renderingMode:String = "cff", cffHinting:String = "horizontalStem");
        [Handler(member="FontDescriptionObject::renderingMode")]
        public native function get renderingMode():String;
        [Handler(member="FontDescriptionObject::setRenderingMode")]
        public native function set renderingMode(value:String):void;
        [Handler(member="FontDescriptionObject::fontLookup")]
        public native function get fontLookup():String;
        [Handler(member="FontDescriptionObject::setFontLookup")]
        public native function set fontLookup(value:String):void;
        [Handler(member="FontDescriptionObject::fontName")]
        public native function get fontName():String;
        [Handler(member="FontDescriptionObject::setFontName")]
        public native function set fontName(value:String):void;
        [Handler(member="FontDescriptionObject::fontPosture")]
        public native function get fontPosture():String;
        [Handler(member="FontDescriptionObject::setFontPosture")]
        public native function set fontPosture(value:String):void;
        [Handler(member="FontDescriptionObject::fontWeight")]
        public native function get fontWeight():String;
        [Handler(member="FontDescriptionObject::setFontWeight")]
        public native function set fontWeight(value:String):void;
        [Handler(member="FontDescriptionObject::cffHinting")]
        public native function get cffHinting():String;
        [Handler(member="FontDescriptionObject::setCffHinting")]
        public native function set cffHinting(value:String):void;
        [Handler(member="FontDescriptionObject::locked")]
        public native function get locked():Boolean;
        [Handler(member="FontDescriptionObject::setLocked")]
        public native function set locked(value:Boolean):void;
        [Body] public function clone():FontDescription;
        [Handler(member="FontDescriptionClass::isFontCompatible")]
        public static native function isFontCompatible(fontName:String, fontWeight:String,
                                                       fontPosture:String):Boolean;
        [Handler(member="FontDescriptionClass::isDeviceFontCompatible")]
        [ApiVersion(667)]
        public static native function isDeviceFontCompatible(fontName:String, fontWeight:String,
                                                             fontPosture:String):Boolean;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(184)]
[InitScript]
package plumo.text.engine {
    [ClassId(209)] [StoreConstants] [native(cls="TabStopClass", instance="TabStopObject")]
    [ApiVersion(662)]
    public final class TabStop {
        [Body]
        public function TabStop(alignment:String = "start", position:Number = 0.0,
                                decimalAlignmentToken:String = "");
        [Handler(member="TabStopObject::alignment")]
        public native function get alignment():String;
        [Handler(member="TabStopObject::setAlignment")]
        public native function set alignment(value:String):void;
        [Handler(member="TabStopObject::position")]
        public native function get position():Number;
        [Handler(member="TabStopObject::setPosition")]
        public native function set position(value:Number):void;
        [Handler(member="TabStopObject::decimalAlignmentToken")]
        public native function get decimalAlignmentToken():String;
        [Handler(member="TabStopObject::setDecimalAlignmentToken")]
        public native function set decimalAlignmentToken(value:String):void;
    }
}

// Script number chosen: a free number after the text engine's native scripts.
[Script(207)]
[InitScript]
package plumo.text.engine {
    import plumo.geom.Rectangle;
    [ClassId(202)] [StoreConstants] [ApiVersion(662)]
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
        [Body]
        public function FontMetrics(emBox:Rectangle, strikethroughOffset:Number, strikethroughThickness:Number,
                                    underlineOffset:Number, underlineThickness:Number, subscriptOffset:Number,
                                    subscriptScale:Number, superscriptOffset:Number, superscriptScale:Number);
    }
}
