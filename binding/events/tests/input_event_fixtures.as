// Fixture block "inputeventfixtures" over the builtin and player blocks:
// script subclasses of the event classes, for which class a compiled clone
// constructs and which getters it reads, and an input-method client a
// listener hands to an IMEEvent. Their bodies are in InputEventFixtureBodies.cpp.
[InitScript]
[NoBody]
package fx.inputevents {
    import plumo.events.ActivityEvent;
    import plumo.events.KeyboardEvent;
    import plumo.events.MouseEvent;
    import plumo.events.ProgressEvent;
    import plumo.geom.Rectangle;
    import plumo.text.ime.CompositionAttributeRange;
    import plumo.text.ime.IIMEClient;

    // No clone of its own: KeyboardEvent's clone makes a plain KeyboardEvent.
    // controlKey answers true whatever was set, which the clone reads by name.
    [StoreConstants]
    public class OverridingKeyboardEvent extends KeyboardEvent {
        [Body] public function OverridingKeyboardEvent(type:String);
        [Body] override public function get controlKey():Boolean;
    }

    // No clone of its own: MouseEvent's clone makes a plain MouseEvent.
    [StoreConstants]
    public class PlainSubMouseEvent extends MouseEvent {
        [Body] public function PlainSubMouseEvent(type:String);
    }

    // activating answers true, which ActivityEvent's clone reads by name.
    [StoreConstants]
    public class OverridingActivityEvent extends ActivityEvent {
        [Body] public function OverridingActivityEvent(type:String);
        [Body] override public function get activating():Boolean;
    }

    // bytesLoaded answers 99, which ProgressEvent's clone does not read: it
    // reads the slot.
    [StoreConstants]
    public class OverridingProgressEvent extends ProgressEvent {
        [Body] public function OverridingProgressEvent(type:String);
        [Body] override public function get bytesLoaded():Number;
    }

    // A client only stored and handed over; nothing calls its members.
    [StoreConstants] [ConstructSuper]
    public class FakeImeClient implements IIMEClient {
        public function FakeImeClient();
        public function updateComposition(text:String, attributes:Vector.<CompositionAttributeRange>,
                                          compositionStartIndex:int, compositionEndIndex:int):void;
        public function confirmComposition(text:String = null, preserveSelection:Boolean = false):void;
        public function getTextBounds(startIndex:int, endIndex:int):Rectangle;
        public function get compositionStartIndex():int;
        public function get compositionEndIndex():int;
        public function get verticalTextLayout():Boolean;
        public function get selectionAnchorIndex():int;
        public function get selectionActiveIndex():int;
        public function selectRange(anchorIndex:int, activeIndex:int):void;
        public function getTextInRange(startIndex:int, endIndex:int):String;
    }
}
