// Player block, URL-encoded variables and the URL loader and stream (script
// numbers chosen where no reference table gives one). Script 126: the
// dynamic variables object, decoded from and written as a query string.
// Script 112: the loader's data formats. Script 338: the loader, written in
// script over one private stream whose events it passes on. Script 339: the
// stream, whose members past the constructor are natives.
[NoBody]
[Script(126)]
[InitScript]
package plumo.net {
    // The separators and the plus-to-space pattern of decode and _unescape.
    [String(id="kVariablesPairSeparator", value="&")] [String(id="kVariablesNameSeparator", value="=")]
    [String(id="kVariablesPlusPattern", value="\\+")] [String(id="kVariablesPlusFlags", value="g")]
    [String(id="kVariablesSpace", value=" ")]
    [Name("AS3::split")] [Name("AS3::push")] [Name("AS3::replace")] [Name("AS3::indexOf")]

    [ClassId(134)] [StoreConstants]
    [native(cls="URLVariablesClass")]
    public dynamic class URLVariables {
        [Body] public function URLVariables(source:String = null);
        [Body] public function decode(source:String):void;
        [Body] public function toString():String;
        [Body] private function _unescape(source:String):String;
    }
}

[Script(123)]
[InitScript]
package plumo.net {
    [ClassId(189)] [StoreConstants] [ConstructSuper]
    public final class URLLoaderDataFormat {
        public static const TEXT:String = "text";
        public static const BINARY:String = "binary";
        public static const VARIABLES:String = "variables";
    }
}

// The loader registers its listeners on the stream in the order open,
// ioError, securityError, httpStatus, progress, complete, and one more for
// httpResponseStatus whenever a script listens for that type on the loader.
[Script(338)]
[InitScript]
package plumo.net {
    import plumo.events.Event;
    import plumo.events.ProgressEvent;
    import plumo.events.EventDispatcher;
    [Name("addEventListener")] [Name("dispatchEvent")] [Name("bytesLoaded")] [Name("bytesTotal")]
    [Name("readBytes")]
    // The stream's event types the loader listens for, and the formats it
    // converts the body to.
    [String(id="kEventOpen", value="open")] [String(id="kEventIoError", value="ioError")]
    [String(id="kEventSecurityError", value="securityError")] [String(id="kEventHttpStatus", value="httpStatus")]
    [String(id="kEventProgress", value="progress")] [String(id="kEventComplete", value="complete")]
    [String(id="kEventHttpResponseStatus", value="httpResponseStatus")]
    [String(id="kFormatText", value="text")] [String(id="kFormatBinary", value="binary")]
    [String(id="kFormatVariables", value="variables")]

    [ClassId(355)] [StoreConstants]
    [native(cls="URLLoaderClass", instance="URLLoaderObject")]
    [Event(name="httpResponseStatus", type="plumo.events.HTTPStatusEvent")]
    [Event(name="httpStatus", type="plumo.events.HTTPStatusEvent")]
    [Event(name="securityError", type="plumo.events.SecurityErrorEvent")]
    [Event(name="ioError", type="plumo.events.IOErrorEvent")]
    [Event(name="progress", type="plumo.events.ProgressEvent")]
    [Event(name="complete", type="plumo.events.Event")]
    [Event(name="open", type="plumo.events.Event")]
    public class URLLoader extends EventDispatcher {
        public var data:* = undefined;
        public var dataFormat:String = "text";
        private var stream:URLStream;
        public var bytesLoaded:uint = 0;
        public var bytesTotal:uint = 0;

        [Body] public function URLLoader(request:URLRequest = null);
        [Body] override public function addEventListener(type:String, listener:Function, useCapture:Boolean = false,
                                                  priority:int = 0, useWeakReference:Boolean = false):void;
        [Body] public function load(request:URLRequest):void;
        [Body] public function close():void;
        [Body] private function redirectEvent(event:Event):void;
        [Body] private function onComplete(event:Event):void;
        [Body] private function onProgress(event:ProgressEvent):void;
    }
}

[Script(339)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    import plumo.utils.ByteArray;
    import plumo.utils.IDataInput;
    [ClassId(356)] [StoreConstants] [ConstructSuper]
    [native(cls="URLStreamClass", instance="URLStreamObject")]
    [Event(name="progress", type="plumo.events.ProgressEvent")]
    [Event(name="open", type="plumo.events.Event")]
    [Event(name="ioError", type="plumo.events.IOErrorEvent")]
    [Event(name="httpResponseStatus", type="plumo.events.HTTPStatusEvent")]
    [Event(name="httpStatus", type="plumo.events.HTTPStatusEvent")]
    [Event(name="securityError", type="plumo.events.SecurityErrorEvent")]
    [Event(name="complete", type="plumo.events.Event")]
    public class URLStream extends EventDispatcher implements IDataInput {
        [Handler(member="URLStreamObject::load")]
        public native function load(request:URLRequest):void;
        [Handler(member="URLStreamObject::readBytes")]
        public native function readBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        [Handler(member="URLStreamObject::readBoolean")]
        public native function readBoolean():Boolean;
        [Handler(member="URLStreamObject::readByte")]
        public native function readByte():int;
        [Handler(member="URLStreamObject::readUnsignedByte")]
        public native function readUnsignedByte():uint;
        [Handler(member="URLStreamObject::readShort")]
        public native function readShort():int;
        [Handler(member="URLStreamObject::readUnsignedShort")]
        public native function readUnsignedShort():uint;
        [Handler(member="URLStreamObject::readUnsignedInt")]
        public native function readUnsignedInt():uint;
        [Handler(member="URLStreamObject::readInt")]
        public native function readInt():int;
        [Handler(member="URLStreamObject::readFloat")]
        public native function readFloat():Number;
        [Handler(member="URLStreamObject::readDouble")]
        public native function readDouble():Number;
        [Handler(member="URLStreamObject::readMultiByte")]
        public native function readMultiByte(length:uint, charSet:String):String;
        [Handler(member="URLStreamObject::readUTF")]
        public native function readUTF():String;
        [Handler(member="URLStreamObject::readUTFBytes")]
        public native function readUTFBytes(length:uint):String;
        [Handler(member="URLStreamObject::connected")]
        public native function get connected():Boolean;
        [Handler(member="URLStreamObject::bytesAvailable")]
        public native function get bytesAvailable():uint;
        [Handler(member="URLStreamObject::close")]
        public native function close():void;
        [Handler(member="URLStreamObject::readObject")]
        public native function readObject():*;
        [Handler(member="URLStreamObject::objectEncoding")]
        public native function get objectEncoding():uint;
        [Handler(member="URLStreamObject::setObjectEncoding")]
        public native function set objectEncoding(version:uint):void;
        [Handler(member="URLStreamObject::endian")]
        public native function get endian():String;
        [Handler(member="URLStreamObject::setEndian")]
        public native function set endian(type:String):void;
    }
}
