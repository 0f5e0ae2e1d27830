// Player block, the DNS package (script numbers chosen where no reference
// table gives one). Script 353: the resolver, which checks a lookup's
// arguments, maps the record class to its type code (A 1, AAAA 28, MX 15,
// PTR 12 under its reverse-lookup name, SRV 33) and queues it with the
// native doLookup. Scripts 204 and 299 to 303: the record classes, plain
// fields behind accessors of the same name without the underscore.
[NoBody]
[Script(353)]
[InitScript]
package plumo.net.dns {
    import plumo.events.EventDispatcher;
    // The reverse-lookup suffixes and the patterns of getPtrHost.
    [String(id="kIPv4ReverseSuffix", value="in-addr.arpa")] [String(id="kIPv6ReverseSuffix", value="ip6.arpa")]
    [String(id="kIPv4ReversePattern", value="\\.in-addr\\.arpa$")]
    [String(id="kIPv6ReversePattern", value="\\.ip6\\.arpa$")]
    [String(id="kDottedQuadPattern", value="^\\d{1,3}(\\.\\d{1,3}){3}$")]
    [String(id="kIPv6ColonPattern",
             value="^(::){0,1}[0-9a-f]{1,4}(:{1,2}[0-9a-f]{1,4}){0,7}(::){0,1}$")]
    [String(id="kDigitsPattern", value="\\d+")] [String(id="kColonRunPattern", value="(:+)")]
    [String(id="kPtrIgnoreCaseFlag", value="i")] [String(id="kPtrGlobalFlag", value="g")]
    [Name("AS3::search")] [Name("AS3::match")] [Name("AS3::split")]
    [String(id="kLookupHostArgument", value="host")] [String(id="kLookupRecordTypeArgument", value="recordType")]

    [ClassId(373)] [StoreConstants] [ConstructSuper] [ApiVersion(668)]
    [native(cls="DNSResolverClass", instance="DNSResolverObject")]
    [Event(name="error", type="plumo.events.ErrorEvent")]
    [Event(name="lookup", type="plumo.events.DNSResolverEvent")]
    public class DNSResolver extends EventDispatcher {
        [Handler(member="DNSResolverClass::isSupported")]
        public static native function get isSupported():Boolean;
        [Body] public function lookup(host:String, recordType:Class):void;
        [Handler(member="DNSResolverObject::doLookup")]
        private native function doLookup(host:String, queryName:String, recordType:int):void;
        [Body] private function getPtrHost(host:String):String;
    }
}

[Script(204)]
[InitScript]
package plumo.net.dns {
    [ClassId(232)] [StoreConstants] [ApiVersion(668)]
    public class ResourceRecord {
        private var _name:String = "";
        private var _ttl:int = 0;
        [ConstructSuper] public function ResourceRecord();
        [GetSlot("_name")] public function get name():String;
        [SetSlot("_name")] public function set name(value:String):void;
        [GetSlot("_ttl")] public function get ttl():int;
        [SetSlot("_ttl")] public function set ttl(value:int):void;
    }
}

[Script(304)]
[InitScript]
package plumo.net.dns {
    [ClassId(313)] [StoreConstants] [ApiVersion(668)]
    public class ARecord extends ResourceRecord {
        private var _address:String = "";
        [ConstructSuper] public function ARecord();
        [GetSlot("_address")] public function get address():String;
        [SetSlot("_address")] public function set address(value:String):void;
    }
}

[Script(305)]
[InitScript]
package plumo.net.dns {
    [ClassId(314)] [StoreConstants] [ApiVersion(668)]
    public class AAAARecord extends ResourceRecord {
        private var _address:String = "";
        [ConstructSuper] public function AAAARecord();
        [GetSlot("_address")] public function get address():String;
        [SetSlot("_address")] public function set address(value:String):void;
    }
}

[Script(306)]
[InitScript]
package plumo.net.dns {
    [ClassId(315)] [StoreConstants] [ApiVersion(668)]
    public class MXRecord extends ResourceRecord {
        private var _exchange:String = "";
        private var _preference:int = 0;
        [ConstructSuper] public function MXRecord();
        [GetSlot("_exchange")] public function get exchange():String;
        [SetSlot("_exchange")] public function set exchange(value:String):void;
        [GetSlot("_preference")] public function get preference():int;
        [SetSlot("_preference")] public function set preference(value:int):void;
    }
}

[Script(307)]
[InitScript]
package plumo.net.dns {
    [ClassId(316)] [StoreConstants] [ApiVersion(668)]
    public class PTRRecord extends ResourceRecord {
        private var _ptrdName:String = "";
        [ConstructSuper] public function PTRRecord();
        [GetSlot("_ptrdName")] public function get ptrdName():String;
        [SetSlot("_ptrdName")] public function set ptrdName(value:String):void;
    }
}

[Script(308)]
[InitScript]
package plumo.net.dns {
    [ClassId(317)] [StoreConstants] [ApiVersion(668)]
    public class SRVRecord extends ResourceRecord {
        private var _priority:int = 0;
        private var _weight:int = 0;
        private var _port:int = 0;
        private var _target:String = "";
        [ConstructSuper] public function SRVRecord();
        [GetSlot("_priority")] public function get priority():int;
        [SetSlot("_priority")] public function set priority(value:int):void;
        [GetSlot("_weight")] public function get weight():int;
        [SetSlot("_weight")] public function set weight(value:int):void;
        [GetSlot("_port")] public function get port():int;
        [SetSlot("_port")] public function set port(value:int):void;
        [GetSlot("_target")] public function get target():String;
        [SetSlot("_target")] public function set target(value:String):void;
    }
}
