// Player block, scripts 258 and 259: the events of an application window's
// bounds and display state, read-only once made. No native code makes them
// on this platform.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(258)]
[InitScript]
package plumo.events {
    import plumo.geom.Rectangle;

    [ClassId(280)] [StoreConstants]
    public class NativeWindowBoundsEvent extends Event {
        [String("NativeWindowBoundsEvent")] [String("beforeBounds")] [String("afterBounds")]

        public static const MOVING:String = "moving";
        public static const MOVE:String = "move";
        public static const RESIZING:String = "resizing";
        public static const RESIZE:String = "resize";

        private var m_beforeBounds:Rectangle;
        private var m_afterBounds:Rectangle;

        [Body] public function NativeWindowBoundsEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                                beforeBounds:Rectangle = null, afterBounds:Rectangle = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_beforeBounds")] public function get beforeBounds():Rectangle;
        [GetSlot("m_afterBounds")] public function get afterBounds():Rectangle;
    }
}

[Script(259)]
[InitScript]
package plumo.events {
    [ClassId(281)] [StoreConstants]
    public class NativeWindowDisplayStateEvent extends Event {
        [String("NativeWindowDisplayStateEvent")] [String("beforeDisplayState")] [String("afterDisplayState")]

        public static const DISPLAY_STATE_CHANGING:String = "displayStateChanging";
        public static const DISPLAY_STATE_CHANGE:String = "displayStateChange";

        private var m_beforeDisplayState:String;
        private var m_afterDisplayState:String;

        [Body] public function NativeWindowDisplayStateEvent(type:String, bubbles:Boolean = true,
                                                      cancelable:Boolean = false, beforeDisplayState:String = "",
                                                      afterDisplayState:String = "");
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_beforeDisplayState")] public function get beforeDisplayState():String;
        [GetSlot("m_afterDisplayState")] public function get afterDisplayState():String;
    }
}
