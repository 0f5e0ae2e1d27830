// Player block: the input-method client of plumo.text.ime. IIMEClient is
// the interface a script object that draws its own editable text
// implements; the native side of interactive objects calls its members by
// their public names on the client, so those names are kept for it.
// CompositionAttributeRange is the record of one clause of the
// composition, built natively with "iibb". Class numbers 63 and 64 and
// scripts 59 and 60 are chosen: free numbers between numbered neighbours.
[NoBody]

[Script(59)]
[InitScript]
package plumo.text.ime {
    import plumo.geom.Rectangle;

    // The client's members as the native side looks them up on the object.
    [Name(id="imeUpdateComposition", name="updateComposition")]
    [Name(id="imeConfirmComposition", name="confirmComposition")]
    [Name(id="imeGetTextBounds", name="getTextBounds")]
    [Name(id="imeCompositionStartIndex", name="compositionStartIndex")]
    [Name(id="imeCompositionEndIndex", name="compositionEndIndex")]
    [Name(id="imeVerticalTextLayout", name="verticalTextLayout")]
    [Name(id="imeSelectionAnchorIndex", name="selectionAnchorIndex")]
    [Name(id="imeSelectionActiveIndex", name="selectionActiveIndex")]
    [Name(id="imeSelectRange", name="selectRange")]
    [Name(id="imeGetTextInRange", name="getTextInRange")]

    [ClassId(63)] [StoreConstants] [ApiVersion(667)]
    [Event(name="textInput", type="plumo.events.TextEvent")]
    [Event(name="imeStartComposition", type="plumo.events.IMEEvent")]
    public interface IIMEClient {
        function updateComposition(text:String, attributes:Vector.<CompositionAttributeRange>,
                                   compositionStartIndex:int, compositionEndIndex:int):void;
        function confirmComposition(text:String = null, preserveSelection:Boolean = false):void;
        function getTextBounds(startIndex:int, endIndex:int):Rectangle;
        function get compositionStartIndex():int;
        function get compositionEndIndex():int;
        function get verticalTextLayout():Boolean;
        function get selectionAnchorIndex():int;
        function get selectionActiveIndex():int;
        function selectRange(anchorIndex:int, activeIndex:int):void;
        function getTextInRange(startIndex:int, endIndex:int):String;
    }
}

[Script(60)]
[InitScript]
package plumo.text.ime {
    [ClassId(64)] [StoreConstants] [ApiVersion(667)]
    public final class CompositionAttributeRange {
        public var relativeStart:int;
        public var relativeEnd:int;
        public var selected:Boolean;
        public var converted:Boolean;
        [Body] public function CompositionAttributeRange(relativeStart:int, relativeEnd:int, selected:Boolean,
                                                         converted:Boolean);
    }
}
