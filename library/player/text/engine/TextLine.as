// Player block: the text line and its mirror regions, both made only by
// the text engine. TextLine refuses the focus and menu setters a line does
// not support, finds mirror regions and converts stage points for its
// atom lookup; everything else is native. TextLine's constructor leaves
// userData undefined and constructs its base; the region's only constructs
// its base.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(187)]
[InitScript]
package plumo.text.engine {
    import plumo.events.EventDispatcher;
    import plumo.geom.Rectangle;
    [ClassId(213)] [StoreConstants] [ConstructSuper] [native(cls="TextLineMirrorRegionClass", instance="TextLineMirrorRegionObject")]
    [ApiVersion(662)]
    public final class TextLineMirrorRegion {
        public function TextLineMirrorRegion();
        [Handler(member="TextLineMirrorRegionObject::textLine")]
        public native function get textLine():TextLine;
        [Handler(member="TextLineMirrorRegionObject::nextRegion")]
        public native function get nextRegion():TextLineMirrorRegion;
        [Handler(member="TextLineMirrorRegionObject::previousRegion")]
        public native function get previousRegion():TextLineMirrorRegion;
        [Handler(member="TextLineMirrorRegionObject::mirror")]
        public native function get mirror():EventDispatcher;
        [Handler(member="TextLineMirrorRegionObject::element")]
        public native function get element():ContentElement;
        [Handler(member="TextLineMirrorRegionObject::bounds")]
        public native function get bounds():Rectangle;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(396)]
[InitScript]
package plumo.text.engine {
    import plumo.display.DisplayObject;
    import plumo.display.DisplayObjectContainer;
    import plumo.display.NativeMenu;
    import plumo.events.EventDispatcher;
    import plumo.geom.Rectangle;
    [ClassId(415)] [StoreConstants] [native(cls="TextLineClass", instance="TextLineObject")]
    [ApiVersion(662)]
    [Exclude(name="focusRect", kind="property")]
    [Exclude(name="tabChildren", kind="property")]
    [Exclude(name="tabEnabled", kind="property")]
    [Exclude(name="tabIndex", kind="property")]
    [Exclude(name="contextMenu", kind="property")]
    public final class TextLine extends DisplayObjectContainer {
        public static const MAX_LINE_WIDTH:int = 1000000;
        public var userData:*;

        [Body] public function TextLine();
        [Body] override public function set focusRect(focusRect:Object):void;
        [Body] override public function set tabChildren(enable:Boolean):void;
        [Body] override public function set tabEnabled(enabled:Boolean):void;
        [Body] override public function set tabIndex(index:int):void;
        [Body] override public function set contextMenu(cm:NativeMenu):void;
        [Handler(member="TextLineObject::textBlock")]
        public native function get textBlock():TextBlock;
        [Handler(member="TextLineObject::hasGraphicElement")]
        public native function get hasGraphicElement():Boolean;
        [Handler(member="TextLineObject::hasTabs")]
        [ApiVersion(667)] public native function get hasTabs():Boolean;
        [Handler(member="TextLineObject::nextLine")]
        public native function get nextLine():TextLine;
        [Handler(member="TextLineObject::previousLine")]
        public native function get previousLine():TextLine;
        [Handler(member="TextLineObject::ascent")]
        public native function get ascent():Number;
        [Handler(member="TextLineObject::descent")]
        public native function get descent():Number;
        [Handler(member="TextLineObject::textHeight")]
        public native function get textHeight():Number;
        [Handler(member="TextLineObject::textWidth")]
        public native function get textWidth():Number;
        [Handler(member="TextLineObject::textBlockBeginIndex")]
        public native function get textBlockBeginIndex():int;
        [Handler(member="TextLineObject::rawTextLength")]
        public native function get rawTextLength():int;
        [Handler(member="TextLineObject::specifiedWidth")]
        public native function get specifiedWidth():Number;
        [Handler(member="TextLineObject::unjustifiedTextWidth")]
        public native function get unjustifiedTextWidth():Number;
        [Handler(member="TextLineObject::validity")]
        public native function get validity():String;
        [Handler(member="TextLineObject::setValidity")]
        public native function set validity(value:String):void;
        [Handler(member="TextLineObject::atomCount")]
        public native function get atomCount():int;
        [Handler(member="TextLineObject::mirrorRegions")]
        public native function get mirrorRegions():Vector.<TextLineMirrorRegion>;
        [Body] public function getMirrorRegion(mirror:EventDispatcher):TextLineMirrorRegion;
        [Deprecated(replacement="none", since="10.1")] [Body] public function flushAtomData():void;
        [Body] public function getAtomIndexAtPoint(stageX:Number, stageY:Number):int;
        [Handler(member="TextLineObject::doGetAtomIndexAtPoint")]
        private native function doGetAtomIndexAtPoint(x:Number, y:Number):int;
        [Handler(member="TextLineObject::getAtomIndexAtCharIndex")]
        public native function getAtomIndexAtCharIndex(charIndex:int):int;
        [Handler(member="TextLineObject::getAtomBounds")]
        public native function getAtomBounds(atomIndex:int):Rectangle;
        [Handler(member="TextLineObject::getAtomBidiLevel")]
        public native function getAtomBidiLevel(atomIndex:int):int;
        [Handler(member="TextLineObject::getAtomTextRotation")]
        public native function getAtomTextRotation(atomIndex:int):String;
        [Handler(member="TextLineObject::getAtomTextBlockBeginIndex")]
        public native function getAtomTextBlockBeginIndex(atomIndex:int):int;
        [Handler(member="TextLineObject::getAtomTextBlockEndIndex")]
        public native function getAtomTextBlockEndIndex(atomIndex:int):int;
        [Handler(member="TextLineObject::getAtomCenter")]
        public native function getAtomCenter(atomIndex:int):Number;
        [Handler(member="TextLineObject::getAtomWordBoundaryOnLeft")]
        public native function getAtomWordBoundaryOnLeft(atomIndex:int):Boolean;
        [Handler(member="TextLineObject::getAtomGraphic")]
        public native function getAtomGraphic(atomIndex:int):DisplayObject;
        [Handler(member="TextLineObject::getBaselinePosition")]
        public native function getBaselinePosition(baseline:String):Number;
        [Handler(member="TextLineObject::dump")]
        public native function dump():String;
    }
}
