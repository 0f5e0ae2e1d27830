// Player block, network interfaces (script numbers chosen where no reference
// table gives one). Script 350: the one network information object of a
// core, which passes the application's "networkChange" events on; its
// interface list is a native that answers null on this platform. Scripts 201
// to 203: the address family names and the two data classes of the list,
// plain fields behind accessors of the same name without the underscore.
[NoBody]
[Script(350)]
[InitScript]
package plumo.net {
    import plumo.events.Event;
    import plumo.events.EventDispatcher;
    [String(id="kNetworkChangeType", value="networkChange")]
    [Name("nativeApplication")] [Name("sandboxType")]

    [ClassId(370)] [StoreConstants] [ApiVersion(668)]
    [native(cls="NetworkInfoClass", instance="NetworkInfoObject")]
    [Event(name="network_change", type="plumo.events.Event")]
    public class NetworkInfo extends EventDispatcher {
        [Body] public static function get isSupported():Boolean;
        [Body] public static function get networkInfo():NetworkInfo;
        [Handler(member="NetworkInfoClass::getInstance")]
        private static native function getInstance():NetworkInfo;
        [Body] public function NetworkInfo();
        [Body] private function onNetworkChange(event:Event):void;
        [Handler(member="NetworkInfoObject::findInterfaces")]
        public native function findInterfaces():Vector.<NetworkInterface>;
    }
}

[Script(201)]
[InitScript]
package plumo.net {
    [ClassId(229)] [StoreConstants] [ConstructSuper] [ApiVersion(668)]
    public final class IPVersion {
        public static const IPV4:String = "IPv4";
        public static const IPV6:String = "IPv6";
    }
}

[Script(202)]
[InitScript]
package plumo.net {
    [ClassId(230)] [StoreConstants] [ApiVersion(668)]
    public class InterfaceAddress {
        private var _address:String = "";
        private var _broadcast:String = "";
        private var _prefixLength:int = -1;
        private var _ipVersion:String = "IPv4";
        [ConstructSuper] public function InterfaceAddress();
        [GetSlot("_address")] public function get address():String;
        [SetSlot("_address")] public function set address(value:String):void;
        [GetSlot("_broadcast")] public function get broadcast():String;
        [SetSlot("_broadcast")] public function set broadcast(value:String):void;
        [GetSlot("_prefixLength")] public function get prefixLength():int;
        [SetSlot("_prefixLength")] public function set prefixLength(value:int):void;
        [GetSlot("_ipVersion")] public function get ipVersion():String;
        [SetSlot("_ipVersion")] public function set ipVersion(value:String):void;
    }
}

[Script(203)]
[InitScript]
package plumo.net {
    [ClassId(231)] [StoreConstants] [ApiVersion(668)]
    public class NetworkInterface {
        private var _name:String = "";
        private var _displayName:String = "";
        private var _addresses:Vector.<InterfaceAddress> = null;
        private var _mtu:int = -1;
        private var _hardwareAddress:String = "";
        private var _parent:NetworkInterface = null;
        private var _subInterfaces:Vector.<NetworkInterface> = null;
        private var _active:Boolean = false;
        [ConstructSuper] public function NetworkInterface();
        [GetSlot("_name")] public function get name():String;
        [SetSlot("_name")] public function set name(value:String):void;
        [GetSlot("_displayName")] public function get displayName():String;
        [SetSlot("_displayName")] public function set displayName(value:String):void;
        [GetSlot("_addresses")] public function get addresses():Vector.<InterfaceAddress>;
        [SetSlot("_addresses")] public function set addresses(value:Vector.<InterfaceAddress>):void;
        [GetSlot("_mtu")] public function get mtu():int;
        [SetSlot("_mtu")] public function set mtu(value:int):void;
        [GetSlot("_hardwareAddress")] public function get hardwareAddress():String;
        [SetSlot("_hardwareAddress")] public function set hardwareAddress(value:String):void;
        [GetSlot("_parent")] public function get parent():NetworkInterface;
        [SetSlot("_parent")] public function set parent(value:NetworkInterface):void;
        [GetSlot("_subInterfaces")] public function get subInterfaces():Vector.<NetworkInterface>;
        [SetSlot("_subInterfaces")] public function set subInterfaces(value:Vector.<NetworkInterface>):void;
        [GetSlot("_active")] public function get active():Boolean;
        [SetSlot("_active")] public function set active(value:Boolean):void;
    }
}
