// Player block, scripts 26 and 38: Event, the base of every event, and
// EventPhase. An event's state is its native record (type, flags, phase,
// targets), reached only through the natives; the compiled constructor
// hands its arguments to the private native ctor. formatToString builds
// the text of every event class's toString; its run-time named read uses
// the open namespaces of Event's class. Native code constructs Event with
// "Sbb".
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(26)]
[InitScript]
package plumo.events {
    use namespace AS3;

    [ClassId(29)] [StoreConstants] [native(cls="EventClass", instance="EventObject")]
    public class Event {
        // The names and strings the compiled bodies use.
        [Name("Object")]
        [Name(id="formatToStringName", kind="multinamelate")]
        [String("Event")] [String("type")] [String("bubbles")] [String("cancelable")] [String("eventPhase")]
        [String(id="openBracket", value="[")] [String(id="closeBracket", value="]")]
        [String(id="blank", value=" ")] [String(id="equalsQuote", value="=\"")] [String(id="quote", value="\"")]
        [String(id="equals", value="=")]

        public static const ACTIVATE:String = "activate";
        public static const ADDED:String = "added";
        public static const ADDED_TO_STAGE:String = "addedToStage";
        public static const CANCEL:String = "cancel";
        public static const CHANGE:String = "change";
        public static const CLEAR:String = "clear";
        public static const CLOSE:String = "close";
        public static const COMPLETE:String = "complete";
        public static const CONNECT:String = "connect";
        public static const COPY:String = "copy";
        public static const CUT:String = "cut";
        public static const DEACTIVATE:String = "deactivate";
        public static const ENTER_FRAME:String = "enterFrame";
        public static const FRAME_CONSTRUCTED:String = "frameConstructed";
        public static const EXIT_FRAME:String = "exitFrame";
        public static const ID3:String = "id3";
        public static const INIT:String = "init";
        public static const MOUSE_LEAVE:String = "mouseLeave";
        public static const OPEN:String = "open";
        public static const PASTE:String = "paste";
        public static const REMOVED:String = "removed";
        public static const REMOVED_FROM_STAGE:String = "removedFromStage";
        public static const RENDER:String = "render";
        public static const RESIZE:String = "resize";
        public static const SCROLL:String = "scroll";
        public static const SELECT:String = "select";
        public static const SELECT_ALL:String = "selectAll";
        public static const SOUND_COMPLETE:String = "soundComplete";
        public static const TAB_CHILDREN_CHANGE:String = "tabChildrenChange";
        public static const TAB_ENABLED_CHANGE:String = "tabEnabledChange";
        public static const TAB_INDEX_CHANGE:String = "tabIndexChange";
        public static const UNLOAD:String = "unload";
        public static const FULLSCREEN:String = "fullScreen";
        public static const CLOSING:String = "closing";
        public static const EXITING:String = "exiting";
        public static const DISPLAYING:String = "displaying";
        public static const NETWORK_CHANGE:String = "networkChange";
        public static const USER_IDLE:String = "userIdle";
        public static const USER_PRESENT:String = "userPresent";
        [ApiVersion(668)] public static const STANDARD_OUTPUT_CLOSE:String = "standardOutputClose";
        [ApiVersion(668)] public static const STANDARD_ERROR_CLOSE:String = "standardErrorClose";
        [ApiVersion(668)] public static const STANDARD_INPUT_CLOSE:String = "standardInputClose";
        public static const HTML_BOUNDS_CHANGE:String = "htmlBoundsChange";
        public static const HTML_RENDER:String = "htmlRender";
        public static const HTML_DOM_INITIALIZE:String = "htmlDOMInitialize";
        public static const LOCATION_CHANGE:String = "locationChange";

        [Body] public function Event(type:String, bubbles:Boolean = false, cancelable:Boolean = false);
        // Named apart from the constructor, Event_ctor.
        [Handler(member="EventObject::ctor")]
        [CppName("Event_private_ctor")] private native function ctor(type:String, bubbles:Boolean, cancelable:Boolean):void;
        [Handler(member="EventObject::type")]
        public native function get type():String;
        [Handler(member="EventObject::bubbles")]
        public native function get bubbles():Boolean;
        [Handler(member="EventObject::cancelable")]
        public native function get cancelable():Boolean;
        [Handler(member="EventObject::target")]
        public native function get target():Object;
        [Handler(member="EventObject::currentTarget")]
        public native function get currentTarget():Object;
        [Handler(member="EventObject::eventPhase")]
        public native function get eventPhase():uint;
        [Handler(member="EventObject::stopPropagation")]
        public native function stopPropagation():void;
        [Handler(member="EventObject::stopImmediatePropagation")]
        public native function stopImmediatePropagation():void;
        [Handler(member="EventObject::preventDefault")]
        public native function preventDefault():void;
        [Handler(member="EventObject::isDefaultPrevented")]
        public native function isDefaultPrevented():Boolean;
        [Body] public function formatToString(className:String, ...rest):String;
        [Body] public function clone():Event;
        [Body] public function toString():String;
    }
}

[Script(38)]
[InitScript]
package plumo.events {
    [ClassId(45)] [StoreConstants] [ConstructSuper]
    public final class EventPhase {
        public static const CAPTURING_PHASE:uint = 1;
        public static const AT_TARGET:uint = 2;
        public static const BUBBLING_PHASE:uint = 3;
    }
}
