// Fixture block "inputeventfixtures" over the builtin and player blocks:
// script subclasses of the event classes, for which class a compiled clone
// constructs and which getters it reads, and an input-method client a
// listener hands to an IMEEvent. Their bodies are in InputEventFixtureBodies.cpp.
[InitScript]
[NoBody]
package fx.inputevents {
    import plumo.events.ActivityEvent;
    import plumo.events.DatagramSocketDataEvent;
    import plumo.events.DNSResolverEvent;
    import plumo.events.IMEEvent;
    import plumo.events.KeyboardEvent;
    import plumo.events.MouseEvent;
    import plumo.events.ProgressEvent;
    import plumo.events.SampleDataEvent;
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

    // imeClient answers null whatever was set, which IMEEvent's clone reads
    // by name.
    [StoreConstants]
    public class OverridingImeEvent extends IMEEvent {
        [Body] public function OverridingImeEvent(type:String);
        [Body] override public function get imeClient():IIMEClient;
    }

    // position answers 7, which SampleDataEvent's clone reads by name.
    [StoreConstants]
    public class OverridingSampleDataEvent extends SampleDataEvent {
        [Body] public function OverridingSampleDataEvent(type:String);
        [Body] override public function get position():Number;
    }

    // host answers "overridden", which DNSResolverEvent's clone reads by name.
    [StoreConstants]
    public class OverridingDnsResolverEvent extends DNSResolverEvent {
        [Body] public function OverridingDnsResolverEvent(type:String);
        [Body] override public function get host():String;
    }

    // The constructor passes the address "sender" and the port 7; the srcPort
    // setter ignores what it is given, which the base constructor's
    // assignment by name runs into. No clone of its own.
    [StoreConstants]
    public class PortIgnoringDatagramEvent extends DatagramSocketDataEvent {
        [Body] public function PortIgnoringDatagramEvent(type:String);
        [Body] override public function set srcPort(value:int):void;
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
