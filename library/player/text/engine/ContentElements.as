// Player block: the content elements of a text block. ContentElement is
// the abstract base (its constructor refuses its own class by qualified
// name); the tree, the texts and the link to the owning block live in the
// natives. The constructors and GroupElement's getElementIndex are
// compiled.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(181)]
[InitScript]
package plumo.text.engine {
    import plumo.events.EventDispatcher;

    // The qualified name the constructor compares, and the class it names.
    [String("plumo.text.engine::ContentElement")]
    [String("ContentElement")]

    [ClassId(193)] [StoreConstants] [native(cls="ContentElementClass", instance="ContentElementObject")]
    [ApiVersion(662)]
    public class ContentElement {
        public static const GRAPHIC_ELEMENT:uint = 65007;
        public var userData:*;

        [Body]
        public function ContentElement(elementFormat:ElementFormat = null, eventMirror:EventDispatcher = null,
                                       textRotation:String = "rotate0");
        [Handler(member="ContentElementObject::textBlock")]
        public native function get textBlock():TextBlock;
        [Handler(member="ContentElementObject::textBlockBeginIndex")]
        public native function get textBlockBeginIndex():int;
        [Handler(member="ContentElementObject::elementFormat")]
        public native function get elementFormat():ElementFormat;
        [Handler(member="ContentElementObject::setElementFormat")]
        public native function set elementFormat(value:ElementFormat):void;
        [Handler(member="ContentElementObject::eventMirror")]
        public native function get eventMirror():EventDispatcher;
        [Handler(member="ContentElementObject::setEventMirror")]
        public native function set eventMirror(value:EventDispatcher):void;
        [Handler(member="ContentElementObject::groupElementObject")]
        public native function get groupElement():GroupElement;
        [Handler(member="ContentElementObject::rawTextNative")]
        public native function get rawText():String;
        [Handler(member="ContentElementObject::textNative")]
        public native function get text():String;
        [Handler(member="ContentElementObject::textRotation")]
        public native function get textRotation():String;
        [Handler(member="ContentElementObject::setTextRotation")]
        public native function set textRotation(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(294)]
[InitScript]
package plumo.text.engine {
    import plumo.display.DisplayObject;
    import plumo.events.EventDispatcher;
    [ClassId(318)] [StoreConstants] [native(cls="GraphicElementClass", instance="GraphicElementObject")]
    [ApiVersion(662)]
    public final class GraphicElement extends ContentElement {
        [Body]
        public function GraphicElement(graphic:DisplayObject = null, elementWidth:Number = 15.0,
                                       elementHeight:Number = 15.0, elementFormat:ElementFormat = null,
                                       eventMirror:EventDispatcher = null, textRotation:String = "rotate0");
        [Handler(member="GraphicElementObject::graphic")]
        public native function get graphic():DisplayObject;
        [Handler(member="GraphicElementObject::setGraphic")]
        public native function set graphic(value:DisplayObject):void;
        [Handler(member="GraphicElementObject::elementHeight")]
        public native function get elementHeight():Number;
        [Handler(member="GraphicElementObject::setElementHeight")]
        public native function set elementHeight(value:Number):void;
        [Handler(member="GraphicElementObject::elementWidth")]
        public native function get elementWidth():Number;
        [Handler(member="GraphicElementObject::setElementWidth")]
        public native function set elementWidth(value:Number):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(295)]
[InitScript]
package plumo.text.engine {
    import plumo.events.EventDispatcher;
    [ClassId(319)] [StoreConstants] [native(cls="GroupElementClass", instance="GroupElementObject")]
    [ApiVersion(662)]
    public final class GroupElement extends ContentElement {
        [Body]
        public function GroupElement(elements:Vector.<ContentElement> = null, elementFormat:ElementFormat = null,
                                     eventMirror:EventDispatcher = null, textRotation:String = "rotate0");
        [Handler(member="GroupElementObject::elementCount")]
        public native function get elementCount():int;
        [Handler(member="GroupElementObject::getElementAt")]
        public native function getElementAt(index:int):ContentElement;
        [Handler(member="GroupElementObject::setElements")]
        public native function setElements(value:Vector.<ContentElement>):void;
        [Handler(member="GroupElementObject::groupElements")]
        public native function groupElements(beginIndex:int, endIndex:int):GroupElement;
        [Handler(member="GroupElementObject::ungroupElements")]
        public native function ungroupElements(groupIndex:int):void;
        [Handler(member="GroupElementObject::mergeTextElements")]
        public native function mergeTextElements(beginIndex:int, endIndex:int):TextElement;
        [Handler(member="GroupElementObject::splitTextElement")]
        public native function splitTextElement(elementIndex:int, splitIndex:int):TextElement;
        [Handler(member="GroupElementObject::replaceElements")]
        public native function replaceElements(beginIndex:int, endIndex:int,
                                               newElements:Vector.<ContentElement>):Vector.<ContentElement>;
        [Handler(member="GroupElementObject::getElementAtCharIndex")]
        public native function getElementAtCharIndex(charIndex:int):ContentElement;
        [Body]
        public function getElementIndex(element:ContentElement):int;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(296)]
[InitScript]
package plumo.text.engine {
    import plumo.events.EventDispatcher;
    [ClassId(320)] [StoreConstants] [native(cls="TextElementClass", instance="TextElementObject")]
    [ApiVersion(662)]
    public final class TextElement extends ContentElement {
        [Body]
        public function TextElement(text:String = null, elementFormat:ElementFormat = null,
                                    eventMirror:EventDispatcher = null, textRotation:String = "rotate0");
        [Handler(member="TextElementObject::setText")]
        public native function set text(value:String):void;
        [Handler(member="TextElementObject::replaceText")]
        public native function replaceText(beginIndex:int, endIndex:int, newText:String):void;
    }
}
