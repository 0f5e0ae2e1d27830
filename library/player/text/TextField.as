// Player block: the text field's script half and the two classes of static
// text. TextField's behaviour lives in its natives; what it compiles is the
// selection text, appendText and the rich-text XML that copyRichText and
// pasteRichText (package-internal, found by name by the native class
// object) write and read. Its static initializer fills richTextFields,
// the TextFormat properties rich text carries, so it stands in until its
// body is written. StaticText and TextSnapshot are natives behind plain
// constructors.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(109)]
[InitScript]
package plumo.text {
    [ClassId(126)] [StoreConstants] [ConstructSuper] [native(cls="TextSnapshotClass", pending)]
    public class TextSnapshot {
        public function TextSnapshot();
        public native function findText(beginIndex:int, textToFind:String, caseSensitive:Boolean):int;
        public native function get charCount():int;
        public native function getSelected(beginIndex:int, endIndex:int):Boolean;
        public native function getSelectedText(includeLineEndings:Boolean = false):String;
        public native function getText(beginIndex:int, endIndex:int, includeLineEndings:Boolean = false):String;
        public native function getTextRunInfo(beginIndex:int, endIndex:int):Array;
        public native function hitTestTextNearPos(x:Number, y:Number, maxDistance:Number = 0):Number;
        public native function setSelectColor(hexColor:uint = 16776960):void;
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

    [ClassId(407)] [StoreConstants(temporary)] [ConstructSuper] [native(cls="TextFieldClass", pending)]
    [Event(name="textInput", type="plumo.events.TextEvent")]
    [Event(name="scroll", type="plumo.events.Event")]
    [Event(name="link", type="plumo.events.TextEvent")]
    [Event(name="change", type="plumo.events.Event")]
    public class TextField extends InteractiveObject {
        private static var richTextFields:Array;

        public function TextField();

        public native function get alwaysShowSelection():Boolean;
        public native function set alwaysShowSelection(value:Boolean):void;
        public native function get antiAliasType():String;
        public native function set antiAliasType(antiAliasType:String):void;
        public native function get autoSize():String;
        public native function set autoSize(value:String):void;
        public native function get background():Boolean;
        public native function set background(value:Boolean):void;
        public native function get backgroundColor():uint;
        public native function set backgroundColor(value:uint):void;
        public native function get border():Boolean;
        public native function set border(value:Boolean):void;
        public native function get borderColor():uint;
        public native function set borderColor(value:uint):void;
        public native function get bottomScrollV():int;
        public native function get caretIndex():int;
        public native function get condenseWhite():Boolean;
        public native function set condenseWhite(value:Boolean):void;
        public native function get defaultTextFormat():TextFormat;
        public native function set defaultTextFormat(format:TextFormat):void;
        public native function get embedFonts():Boolean;
        public native function set embedFonts(value:Boolean):void;
        public native function get gridFitType():String;
        public native function set gridFitType(gridFitType:String):void;
        public native function get htmlText():String;
        public native function set htmlText(value:String):void;
        public native function get length():int;
        public native function get maxChars():int;
        public native function set maxChars(value:int):void;
        public native function get maxScrollH():int;
        public native function get maxScrollV():int;
        public native function get mouseWheelEnabled():Boolean;
        public native function set mouseWheelEnabled(value:Boolean):void;
        public native function get multiline():Boolean;
        public native function set multiline(value:Boolean):void;
        public native function get numLines():int;
        public native function get displayAsPassword():Boolean;
        public native function set displayAsPassword(value:Boolean):void;
        public native function get restrict():String;
        public native function set restrict(value:String):void;
        public native function get scrollH():int;
        public native function set scrollH(value:int):void;
        public native function get scrollV():int;
        public native function set scrollV(value:int):void;
        public native function get selectable():Boolean;
        public native function set selectable(value:Boolean):void;
        public native function get selectionBeginIndex():int;
        public native function get selectionEndIndex():int;
        public native function get sharpness():Number;
        public native function set sharpness(value:Number):void;
        public native function get styleSheet():StyleSheet;
        public native function set styleSheet(value:StyleSheet):void;
        public native function get text():String;
        public native function set text(value:String):void;
        public native function get textColor():uint;
        public native function set textColor(value:uint):void;
        public native function get textHeight():Number;
        public native function get textWidth():Number;
        public native function get thickness():Number;
        public native function set thickness(value:Number):void;
        public native function get type():String;
        public native function set type(value:String):void;
        public native function get wordWrap():Boolean;
        public native function set wordWrap(value:Boolean):void;
        public native function get useRichTextClipboard():Boolean;
        public native function set useRichTextClipboard(value:Boolean):void;

        public native function getCharBoundaries(charIndex:int):Rectangle;
        public native function getCharIndexAtPoint(x:Number, y:Number):int;
        private native function getCharIndexNearestPoint(x:Number, y:Number):int;
        public native function getFirstCharInParagraph(charIndex:int):int;
        public native function getLineIndexAtPoint(x:Number, y:Number):int;
        public native function getLineIndexOfChar(charIndex:int):int;
        public native function getLineLength(lineIndex:int):int;
        public native function getLineMetrics(lineIndex:int):TextLineMetrics;
        public native function getLineOffset(lineIndex:int):int;
        public native function getLineText(lineIndex:int):String;
        public native function getParagraphLength(charIndex:int):int;
        public native function getTextFormat(beginIndex:int = -1, endIndex:int = -1):TextFormat;
        public native function getTextRuns(beginIndex:int = 0, endIndex:int = 2147483647):Array;
        public native function getRawText():String;
        public native function replaceSelectedText(value:String):void;
        public native function replaceText(beginIndex:int, endIndex:int, newText:String):void;
        public native function setSelection(beginIndex:int, endIndex:int):void;
        public native function setTextFormat(format:TextFormat, beginIndex:int = -1, endIndex:int = -1):void;
        public native function getImageReference(id:String):DisplayObject;
        [ApiVersion(662)] public static native function isFontCompatible(fontName:String, fontStyle:String):Boolean;

        public function get selectedText():String;
        public function appendText(newText:String):void;
        internal function copyRichText():String;
        public function getXMLText(beginIndex:int = 0, endIndex:int = 2147483647):String;
        public function insertXMLText(beginIndex:int, endIndex:int, richText:String, pasting:Boolean = false):void;
        // Its protected region keeps the argument in an activation.
        [NeedActivation] internal function pasteRichText(richText:String):Boolean {
            internal var richText:String;
        }
    }
}
