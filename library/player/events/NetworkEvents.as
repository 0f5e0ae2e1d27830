// Player block, scripts 281 to 283: the datagram, server-socket and DNS
// events. Their constructors set the own values through the public
// setters and their clones read them through the getters; the address and
// host slots hold the empty String before the Event constructor runs.
// Native code constructs them with "SbbSiSio", "Sbbo" and "SbbSo".
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(281)]
[InitScript]
package plumo.events {
    import plumo.utils.ByteArray;

    [ClassId(288)] [StoreConstants]
    public class DatagramSocketDataEvent extends Event {
        [String("DatagramSocketDataEvent")] [String("srcAddress")] [String("srcPort")] [String("dstAddress")]
        [String("dstPort")] [String("data")]

        public static const DATA:String = "data";

        private var _srcAddress:String = "";
        private var _srcPort:int;
        private var _dstAddress:String = "";
        private var _dstPort:int;
        private var _data:ByteArray;

        [Body] public function DatagramSocketDataEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                                srcAddress:String = "", srcPort:int = 0, dstAddress:String = "",
                                                dstPort:int = 0, data:ByteArray = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("_srcAddress")] public function get srcAddress():String;
        [SetSlot("_srcAddress")] public function set srcAddress(value:String):void;
        [GetSlot("_srcPort")] public function get srcPort():int;
        [SetSlot("_srcPort")] public function set srcPort(value:int):void;
        [GetSlot("_dstAddress")] public function get dstAddress():String;
        [SetSlot("_dstAddress")] public function set dstAddress(value:String):void;
        [GetSlot("_dstPort")] public function get dstPort():int;
        [SetSlot("_dstPort")] public function set dstPort(value:int):void;
        [GetSlot("_data")] public function get data():ByteArray;
        [SetSlot("_data")] public function set data(value:ByteArray):void;
    }
}

[Script(282)]
[InitScript]
package plumo.events {
    import plumo.net.Socket;

    [ClassId(289)] [StoreConstants]
    public class ServerSocketConnectEvent extends Event {
        [String("ServerSocketConnectEvent")] [String("socket")]

        public static const CONNECT:String = "connect";

        private var _socket:Socket;

        [Body] public function ServerSocketConnectEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                                 socket:Socket = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("_socket")] public function get socket():Socket;
        [SetSlot("_socket")] public function set socket(value:Socket):void;
    }
}

[Script(283)]
[InitScript]
package plumo.events {
    [ClassId(290)] [StoreConstants]
    public class DNSResolverEvent extends Event {
        [String("DNSResolverEvent")] [String("host")] [String("resourceRecords")]

        public static const LOOKUP:String = "lookup";

        private var _host:String = "";
        private var _resourceRecords:Array;

        [Body] public function DNSResolverEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                         host:String = "", resourceRecords:Array = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("_host")] public function get host():String;
        [SetSlot("_host")] public function set host(value:String):void;
        [GetSlot("_resourceRecords")] public function get resourceRecords():Array;
        [SetSlot("_resourceRecords")] public function set resourceRecords(value:Array):void;
    }
}
