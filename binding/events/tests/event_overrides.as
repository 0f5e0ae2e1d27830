// Fixture block "eventoverrides" over the builtin and player blocks: script
// subclasses of the event classes, for what the compiled clones construct
// and which getters they read, a dispatcher whose dispatchEvent throws and
// a listener that prevents the default. Their bodies are in EventOverridesBodies.cpp.
[InitScript]
[NoBody]
package fx.eventoverrides {
    import plumo.events.Event;
    import plumo.events.EventDispatcher;
    import plumo.events.IOErrorEvent;

    // No clone of its own: Event's clone makes a plain Event.
    [StoreConstants]
    public class PlainSubEvent extends Event {
        [Body] public function PlainSubEvent(type:String);
    }

    // text answers "overridden" and errorID 77, which IOErrorEvent's clone
    // reads by name.
    [StoreConstants]
    public class OverridingIOErrorEvent extends IOErrorEvent {
        [Body] public function OverridingIOErrorEvent(type:String);
        [Body] override public function get text():String;
        [Body] override public function get errorID():int;
    }

    // dispatchEvent throws an Error before dispatching anything.
    [StoreConstants] [ConstructSuper]
    public class ThrowingDispatcher extends EventDispatcher {
        [Body] override public function dispatchEvent(event:Event):Boolean;
        public function ThrowingDispatcher();
    }

    // cancel, as a listener, calls preventDefault on the event it gets.
    [StoreConstants] [ConstructSuper]
    public class Canceller {
        [Name("preventDefault")]
        [Body] public function cancel(event:Event):void;
        public function Canceller();
    }
}
