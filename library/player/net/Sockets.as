// Player block, sockets (script numbers chosen where no reference table
// gives one). Script 332: the TCP socket; its natives connect, read and
// write, and the script half adds the connect time-out, one timer per socket
// that the native half stops through the second instance slot
// (_timeoutTimer) when the connection is made or fails. Script 376: the TLS
// socket, whose instances the native class refuses to create on this
// platform. Script 341: the XML socket, zero-terminated messages over a
// socket of its own. Scripts 351 and 352: the datagram and server sockets,
// every member forwarding to a private native.
[NoBody]
[Script(332)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    import plumo.events.SecurityErrorEvent;
    import plumo.events.TimerEvent;
    import plumo.utils.ByteArray;
    import plumo.utils.IDataInput;
    import plumo.utils.IDataOutput;
    import plumo.utils.Timer;
    [String(id="kSocketAppContentVersion", value="nimbo2.0")]
    [String(id="kSocketTimerEvent", value="timer")] [String(id="kSocketSecurityError", value="securityError")]
    [Name("reset")] [Name("start")] [Name("stop")] [Name("delay")] [Name("addEventListener")]
    [Name("dispatchEvent")]

    [ClassId(349)] [StoreConstants]
    [native(cls="SocketClass", instance="SocketObject")]
    [Event(name="securityError", type="plumo.events.SecurityErrorEvent")]
    [Event(name="socketData", type="plumo.events.ProgressEvent")]
    [Event(name="ioError", type="plumo.events.IOErrorEvent")]
    [Event(name="connect", type="plumo.events.Event")]
    [Event(name="close", type="plumo.events.Event")]
    public class Socket extends EventDispatcher implements IDataInput, IDataOutput {
        private static const MIN_TIMEOUT:* = 250;
        private var _timeout:uint;
        private var _timeoutTimer:Timer;
        private var _timeoutEvent:SecurityErrorEvent;

        [Body] public function Socket(host:String = null, port:int = 0);
        [Body] private function _init():void;
        [Body] public function connect(host:String, port:int):void;
        [Body] public function get timeout():uint;
        [Body] public function set timeout(value:uint):void;
        [Body] private function onTimeout(event:TimerEvent):void;
        [Body] public function close():void;

        [Handler(member="SocketObject::internalGetSecurityErrorMessage")]
        private native function internalGetSecurityErrorMessage(host:String, port:int):String;
        [Handler(member="SocketObject::internalConnect")]
        private native function internalConnect(host:String, port:int):void;
        [Handler(member="SocketObject::didFailureOccur")]
        private native function didFailureOccur():Boolean;
        [Handler(member="SocketObject::onError")]
        private native function OnError():void;
        [Handler(member="SocketObject::wasCalledByAppContent")]
        private native function wasCalledByAppContent(version:String):Boolean;
        [Handler(member="SocketObject::internalClose")]
        private native function internalClose():void;
        [Handler(member="SocketObject::connected")]
        public native function get connected():Boolean;
        [Handler(member="SocketObject::bytesAvailable")]
        public native function get bytesAvailable():uint;
        [Handler(member="SocketObject::readBytes")]
        public native function readBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        [Handler(member="SocketObject::writeBytes")]
        public native function writeBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        [Handler(member="SocketObject::writeBoolean")]
        public native function writeBoolean(value:Boolean):void;
        [Handler(member="SocketObject::writeByte")]
        public native function writeByte(value:int):void;
        [Handler(member="SocketObject::writeShort")]
        public native function writeShort(value:int):void;
        [Handler(member="SocketObject::writeInt")]
        public native function writeInt(value:int):void;
        [Handler(member="SocketObject::writeUnsignedInt")]
        public native function writeUnsignedInt(value:uint):void;
        [Handler(member="SocketObject::writeFloat")]
        public native function writeFloat(value:Number):void;
        [Handler(member="SocketObject::writeDouble")]
        public native function writeDouble(value:Number):void;
        [Handler(member="SocketObject::writeMultiByte")]
        public native function writeMultiByte(value:String, charSet:String):void;
        [Handler(member="SocketObject::writeUTF")]
        public native function writeUTF(value:String):void;
        [Handler(member="SocketObject::writeUTFBytes")]
        public native function writeUTFBytes(value:String):void;
        [Handler(member="SocketObject::readBoolean")]
        public native function readBoolean():Boolean;
        [Handler(member="SocketObject::readByte")]
        public native function readByte():int;
        [Handler(member="SocketObject::readUnsignedByte")]
        public native function readUnsignedByte():uint;
        [Handler(member="SocketObject::readShort")]
        public native function readShort():int;
        [Handler(member="SocketObject::readUnsignedShort")]
        public native function readUnsignedShort():uint;
        [Handler(member="SocketObject::readInt")]
        public native function readInt():int;
        [Handler(member="SocketObject::readUnsignedInt")]
        public native function readUnsignedInt():uint;
        [Handler(member="SocketObject::readFloat")]
        public native function readFloat():Number;
        [Handler(member="SocketObject::readDouble")]
        public native function readDouble():Number;
        [Handler(member="SocketObject::readMultiByte")]
        public native function readMultiByte(length:uint, charSet:String):String;
        [Handler(member="SocketObject::readUTF")]
        public native function readUTF():String;
        [Handler(member="SocketObject::readUTFBytes")]
        public native function readUTFBytes(length:uint):String;
        [Handler(member="SocketObject::flush")]
        public native function flush():void;
        [Handler(member="SocketObject::writeObject")]
        public native function writeObject(object:*):void;
        [Handler(member="SocketObject::readObject")]
        public native function readObject():*;
        [Handler(member="SocketObject::objectEncoding")]
        public native function get objectEncoding():uint;
        [Handler(member="SocketObject::setObjectEncoding")]
        public native function set objectEncoding(version:uint):void;
        [Handler(member="SocketObject::endian")]
        public native function get endian():String;
        [Handler(member="SocketObject::setEndian")]
        public native function set endian(type:String):void;
        [Handler(member="SocketObject::localAddress")]
        [ApiVersion(668)] public native function get localAddress():String;
        [Handler(member="SocketObject::remoteAddress")]
        [ApiVersion(668)] public native function get remoteAddress():String;
        [Handler(member="SocketObject::localPort")]
        [ApiVersion(668)] public native function get localPort():int;
        [Handler(member="SocketObject::remotePort")]
        [ApiVersion(668)] public native function get remotePort():int;
    }
}

// The TLS result codes the native half records, mapped to certificate
// status names by connectionResultToCertStatus.
[Script(376)]
[InitScript]
package plumo.net {
    [String(id="kCertTrusted", value="trusted")] [String(id="kCertUnknown", value="unknown")]
    [String(id="kCertInvalid", value="invalid")] [String(id="kCertExpired", value="expired")]
    [String(id="kCertNotYetValid", value="notYetValid")]
    [String(id="kCertPrincipalMismatch", value="principalMismatch")]
    [String(id="kCertUntrustedSigners", value="untrustedSigners")]
    [String(id="kCertUntrustedCertificate", value="untrustedCertificate")]
    [String(id="kCertRevoked", value="revoked")] [String(id="kCertInvalidChain", value="invalidChain")]
    [ClassId(394)] [StoreConstants]
    [native(cls="SecureSocketClass", instance="SecureSocketObject")]
    [Event(name="socketData", type="plumo.events.ProgressEvent")]
    [Event(name="ioError", type="plumo.events.IOErrorEvent")]
    [Event(name="connect", type="plumo.events.Event")]
    [Event(name="close", type="plumo.events.Event")]
    public class SecureSocket extends Socket {
        private static const SSL_OK:uint = 0;
        private static const SSL_NOT_AVAILABLE:uint = 1;
        private static const SSL_NO_CONNECTION:uint = 2;
        private static const SSL_HANDSHAKE_FAILED:uint = 3;
        private static const SSL_API_FAILURE:uint = 4;
        private static const SSL_CERT_EXPIRED:uint = 5;
        private static const SSL_CERT_PRINCIPAL_MISMATCH:uint = 6;
        private static const SSL_CERT_UNTRUSTED_SIGNERS:uint = 7;
        private static const SSL_CERT_REVOKED:uint = 8;
        private static const SSL_CERT_INVALID:uint = 9;
        private static const SSL_CERT_INVALID_CHAIN:uint = 10;
        private static const SSL_CERT_NOT_YET_VALID:uint = 11;
        private static const SSL_CERT_UNTRUSTED_CERTIFICATE:uint = 12;
        private static const SSL_CERT_API_ERROR:uint = 13;

        [ConstructSuper] public function SecureSocket();
        [Body] override public function connect(host:String, port:int):void;
        [Body] public function get serverCertificateStatus():String;
        [Body] private function connectionResultToCertStatus(code:uint):String;
        [Handler(member="SecureSocketObject::getConnectionResultSet")]
        private native function getConnectionResultSet():Boolean;
        [Handler(member="SecureSocketObject::getConnectionResult")]
        private native function getConnectionResult():uint;
        [Handler(member="SecureSocketClass::isSupported")]
        public static native function get isSupported():Boolean;
    }
}

// Each received notification appends the socket's bytes to _rcvBuffer and
// dispatches one "data" event per zero byte; the bytes of an unterminated
// message stay at the front of the buffer. A message's text is decoded as
// ByteArray.toString decodes (the UTF-16 and UTF-8 marks, the code page).
[Script(341)]
[InitScript]
package plumo.net {
    import plumo.events.Event;
    import plumo.events.ProgressEvent;
    import plumo.events.EventDispatcher;
    import plumo.utils.ByteArray;
    [Name("toXMLString")]
    [String(id="kXMLSocketClose", value="close")] [String(id="kXMLSocketConnect", value="connect")]
    [String(id="kXMLSocketIoError", value="ioError")] [String(id="kXMLSocketSocketData", value="socketData")]
    [String(id="kXMLSocketData", value="data")]

    [ClassId(358)] [StoreConstants]
    [native(cls="XMLSocketClass", instance="XMLSocketObject")]
    [Event(name="securityError", type="plumo.events.SecurityErrorEvent")]
    [Event(name="ioError", type="plumo.events.IOErrorEvent")]
    [Event(name="data", type="plumo.events.DataEvent")]
    [Event(name="connect", type="plumo.events.Event")]
    [Event(name="close", type="plumo.events.Event")]
    public class XMLSocket extends EventDispatcher {
        private var _internalSocket:Socket;
        private var _rcvBuffer:ByteArray;
        private var _bytesInPacket:uint;

        [Body] public function XMLSocket(host:String = null, port:int = 0);
        [Body] public function connect(host:String, port:int):void;
        [Body] public function send(object:*):void;
        [Body] public function get timeout():int;
        [Body] public function set timeout(value:int):void;
        [Body] public function close():void;
        [Body] public function get connected():Boolean;
        [Body] private function reflectEvent(event:Event):void;
        [Body] private function scanAndSendEvent(event:ProgressEvent):void;
    }
}

[Script(351)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    import plumo.utils.ByteArray;
    [ClassId(371)] [StoreConstants] [ConstructSuper] [ApiVersion(668)]
    [native(cls="DatagramSocketClass", instance="DatagramSocketObject")]
    [Event(name="ioError", type="plumo.events.IOErrorEvent")]
    [Event(name="data", type="plumo.events.DatagramSocketDataEvent")]
    [Event(name="close", type="plumo.events.Event")]
    public class DatagramSocket extends EventDispatcher {
        [Body] public static function get isSupported():Boolean;
        [Body] public function bind(localPort:int = 0, localAddress:String = "0.0.0.0"):void;
        [Body] public function connect(remoteAddress:String, remotePort:int):void;
        [Body] public function receive():void;
        [Body] public function close():void;
        [Body] public function send(bytes:ByteArray, offset:uint = 0, length:uint = 0, address:String = null,
                             port:int = 0):void;
        [Body] public function get connected():Boolean;
        [Body] public function get bound():Boolean;
        [Body] public function get localAddress():String;
        [Body] public function get localPort():int;
        [Body] public function get remoteAddress():String;
        [Body] public function get remotePort():int;
        [Handler(member="DatagramSocketObject::internalBind")]
        private native function internalBind(localPort:int, localAddress:String):void;
        [Handler(member="DatagramSocketObject::internalConnect")]
        private native function internalConnect(remoteAddress:String, remotePort:int):void;
        [Handler(member="DatagramSocketObject::internalReceive")]
        private native function internalReceive():void;
        [Handler(member="DatagramSocketObject::internalClose")]
        private native function internalClose():void;
        [Handler(member="DatagramSocketObject::internalSend")]
        private native function internalSend(bytes:ByteArray, offset:uint, length:uint, address:String,
                                             port:int):void;
        [Handler(member="DatagramSocketObject::internalGetConnected")]
        private native function internalGetConnected():Boolean;
        [Handler(member="DatagramSocketObject::internalGetBound")]
        private native function internalGetBound():Boolean;
        [Handler(member="DatagramSocketObject::internalGetLocalAddress")]
        private native function internalGetLocalAddress():String;
        [Handler(member="DatagramSocketObject::internalGetLocalPort")]
        private native function internalGetLocalPort():int;
        [Handler(member="DatagramSocketObject::internalGetRemoteAddress")]
        private native function internalGetRemoteAddress():String;
        [Handler(member="DatagramSocketObject::internalGetRemotePort")]
        private native function internalGetRemotePort():int;
    }
}

[Script(352)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    [ClassId(372)] [StoreConstants] [ConstructSuper] [ApiVersion(668)]
    [native(cls="ServerSocketClass", instance="ServerSocketObject")]
    [Event(name="connect", type="plumo.events.ServerSocketConnectEvent")]
    [Event(name="close", type="plumo.events.Event")]
    public class ServerSocket extends EventDispatcher {
        [Body] public static function get isSupported():Boolean;
        [Body] public function bind(localPort:int = 0, localAddress:String = "0.0.0.0"):void;
        [Body] public function listen(backlog:int = 0):void;
        [Body] public function close():void;
        [Body] public function get listening():Boolean;
        [Body] public function get bound():Boolean;
        [Handler(member="ServerSocketObject::localAddress")]
        public native function get localAddress():String;
        [Handler(member="ServerSocketObject::localPort")]
        public native function get localPort():int;
        [Handler(member="ServerSocketObject::internalBind")]
        private native function internalBind(localPort:int, localAddress:String):void;
        [Handler(member="ServerSocketObject::internalListen")]
        private native function internalListen(backlog:int):void;
        [Handler(member="ServerSocketObject::internalClose")]
        private native function internalClose():void;
        [Handler(member="ServerSocketObject::internalListening")]
        private native function internalListening():Boolean;
        [Handler(member="ServerSocketObject::internalBound")]
        private native function internalBound():Boolean;
    }
}
