// Player block, script 185 (number chosen: a free number between its
// numbered neighbours): the text block, the factory of text lines. Its
// state lives in the native object; what it compiles is the constructor's
// defaults, the argument checks before line creation and re-creation
// (bodies/TextBlockBodies.cpp), and the copies of the justifier and the tab
// stops it keeps apart from scripts.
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

    [ClassId(211)] [StoreConstants] [native(cls="TextBlockClass", instance="TextBlockObject")]
    [ApiVersion(662)]
    public final class TextBlock {
        public var userData:*;

        [Body] public function TextBlock(content:ContentElement = null, tabStops:Vector.<TabStop> = null,
                                  textJustifier:TextJustifier = null, lineRotation:String = "rotate0",
                                  baselineZero:String = "roman", bidiLevel:int = 0,
                                  applyNonLinearFontScaling:Boolean = true,
                                  baselineFontDescription:FontDescription = null, baselineFontSize:Number = 12.0);

        [Handler(member="TextBlockObject::applyNonLinearFontScaling")]
        public native function get applyNonLinearFontScaling():Boolean;
        [Handler(member="TextBlockObject::setApplyNonLinearFontScaling")]
        public native function set applyNonLinearFontScaling(value:Boolean):void;
        [Handler(member="TextBlockObject::baselineFontDescription")]
        public native function get baselineFontDescription():FontDescription;
        [Handler(member="TextBlockObject::setBaselineFontDescription")]
        public native function set baselineFontDescription(value:FontDescription):void;
        [Handler(member="TextBlockObject::baselineFontSize")]
        public native function get baselineFontSize():Number;
        [Handler(member="TextBlockObject::setBaselineFontSize")]
        public native function set baselineFontSize(value:Number):void;
        [Handler(member="TextBlockObject::baselineZero")]
        public native function get baselineZero():String;
        [Handler(member="TextBlockObject::setBaselineZero")]
        public native function set baselineZero(value:String):void;
        [Handler(member="TextBlockObject::content")]
        public native function get content():ContentElement;
        [Handler(member="TextBlockObject::setContent")]
        public native function set content(value:ContentElement):void;
        [Handler(member="TextBlockObject::bidiLevel")]
        public native function get bidiLevel():int;
        [Handler(member="TextBlockObject::setBidiLevel")]
        public native function set bidiLevel(value:int):void;
        [Handler(member="TextBlockObject::firstInvalidLine")]
        public native function get firstInvalidLine():TextLine;
        [Handler(member="TextBlockObject::firstLine")]
        public native function get firstLine():TextLine;
        [Handler(member="TextBlockObject::lastLine")]
        public native function get lastLine():TextLine;
        [Body] public function get textJustifier():TextJustifier;
        [Body] public function set textJustifier(value:TextJustifier):void;
        [Handler(member="TextBlockObject::getTextJustifier")]
        private native function getTextJustifier():TextJustifier;
        [Handler(member="TextBlockObject::setTextJustifier")]
        private native function setTextJustifier(value:TextJustifier):void;
        [Handler(member="TextBlockObject::textLineCreationResult")]
        public native function get textLineCreationResult():String;
        [Handler(member="TextBlockObject::lineRotation")]
        public native function get lineRotation():String;
        [Handler(member="TextBlockObject::setLineRotation")]
        public native function set lineRotation(value:String):void;
        [Body] public function get tabStops():Vector.<TabStop>;
        [Body] public function set tabStops(value:Vector.<TabStop>):void;
        [Handler(member="TextBlockObject::getTabStops")]
        private native function getTabStops():Vector.<TabStop>;
        [Handler(member="TextBlockObject::setTabStops")]
        private native function setTabStops(value:Vector.<TabStop>):void;
        [Handler(member="TextBlockObject::findNextAtomBoundary")]
        public native function findNextAtomBoundary(afterCharIndex:int):int;
        [Handler(member="TextBlockObject::findPreviousAtomBoundary")]
        public native function findPreviousAtomBoundary(beforeCharIndex:int):int;
        [Handler(member="TextBlockObject::findNextWordBoundary")]
        public native function findNextWordBoundary(afterCharIndex:int):int;
        [Handler(member="TextBlockObject::findPreviousWordBoundary")]
        public native function findPreviousWordBoundary(beforeCharIndex:int):int;
        [Handler(member="TextBlockObject::getTextLineAtCharIndex")]
        public native function getTextLineAtCharIndex(charIndex:int):TextLine;
        [Body]
        public function createTextLine(previousLine:TextLine = null, width:Number = 1000000, offset:Number = 0.0,
                                       forceFit:Boolean = false):TextLine;
        [ApiVersion(667)] [Body]
        public function recreateTextLine(textLine:TextLine, previousLine:TextLine = null, width:Number = 1000000,
                                         offset:Number = 0.0, forceFit:Boolean = false):TextLine;
        [Handler(member="TextBlockObject::DoCreateTextLine")]
        private native function DoCreateTextLine(previousLine:TextLine, width:Number, offset:Number = 0.0,
                                                 forceFit:Boolean = false, reuseLine:TextLine = null):TextLine;
        [Handler(member="TextBlockObject::releaseLineCreationData")]
        [ApiVersion(667)] public native function releaseLineCreationData():void;
        [Handler(member="TextBlockObject::releaseLines")]
        public native function releaseLines(firstLine:TextLine, lastLine:TextLine):void;
        [Handler(member="TextBlockObject::dump")]
        public native function dump():String;
    }
}
