// Player block, shared objects (script numbers chosen where no reference
// table gives one). Script 331: the shared object, whose compiled members
// send command numbers to the core object bound to it through invoke and
// invokeWithArgsArray and read its answers. Script 80: the two answers of
// flush.
[NoBody]
[Script(331)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    [String(id="kFlushPending", value="pending")] [String(id="kFlushFlushed", value="flushed")]

    [ClassId(348)] [StoreConstants]
    [native(cls="SharedObjectClass", pending)]
    [Event(name="sync", type="plumo.events.SyncEvent")]
    [Event(name="netStatus", type="plumo.events.NetStatusEvent")]
    [Event(name="asyncError", type="plumo.events.AsyncErrorEvent")]
    public class SharedObject extends EventDispatcher {
        // Command numbers of the core shared object.
        private static const kConnect:uint = 0;
        private static const kSend:uint = 1;
        private static const kFlush:uint = 2;
        private static const kClose:uint = 3;
        private static const kGetSize:uint = 4;
        private static const kSetFps:uint = 5;
        private static const kClear:uint = 6;

        [ConstructSuper] public function SharedObject();
        public native function get data():Object;
        public function connect(myConnection:NetConnection, params:String = null):void;
        public function close():void;
        public function flush(minDiskSpace:int = 0):String;
        public function get size():uint;
        public function set fps(updatesPerSecond:Number):void;
        public function send(...rest):void;
        public function clear():void;
        public native function get objectEncoding():uint;
        public native function set objectEncoding(version:uint):void;
        public native function get client():Object;
        public native function set client(object:Object):void;
        public native function setDirty(propertyName:String):void;
        public function setProperty(propertyName:String, value:Object = null):void;
        private native function invoke(index:uint, ...rest):*;
        private native function invokeWithArgsArray(index:uint, args:Array):*;
        public static native function deleteAll(url:String):int;
        public static native function getDiskUsage(url:String):int;
        public static native function getLocal(name:String, localPath:String = null,
                                               secure:Boolean = false):SharedObject;
        public static native function getRemote(name:String, remotePath:String = null, persistence:Object = false,
                                                secure:Boolean = false):SharedObject;
        public static native function get defaultObjectEncoding():uint;
        public static native function set defaultObjectEncoding(version:uint):void;
    }
}

[Script(81)]
[InitScript]
package plumo.net {
    [ClassId(108)] [StoreConstants] [ConstructSuper]
    public final class SharedObjectFlushStatus {
        public static const FLUSHED:String = "flushed";
        public static const PENDING:String = "pending";
    }
}
