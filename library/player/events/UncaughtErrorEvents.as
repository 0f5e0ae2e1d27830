// Player block, scripts 381, 321 and 247: the event of an error nothing
// caught, the dispatcher such events arrive on, and HTTPStatusEvent, which
// EventDispatcher.dispatchHttpStatusEvent builds from a response's status,
// URL and headers. Each HTTPStatusEvent starts with an Array of its own for
// the headers; a clone shares the receiver's.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(381)]
[InitScript]
package plumo.events {
    [ClassId(400)] [StoreConstants]
    public class UncaughtErrorEvent extends ErrorEvent {
        [String("UncaughtErrorEvent")]

        public static const UNCAUGHT_ERROR:String = "uncaughtError";

        private var _error:*;

        [Body] public function UncaughtErrorEvent(type:String = "uncaughtError", bubbles:Boolean = true,
                                           cancelable:Boolean = true, error:* = null);
        [GetSlot("_error")] public function get error():*;
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}

[Script(321)]
[InitScript]
package plumo.events {
    [ClassId(337)] [StoreConstants] [ConstructSuper]
    public class UncaughtErrorEvents extends EventDispatcher {}
}

[Script(247)]
[InitScript]
package plumo.events {
    [ClassId(266)] [StoreConstants]
    public class HTTPStatusEvent extends Event {
        [String("HTTPStatusEvent")] [String("status")] [String("responseURL")]

        public static const HTTP_STATUS:String = "httpStatus";
        [ApiVersion(661)] public static const HTTP_RESPONSE_STATUS:String = "httpResponseStatus";

        private var m_status:int;
        private var m_responseHeaders:Array;
        private var m_responseUrl:String;

        [Body] public function HTTPStatusEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                        status:int = 0);
        [GetSlot("m_status")] public function get status():int;
        [ApiVersion(661)] [GetSlot("m_responseUrl")] public function get responseURL():String;
        [ApiVersion(661)] [SetSlot("m_responseUrl")] public function set responseURL(value:String):void;
        [ApiVersion(661)] [GetSlot("m_responseHeaders")] public function get responseHeaders():Array;
        [ApiVersion(661)] [SetSlot("m_responseHeaders")] public function set responseHeaders(value:Array):void;
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}
