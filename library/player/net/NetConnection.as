// Player block, media connections (script numbers chosen where no reference
// table gives one). Script 325: the connection, a bridge object whose
// compiled members send command codes to its core peer through invoke and
// invokeWithArgsArray. Script 79: the responder of one remote call. Script
// 71: the object encodings and the process-wide hook that writes dynamic
// properties in AMF3; scripts 39 and 40 its two interfaces and script 270
// the package-internal output the serialiser hands the hook.
[NoBody]
[Script(325)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    [Name("AS3::unshift")]

    [ClassId(341)] [StoreConstants]
    [native(cls="NetConnectionClass", instance="NetConnectionObject")]
    [Event(name="netStatus", type="plumo.events.NetStatusEvent")]
    [Event(name="securityError", type="plumo.events.SecurityErrorEvent")]
    [Event(name="ioError", type="plumo.events.IOErrorEvent")]
    [Event(name="asyncError", type="plumo.events.AsyncErrorEvent")]
    public class NetConnection extends EventDispatcher {
        // Command codes of the core connection.
        private static const kConnect:uint = 0;
        private static const kClose:uint = 1;
        private static const kCall:uint = 2;
        private static const kAddHeader:uint = 3;
        private static const kGetConnectedProxyType:uint = 4;
        private static const kGetUsingTLS:uint = 5;
        private static const kGetProtocol:uint = 6;
        private static const kGetNearID:uint = 7;
        private static const kGetFarID:uint = 8;
        private static const kGetNearNonce:uint = 9;
        private static const kGetFarNonce:uint = 10;

        [ConstructSuper] public function NetConnection();
        [Handler(member="NetConnectionObject::connected")]
        public native function get connected():Boolean;
        [Handler(member="NetConnectionObject::uri")]
        public native function get uri():String;
        [Body] public function close():void;
        [Body] public function addHeader(operation:String, mustUnderstand:Boolean = false, param:Object = null):void;
        [Body] public function call(command:String, responder:Responder, ...rest):void;
        [Handler(member="NetConnectionObject::connect")]
        public native function connect(command:String, ...rest):void;
        [Handler(member="NetConnectionObject::client")]
        public native function get client():Object;
        [Handler(member="NetConnectionObject::setClient")]
        public native function set client(object:Object):void;
        [Handler(member="NetConnectionObject::objectEncoding")]
        public native function get objectEncoding():uint;
        [Handler(member="NetConnectionObject::setObjectEncoding")]
        public native function set objectEncoding(version:uint):void;
        [Handler(member="NetConnectionObject::proxyType")]
        public native function get proxyType():String;
        [Handler(member="NetConnectionObject::setProxyType")]
        public native function set proxyType(ptype:String):void;
        [Handler(member="NetConnectionObject::connectedProxyType")]
        public native function get connectedProxyType():String;
        [Handler(member="NetConnectionObject::usingTLS")]
        public native function get usingTLS():Boolean;
        [Handler(member="NetConnectionObject::protocol")]
        [ApiVersion(662)] public native function get protocol():String;
        [Handler(member="NetConnectionObject::maxPeerConnections")]
        [ApiVersion(662)] public native function get maxPeerConnections():uint;
        [Handler(member="NetConnectionObject::setMaxPeerConnections")]
        [ApiVersion(662)] public native function set maxPeerConnections(maxPeers:uint):void;
        [Handler(member="NetConnectionObject::nearID")]
        [ApiVersion(662)] public native function get nearID():String;
        [Handler(member="NetConnectionObject::farID")]
        [ApiVersion(662)] public native function get farID():String;
        [Handler(member="NetConnectionObject::nearNonce")]
        [ApiVersion(662)] public native function get nearNonce():String;
        [Handler(member="NetConnectionObject::farNonce")]
        [ApiVersion(662)] public native function get farNonce():String;
        [Handler(member="NetConnectionObject::unconnectedPeerStreams")]
        [ApiVersion(662)] public native function get unconnectedPeerStreams():Array;
        [Handler(member="NetConnectionObject::invoke")]
        private native function invoke(index:uint, ...rest):*;
        [Handler(member="NetConnectionObject::invokeWithArgsArray")]
        private native function invokeWithArgsArray(index:uint, args:Array):*;
        [Handler(member="NetConnectionClass::defaultObjectEncoding")]
        public static native function get defaultObjectEncoding():uint;
        [Handler(member="NetConnectionClass::setDefaultObjectEncoding")]
        public static native function set defaultObjectEncoding(version:uint):void;
    }
}

// The media layer reads the two functions from the native record when the
// answer to a call arrives.
[Script(79)]
[InitScript]
package plumo.net {
    [ClassId(88)] [StoreConstants]
    [native(cls="ResponderClass", instance="ResponderObject")]
    public class Responder {
        [Body] public function Responder(result:Function, status:Function = null);
        [Handler(member="ResponderObject::ctor")]
        [CppName("Responder_ctorNative")] private native function ctor(result:Function, status:Function):void;
    }
}

[Script(71)]
[InitScript]
package plumo.net {
    [ClassId(77)] [StoreConstants] [ConstructSuper]
    [native(cls="ObjectEncodingClass")]
    public final class ObjectEncoding {
        public static const AMF0:uint = 0;
        public static const AMF3:uint = 3;
        public static const DEFAULT:uint = 3;
        [Handler(member="ObjectEncodingClass::dynamicPropertyWriter")]
        public static native function get dynamicPropertyWriter():IDynamicPropertyWriter;
        [Handler(member="ObjectEncodingClass::setDynamicPropertyWriter")]
        public static native function set dynamicPropertyWriter(value:IDynamicPropertyWriter):void;
    }
}

[Script(39)]
[InitScript]
package plumo.net {
    // Class number chosen: a free number before its first implementer.
    [ClassId(43)] [StoreConstants]
    public interface IDynamicPropertyOutput {
        function writeDynamicProperty(name:String, value:*):void;
    }
}

// The AMF3 writer calls the setting's writeDynamicProperties by its public
// name with the object and a new output.
[Script(40)]
[InitScript]
package plumo.net {
    [Name("writeDynamicProperties")]
    // Class number chosen: a free number before its first use.
    [ClassId(44)] [StoreConstants]
    public interface IDynamicPropertyWriter {
        function writeDynamicProperties(obj:Object, output:IDynamicPropertyOutput):void;
    }
}

// Its native field is the AMF3 stream it was made for.
[Script(284)]
[InitScript]
package plumo.net {
    [ClassId(253)] [StoreConstants] [ConstructSuper]
    [native(cls="DynamicPropertyOutputClass", instance="DynamicPropertyOutputObject")]
    internal class DynamicPropertyOutput implements IDynamicPropertyOutput {
        [Handler(member="DynamicPropertyOutputObject::writeDynamicProperty")]
        public native function writeDynamicProperty(name:String, value:*):void;
    }
}
