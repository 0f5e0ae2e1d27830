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
    [native(cls="SharedObjectClass", instance="SharedObjectObject")]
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
        [Handler(member="SharedObjectObject::data")]
        public native function get data():Object;
        [Body] public function connect(myConnection:NetConnection, params:String = null):void;
        [Body] public function close():void;
        [Body] public function flush(minDiskSpace:int = 0):String;
        [Body] public function get size():uint;
        [Body] public function set fps(updatesPerSecond:Number):void;
        [Body] public function send(...rest):void;
        [Body] public function clear():void;
        [Handler(member="SharedObjectObject::objectEncoding")]
        public native function get objectEncoding():uint;
        [Handler(member="SharedObjectObject::setObjectEncoding")]
        public native function set objectEncoding(version:uint):void;
        [Handler(member="SharedObjectObject::client")]
        public native function get client():Object;
        [Handler(member="SharedObjectObject::setClient")]
        public native function set client(object:Object):void;
        [Handler(member="SharedObjectObject::setDirty")]
        public native function setDirty(propertyName:String):void;
        [Body] public function setProperty(propertyName:String, value:Object = null):void;
        [Handler(member="SharedObjectObject::invoke")]
        private native function invoke(index:uint, ...rest):*;
        [Handler(member="SharedObjectObject::invokeWithArgsArray")]
        private native function invokeWithArgsArray(index:uint, args:Array):*;
        [Handler(member="SharedObjectClass::deleteAll")]
        public static native function deleteAll(url:String):int;
        [Handler(member="SharedObjectClass::getDiskUsage")]
        public static native function getDiskUsage(url:String):int;
        [Handler(member="SharedObjectClass::getLocal")]
        public static native function getLocal(name:String, localPath:String = null,
                                               secure:Boolean = false):SharedObject;
        [Handler(member="SharedObjectClass::getRemote")]
        public static native function getRemote(name:String, remotePath:String = null, persistence:Object = false,
                                                secure:Boolean = false):SharedObject;
        [Handler(member="SharedObjectClass::defaultObjectEncoding")]
        public static native function get defaultObjectEncoding():uint;
        [Handler(member="SharedObjectClass::setDefaultObjectEncoding")]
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
