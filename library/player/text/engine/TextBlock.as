// Player block, script 185 (number chosen: a free number between its
// numbered neighbours): the text block, the factory of text lines. Its
// state lives in the native object; what it compiles is the constructor's
// defaults, the argument checks before line creation and re-creation, and
// the copies of the justifier and the tab stops it keeps apart from
// scripts. The constructor stands in until its body is written.
[NoBody]
[Script(185)]
[InitScript]
package plumo.text.engine {
    // The names the compiled checks pass with error 2004, and the locale of
    // the default justifier.
    [String("previousLine")]
    [String("width")]
    [String("textLine")]
    [String("en")]

    [ClassId(211)] [StoreConstants] [ConstructSuper(temporary)] [native(cls="TextBlockClass", pending)]
    [ApiVersion(662)]
    public final class TextBlock {
        public var userData:*;

        public function TextBlock(content:ContentElement = null, tabStops:Vector.<TabStop> = null,
                                  textJustifier:TextJustifier = null, lineRotation:String = "rotate0",
                                  baselineZero:String = "roman", bidiLevel:int = 0,
                                  applyNonLinearFontScaling:Boolean = true,
                                  baselineFontDescription:FontDescription = null, baselineFontSize:Number = 12.0);

        public native function get applyNonLinearFontScaling():Boolean;
        public native function set applyNonLinearFontScaling(value:Boolean):void;
        public native function get baselineFontDescription():FontDescription;
        public native function set baselineFontDescription(value:FontDescription):void;
        public native function get baselineFontSize():Number;
        public native function set baselineFontSize(value:Number):void;
        public native function get baselineZero():String;
        public native function set baselineZero(value:String):void;
        public native function get content():ContentElement;
        public native function set content(value:ContentElement):void;
        public native function get bidiLevel():int;
        public native function set bidiLevel(value:int):void;
        public native function get firstInvalidLine():TextLine;
        public native function get firstLine():TextLine;
        public native function get lastLine():TextLine;
        public function get textJustifier():TextJustifier;
        public function set textJustifier(value:TextJustifier):void;
        private native function getTextJustifier():TextJustifier;
        private native function setTextJustifier(value:TextJustifier):void;
        public native function get textLineCreationResult():String;
        public native function get lineRotation():String;
        public native function set lineRotation(value:String):void;
        public function get tabStops():Vector.<TabStop>;
        public function set tabStops(value:Vector.<TabStop>):void;
        private native function getTabStops():Vector.<TabStop>;
        private native function setTabStops(value:Vector.<TabStop>):void;
        public native function findNextAtomBoundary(afterCharIndex:int):int;
        public native function findPreviousAtomBoundary(beforeCharIndex:int):int;
        public native function findNextWordBoundary(afterCharIndex:int):int;
        public native function findPreviousWordBoundary(beforeCharIndex:int):int;
        public native function getTextLineAtCharIndex(charIndex:int):TextLine;
        public function createTextLine(previousLine:TextLine = null, width:Number = 1000000, offset:Number = 0.0,
                                       forceFit:Boolean = false):TextLine;
        [ApiVersion(667)]
        public function recreateTextLine(textLine:TextLine, previousLine:TextLine = null, width:Number = 1000000,
                                         offset:Number = 0.0, forceFit:Boolean = false):TextLine;
        private native function DoCreateTextLine(previousLine:TextLine, width:Number, offset:Number = 0.0,
                                                 forceFit:Boolean = false, reuseLine:TextLine = null):TextLine;
        [ApiVersion(667)] public native function releaseLineCreationData():void;
        public native function releaseLines(firstLine:TextLine, lastLine:TextLine):void;
        public native function dump():String;
    }
}
