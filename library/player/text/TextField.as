// Player block: the text field's script half and the two classes of static
// text. TextField's behaviour lives in its natives; what it compiles is the
// selection text, appendText and the rich-text XML that copyRichText and
// pasteRichText (package-internal, found by name by the native class
// object) write and read. Its static initializer fills richTextFields,
// the TextFormat properties rich text carries. StaticText and TextSnapshot
// are natives behind plain constructors.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(109)]
[InitScript]
package plumo.text {
    [ClassId(126)] [StoreConstants] [ConstructSuper] [native(cls="TextSnapshotClass", instance="TextSnapshotObject")]
    public class TextSnapshot {
        public function TextSnapshot();
        [Handler(member="TextSnapshotObject::findText")]
        public native function findText(beginIndex:int, textToFind:String, caseSensitive:Boolean):int;
        [Handler(member="TextSnapshotObject::charCount")]
        public native function get charCount():int;
        [Handler(member="TextSnapshotObject::getSelected")]
        public native function getSelected(beginIndex:int, endIndex:int):Boolean;
        [Handler(member="TextSnapshotObject::getSelectedText")]
        public native function getSelectedText(includeLineEndings:Boolean = false):String;
        [Handler(member="TextSnapshotObject::getText")]
        public native function getText(beginIndex:int, endIndex:int, includeLineEndings:Boolean = false):String;
        [Handler(member="TextSnapshotObject::getTextRunInfo")]
        public native function getTextRunInfo(beginIndex:int, endIndex:int):Array;
        [Handler(member="TextSnapshotObject::hitTestTextNearPos")]
        public native function hitTestTextNearPos(x:Number, y:Number, maxDistance:Number = 0):Number;
        [Handler(member="TextSnapshotObject::setSelectColor")]
        public native function setSelectColor(hexColor:uint = 16776960):void;
        [Handler(member="TextSnapshotObject::setSelected")]
        public native function setSelected(beginIndex:int, endIndex:int, select:Boolean):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(373)]
[InitScript]
package plumo.text {
    import plumo.display.DisplayObject;
    [ClassId(391)] [StoreConstants] [ConstructSuper] [native(cls="StaticTextClass", instance="StaticTextObject")]
    public final class StaticText extends DisplayObject {
        public function StaticText();
        [Handler(member="StaticTextNatives::text")]
        public native function get text():String;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(386)]
[InitScript]
package plumo.text {
    import plumo.display.DisplayObject;
    import plumo.display.InteractiveObject;
    import plumo.geom.Rectangle;

    // The texts of the rich-text XML that getXMLText writes and
    // insertXMLText reads.
    [String(id="richTextRoot", value="<plumorichtext version=\"1\"/>")]
    [String(id="richTextElement", value="textformat")]
    [String(id="richTextVersionName", value="version")]
    [String(id="richTextVersion", value="1")]
    [String(id="richTextOpen", value="<textformat>")]
    [String(id="richTextClose", value="</textformat>")]
    [String(id="richTextTrue", value="true")]
    [String(id="richTextBracketOpen", value="(")]
    [String(id="richTextBracketClose", value=")")]
    // The TextFormat properties rich text carries, in attribute order.
    [String(id="richTextFont", value="font")]
    [String(id="richTextSize", value="size")]
    [String(id="richTextColor", value="color")]
    [String(id="richTextBold", value="bold")]
    [String(id="richTextItalic", value="italic")]
    [String(id="richTextUnderline", value="underline")]
    [String(id="richTextUrl", value="url")]
    [String(id="richTextTarget", value="target")]
    [String(id="richTextAlign", value="align")]
    [String(id="richTextLeftMargin", value="leftMargin")]
    [String(id="richTextRightMargin", value="rightMargin")]
    [String(id="richTextIndent", value="indent")]
    [String(id="richTextLeading", value="leading")]
    [String(id="richTextBlockIndent", value="blockIndent")]
    [String(id="richTextKerning", value="kerning")]
    [String(id="richTextLetterSpacing", value="letterSpacing")]
    [String(id="richTextDisplay", value="display")]
    // The XML the rich text is made of and read from, its version
    // attribute, and the properties
    // (of a format) and attributes (of an element) named at run time.
    [Name(id="richTextXML", name="XML")]
    [Name(id="richTextVersionAttribute", name="@version")]
    [Name(id="richTextProperty", kind="multinamelate")]
    [Name(id="richTextAttribute", kind="multinamelate", name="@")]
    [Name(id="xmlAppendChild", name="AS3::appendChild")]
    [Name(id="xmlChildren", name="AS3::children")]
    [Name(id="xmlToString", name="AS3::toString")]
    [Name(id="xmlToXMLString", name="AS3::toXMLString")]
    [Name(id="xmlLength", name="AS3::length")]
    [Name(id="richTextLength", name="length")]

    [ClassId(407)] [Body] [ConstructSuper] [native(cls="TextFieldClass", instance="TextFieldObject")]
    [Event(name="textInput", type="plumo.events.TextEvent")]
    [Event(name="scroll", type="plumo.events.Event")]
    [Event(name="link", type="plumo.events.TextEvent")]
    [Event(name="change", type="plumo.events.Event")]
    public class TextField extends InteractiveObject {
        private static var richTextFields:Array;

        public function TextField();

        [Handler(member="TextFieldObject::alwaysShowSelection")]
        public native function get alwaysShowSelection():Boolean;
        [Handler(member="TextFieldObject::setAlwaysShowSelection")]
        public native function set alwaysShowSelection(value:Boolean):void;
        [Handler(member="TextFieldObject::antiAliasType")]
        public native function get antiAliasType():String;
        [Handler(member="TextFieldObject::setAntiAliasType")]
        public native function set antiAliasType(antiAliasType:String):void;
        [Handler(member="TextFieldObject::autoSize")]
        public native function get autoSize():String;
        [Handler(member="TextFieldObject::setAutoSize")]
        public native function set autoSize(value:String):void;
        [Handler(member="TextFieldObject::background")]
        public native function get background():Boolean;
        [Handler(member="TextFieldObject::setBackground")]
        public native function set background(value:Boolean):void;
        [Handler(member="TextFieldObject::backgroundColor")]
        public native function get backgroundColor():uint;
        [Handler(member="TextFieldObject::setBackgroundColor")]
        public native function set backgroundColor(value:uint):void;
        [Handler(member="TextFieldObject::border")]
        public native function get border():Boolean;
        [Handler(member="TextFieldObject::setBorder")]
        public native function set border(value:Boolean):void;
        [Handler(member="TextFieldObject::borderColor")]
        public native function get borderColor():uint;
        [Handler(member="TextFieldObject::setBorderColor")]
        public native function set borderColor(value:uint):void;
        [Handler(member="TextFieldObject::bottomScrollV")]
        public native function get bottomScrollV():int;
        [Handler(member="TextFieldObject::caretIndex")]
        public native function get caretIndex():int;
        [Handler(member="TextFieldObject::condenseWhite")]
        public native function get condenseWhite():Boolean;
        [Handler(member="TextFieldObject::setCondenseWhite")]
        public native function set condenseWhite(value:Boolean):void;
        [Handler(member="TextFieldObject::defaultTextFormat")]
        public native function get defaultTextFormat():TextFormat;
        [Handler(member="TextFieldObject::setDefaultTextFormat")]
        public native function set defaultTextFormat(format:TextFormat):void;
        [Handler(member="TextFieldObject::embedFonts")]
        public native function get embedFonts():Boolean;
        [Handler(member="TextFieldObject::setEmbedFonts")]
        public native function set embedFonts(value:Boolean):void;
        [Handler(member="TextFieldObject::gridFitType")]
        public native function get gridFitType():String;
        [Handler(member="TextFieldObject::setGridFitType")]
        public native function set gridFitType(gridFitType:String):void;
        [Handler(member="TextFieldObject::htmlText")]
        public native function get htmlText():String;
        [Handler(member="TextFieldObject::setHtmlText")]
        public native function set htmlText(value:String):void;
        [Handler(member="TextFieldObject::length")]
        public native function get length():int;
        [Handler(member="TextFieldObject::maxChars")]
        public native function get maxChars():int;
        [Handler(member="TextFieldObject::setMaxChars")]
        public native function set maxChars(value:int):void;
        [Handler(member="TextFieldObject::maxScrollH")]
        public native function get maxScrollH():int;
        [Handler(member="TextFieldObject::maxScrollV")]
        public native function get maxScrollV():int;
        [Handler(member="TextFieldObject::mouseWheelEnabled")]
        public native function get mouseWheelEnabled():Boolean;
        [Handler(member="TextFieldObject::setMouseWheelEnabled")]
        public native function set mouseWheelEnabled(value:Boolean):void;
        [Handler(member="TextFieldObject::multiline")]
        public native function get multiline():Boolean;
        [Handler(member="TextFieldObject::setMultiline")]
        public native function set multiline(value:Boolean):void;
        [Handler(member="TextFieldObject::numLines")]
        public native function get numLines():int;
        [Handler(member="TextFieldObject::displayAsPassword")]
        public native function get displayAsPassword():Boolean;
        [Handler(member="TextFieldObject::setDisplayAsPassword")]
        public native function set displayAsPassword(value:Boolean):void;
        [Handler(member="TextFieldObject::restrict")]
        public native function get restrict():String;
        [Handler(member="TextFieldObject::setRestrict")]
        public native function set restrict(value:String):void;
        [Handler(member="TextFieldObject::scrollH")]
        public native function get scrollH():int;
        [Handler(member="TextFieldObject::setScrollH")]
        public native function set scrollH(value:int):void;
        [Handler(member="TextFieldObject::scrollV")]
        public native function get scrollV():int;
        [Handler(member="TextFieldObject::setScrollV")]
        public native function set scrollV(value:int):void;
        [Handler(member="TextFieldObject::selectable")]
        public native function get selectable():Boolean;
        [Handler(member="TextFieldObject::setSelectable")]
        public native function set selectable(value:Boolean):void;
        [Handler(member="TextFieldObject::selectionBeginIndex")]
        public native function get selectionBeginIndex():int;
        [Handler(member="TextFieldObject::selectionEndIndex")]
        public native function get selectionEndIndex():int;
        [Handler(member="TextFieldObject::sharpness")]
        public native function get sharpness():Number;
        [Handler(member="TextFieldObject::setSharpness")]
        public native function set sharpness(value:Number):void;
        [Handler(member="TextFieldObject::styleSheet")]
        public native function get styleSheet():StyleSheet;
        [Handler(member="TextFieldObject::setStyleSheet")]
        public native function set styleSheet(value:StyleSheet):void;
        [Handler(member="TextFieldObject::text")]
        public native function get text():String;
        [Handler(member="TextFieldObject::setTextProperty")]
        public native function set text(value:String):void;
        [Handler(member="TextFieldObject::textColor")]
        public native function get textColor():uint;
        [Handler(member="TextFieldObject::setTextColor")]
        public native function set textColor(value:uint):void;
        [Handler(member="TextFieldObject::textHeight")]
        public native function get textHeight():Number;
        [Handler(member="TextFieldObject::textWidth")]
        public native function get textWidth():Number;
        [Handler(member="TextFieldObject::thickness")]
        public native function get thickness():Number;
        [Handler(member="TextFieldObject::setThickness")]
        public native function set thickness(value:Number):void;
        [Handler(member="TextFieldObject::type")]
        public native function get type():String;
        [Handler(member="TextFieldObject::setType")]
        public native function set type(value:String):void;
        [Handler(member="TextFieldObject::wordWrap")]
        public native function get wordWrap():Boolean;
        [Handler(member="TextFieldObject::setWordWrap")]
        public native function set wordWrap(value:Boolean):void;
        [Handler(member="TextFieldObject::useRichTextClipboard")]
        public native function get useRichTextClipboard():Boolean;
        [Handler(member="TextFieldObject::setUseRichTextClipboard")]
        public native function set useRichTextClipboard(value:Boolean):void;

        [Handler(member="TextFieldObject::getCharBoundaries")]
        public native function getCharBoundaries(charIndex:int):Rectangle;
        [Handler(member="TextFieldObject::getCharIndexAtPoint")]
        public native function getCharIndexAtPoint(x:Number, y:Number):int;
        [Handler(member="TextFieldObject::getCharIndexNearestPoint")]
        private native function getCharIndexNearestPoint(x:Number, y:Number):int;
        [Handler(member="TextFieldObject::getFirstCharInParagraph")]
        public native function getFirstCharInParagraph(charIndex:int):int;
        [Handler(member="TextFieldObject::getLineIndexAtPoint")]
        public native function getLineIndexAtPoint(x:Number, y:Number):int;
        [Handler(member="TextFieldObject::getLineIndexOfChar")]
        public native function getLineIndexOfChar(charIndex:int):int;
        [Handler(member="TextFieldObject::getLineLength")]
        public native function getLineLength(lineIndex:int):int;
        [Handler(member="TextFieldObject::getLineMetrics")]
        public native function getLineMetrics(lineIndex:int):TextLineMetrics;
        [Handler(member="TextFieldObject::getLineOffset")]
        public native function getLineOffset(lineIndex:int):int;
        [Handler(member="TextFieldObject::getLineText")]
        public native function getLineText(lineIndex:int):String;
        [Handler(member="TextFieldObject::getParagraphLength")]
        public native function getParagraphLength(charIndex:int):int;
        [Handler(member="TextFieldObject::getTextFormat")]
        public native function getTextFormat(beginIndex:int = -1, endIndex:int = -1):TextFormat;
        [Handler(member="TextFieldObject::getTextRuns")]
        public native function getTextRuns(beginIndex:int = 0, endIndex:int = 2147483647):Array;
        [Handler(member="TextFieldObject::getRawText")]
        public native function getRawText():String;
        [Handler(member="TextFieldObject::replaceSelectedText")]
        public native function replaceSelectedText(value:String):void;
        [Handler(member="TextFieldObject::replaceText")]
        public native function replaceText(beginIndex:int, endIndex:int, newText:String):void;
        [Handler(member="TextFieldObject::setSelection")]
        public native function setSelection(beginIndex:int, endIndex:int):void;
        [Handler(member="TextFieldObject::setTextFormat")]
        public native function setTextFormat(format:TextFormat, beginIndex:int = -1, endIndex:int = -1):void;
        [Handler(member="TextFieldObject::getImageReference")]
        public native function getImageReference(id:String):DisplayObject;
        [Handler(member="TextFieldClass::isFontCompatible")]
        [ApiVersion(662)] public static native function isFontCompatible(fontName:String, fontStyle:String):Boolean;

        [Body] public function get selectedText():String;
        [Body] public function appendText(newText:String):void;
        [Body] internal function copyRichText():String;
        [Body] public function getXMLText(beginIndex:int = 0, endIndex:int = 2147483647):String;
        [Body] public function insertXMLText(beginIndex:int, endIndex:int, richText:String,
                                             pasting:Boolean = false):void;
        // Its protected region keeps the argument in an activation.
        [Body] [NeedActivation] internal function pasteRichText(richText:String):Boolean {
            internal var richText:String;
        }
    }
}
