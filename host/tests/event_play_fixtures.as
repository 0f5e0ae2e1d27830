// Fixture block "eventplayfixtures" over the builtin and player blocks, the
// compiled code of the movies EventPlayTest writes (the bodies are in
// EventPlayFixtureBodies.cpp). Each document keeps an event log: one line a
// heard event, appended to its String "log".
[InitScript]
[NoBody]
package fx.eventplay {
    import plumo.display.MovieClip;

    // Adds capture and bubble listeners for "ping" on the stage, on itself
    // and on a child Sprite, and a frame listener that draws one bar a
    // frame; ping, twice and lostError dispatch the events the test asks
    // for; startTimer runs a Timer whose ticks go to the log; listenForKeys
    // logs the stage's key events and asks for an update after keyDown;
    // menuItem makes a ContextMenuItem whose "menuItemSelect" goes to the
    // log; listenForUncaught listens for "uncaughtError" on its
    // loaderInfo's uncaughtErrorEvents (and prevents the default when asked
    // to), and failNextFrame's frame listener throws an Error once;
    // listenForOrientation logs the stage's orientation events (and
    // prevents "orientationChanging" when asked to); listenForResize logs
    // the stage's "resize" events with the stage's size as the listener
    // reads it. The Sprite "box" holds the Shape "dot".
    [StoreConstants]
    public class EventDocument extends MovieClip {
        public var log:String;
        public var child:Object;
        public var bars:Object;
        public var frames:int;
        // The event twice dispatched, what its second dispatch delivered, and
        // the first's target after that dispatch.
        public var first:Object;
        public var second:Object;
        public var firstTargetAfter:Object;
        // Security.sandboxType as the constructor read it.
        public var sandbox:Object;
        public var timer:Object;
        public var box:Object;
        // The EarlyClip the timeline places.
        public var early:Object;
        public var dot:Object;
        public var preventUncaught:Boolean;
        public var failText:String;
        public var preventOrientation:Boolean;
        [Body] public function EventDocument();
        [Body] public function onPing(event:Object):void;
        [Body] public function onAgain(event:Object):void;
        [Body] public function onEnterFrame(event:Object):void;
        [Body] public function onTimer(event:Object):void;
        [Body] public function ping():Boolean;
        [Body] public function twice():void;
        [Body] public function lostError(text:String):Boolean;
        [Body] public function startTimer(delay:Number, repeatCount:int):void;
        [Body] public function listenForKeys():void;
        [Body] public function onKey(event:Object):void;
        [Body] public function menuItem(caption:String):Object;
        [Body] public function onMenuItem(event:Object):void;
        [Body] public function listenForUncaught(prevent:Boolean):void;
        [Body] public function onUncaught(event:Object):void;
        [Body] public function failNextFrame(text:String):void;
        [Body] public function onFailingFrame(event:Object):void;
        [Body] public function listenForOrientation(prevent:Boolean):void;
        [Body] public function onOrientation(event:Object):void;
        [Body] public function listenForResize():void;
        [Body] public function onResize(event:Object):void;
    }

    // The clip its movie's timeline places: its constructor listens for
    // "render" before its base constructor gives it its node, and its
    // listener logs "render early" to the document.
    [StoreConstants]
    public class EarlyClip extends MovieClip {
        [Body] public function EarlyClip();
        [Body] public function onRender(event:Object):void;
    }

    // A timeline of nested clips: the document's first frame places an
    // OuterClip "outer", whose first frame places an InnerClip "inner";
    // the document's second frame places another InnerClip, "late".
    // Each constructor logs itself and registers a frame script for frames
    // 1 and 2 that logs the clip's name and frame; the document logs every
    // "added" event that reaches it.
    [StoreConstants]
    public class NestDocument extends MovieClip {
        public var log:String;
        public var outer:Object;
        public var late:Object;
        [Body] public function NestDocument();
        [Body] public function onAdded(event:Object):void;
        [Body] public function frameScript():void;
    }

    [StoreConstants]
    public class OuterClip extends MovieClip {
        public var inner:Object;
        [Body] public function OuterClip();
        [Body] public function frameScript():void;
    }

    [StoreConstants]
    public class InnerClip extends MovieClip {
        [Body] public function InnerClip();
        [Body] public function frameScript():void;
    }

    // The display roles of the assembled player seen by script: listen
    // subscribes onHeard to an event type on any dispatcher, and onHeard
    // logs the event's type, target and current target.
    [StoreConstants]
    public class TreeDocument extends MovieClip {
        public var log:String;
        [Body] public function TreeDocument();
        [Body] public function listen(target:Object, type:String):void;
        [Body] public function onHeard(event:Object):void;
    }

    // A document that listens to its own LoaderInfo from its constructor
    // and logs the type of each event it hears there.
    [StoreConstants]
    public class LoadDocument extends MovieClip {
        public var log:String;
        [Body] public function LoadDocument();
        [Body] public function onLoad(event:Object):void;
    }
}
