// Player block, scripts 245, 359, 360, 380, 382 and 383: the events that
// carry a text. TextEvent has a native part (a text-input record that
// native code attaches and that only TextEvent's own clone copies);
// DataEvent's data is the text under another name; ErrorEvent adds an id,
// AsyncErrorEvent the Error it reports and whose errorID it takes.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(245)]
[InitScript]
package plumo.events {
    [ClassId(260)] [StoreConstants] [native(cls="TextEventClass", instance="TextEventObject")]
    public class TextEvent extends Event {
        [String("TextEvent")] [String("text")]

        public static const LINK:String = "link";
        public static const TEXT_INPUT:String = "textInput";

        private var m_text:String;

        [Body] public function TextEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                  text:String = "");
        [GetSlot("m_text")] public function get text():String;
        [SetSlot("m_text")] public function set text(value:String):void;
        [Handler(member="TextEventObject::copyNativeData")]
        private native function copyNativeData(source:TextEvent):void;
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}

[Script(359)]
[InitScript]
package plumo.events {
    [ClassId(379)] [StoreConstants]
    public class DataEvent extends TextEvent {
        [String("DataEvent")] [String("data")]

        public static const DATA:String = "data";
        public static const UPLOAD_COMPLETE_DATA:String = "uploadCompleteData";

        [Body] public function DataEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                  data:String = "");
        [Body] public function get data():String;
        [Body] public function set data(value:String):void;
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}

[Script(360)]
[InitScript]
package plumo.events {
    [ClassId(380)] [StoreConstants]
    public class ErrorEvent extends TextEvent {
        [String("ErrorEvent")] [String("errorID")]

        public static const ERROR:String = "error";

        private var m_errorID:int;

        [Body] public function ErrorEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                   text:String = "", id:int = 0);
        // Marked for the first of its two API versions (nimbo1.0 and 10.1):
        // a name carries one version mark.
        [ApiVersion(661)] [GetSlot("m_errorID")] public function get errorID():int;
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}

[Script(380)]
[InitScript]
package plumo.events {
    [ClassId(399)] [StoreConstants]
    public class IOErrorEvent extends ErrorEvent {
        [String("IOErrorEvent")]

        public static const IO_ERROR:String = "ioError";
        [Inspectable(environment="none")] public static const NETWORK_ERROR:String = "networkError";
        [Inspectable(environment="none")] public static const DISK_ERROR:String = "diskError";
        [Inspectable(environment="none")] public static const VERIFY_ERROR:String = "verifyError";
        [Inspectable(environment="none")] [ApiVersion(668)]
        public static const STANDARD_INPUT_IO_ERROR:String = "standardInputIoError";
        [Inspectable(environment="none")] [ApiVersion(668)]
        public static const STANDARD_OUTPUT_IO_ERROR:String = "standardOutputIoError";
        [Inspectable(environment="none")] [ApiVersion(668)]
        public static const STANDARD_ERROR_IO_ERROR:String = "standardErrorIoError";

        [Body] public function IOErrorEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                     text:String = "", id:int = 0);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}

[Script(382)]
[InitScript]
package plumo.events {
    [ClassId(401)] [StoreConstants]
    public class SecurityErrorEvent extends ErrorEvent {
        [String("SecurityErrorEvent")]

        public static const SECURITY_ERROR:String = "securityError";

        [Body] public function SecurityErrorEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                           text:String = "", id:int = 0);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}

[Script(383)]
[InitScript]
package plumo.events {
    [ClassId(402)] [StoreConstants]
    public class AsyncErrorEvent extends ErrorEvent {
        // The error's own id, read by name.
        [Name("errorID")]
        [String("AsyncErrorEvent")] [String("error")]

        public static const ASYNC_ERROR:String = "asyncError";

        public var error:Error;

        [Body] public function AsyncErrorEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                        text:String = "", error:Error = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}
