// Player block, scripts 253, 250, 255, 254 and 251: status, timer and sync
// events. Native code constructs StatusEvent with "Sbbss", NetStatusEvent
// and SyncEvent with "Sbbo" and TimerEvent with "Sbb"; TimerEvent's class
// and instances are native types of their own. NetFilterEvent prints under
// the name NetTransformEvent.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(253)]
[InitScript]
package plumo.events {
    [ClassId(274)] [StoreConstants]
    public class StatusEvent extends Event {
        [String("StatusEvent")] [String("code")] [String("level")]

        public static const STATUS:String = "status";

        private var m_code:String;
        private var m_level:String;

        [Body] public function StatusEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                    code:String = "", level:String = "");
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_code")] public function get code():String;
        [SetSlot("m_code")] public function set code(value:String):void;
        [GetSlot("m_level")] public function get level():String;
        [SetSlot("m_level")] public function set level(value:String):void;
    }
}

[Script(250)]
[InitScript]
package plumo.events {
    [ClassId(270)] [StoreConstants]
    public class NetStatusEvent extends Event {
        [String("NetStatusEvent")] [String("info")]

        public static const NET_STATUS:String = "netStatus";

        private var m_info:Object;

        [Body] public function NetStatusEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                       info:Object = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_info")] public function get info():Object;
        [SetSlot("m_info")] public function set info(value:Object):void;
    }
}

[Script(255)]
[InitScript]
package plumo.events {
    [ClassId(276)] [StoreConstants] [native(cls="TimerEventClass", instance="TimerEventObject")]
    public class TimerEvent extends Event {
        [String("TimerEvent")]

        public static const TIMER:String = "timer";
        public static const TIMER_COMPLETE:String = "timerComplete";

        [Body] public function TimerEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [Handler(member="TimerEventObject::updateAfterEvent")]
        public native function updateAfterEvent():void;
    }
}

[Script(254)]
[InitScript]
package plumo.events {
    [ClassId(275)] [StoreConstants]
    public class SyncEvent extends Event {
        [String("SyncEvent")] [String("changeList")]

        public static const SYNC:String = "sync";

        private var m_changeList:Array;

        [Body] public function SyncEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                  changeList:Array = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_changeList")] public function get changeList():Array;
        [SetSlot("m_changeList")] public function set changeList(value:Array):void;
    }
}

[Script(251)]
[InitScript]
package plumo.events {
    import plumo.utils.ByteArray;

    [ClassId(271)] [StoreConstants] [ExcludeClass]
    public class NetFilterEvent extends Event {
        [String("NetTransformEvent")] [String("header")] [String("data")]

        public var header:ByteArray;
        public var data:ByteArray;

        [Body] public function NetFilterEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                       header:ByteArray = null, data:ByteArray = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}
