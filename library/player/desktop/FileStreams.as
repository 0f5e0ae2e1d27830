// Player block, scripts 11, 14, 312 and 313: the file-system classes around
// File. StorageVolume is a record its constructor fills; FileMode names the
// four open modes, which the native side of FileStream reads from the class
// by name; FileStream is all native past its constructor; StorageVolumeInfo
// answers that this platform has no volume information.
[NoBody]
[Script(11)]
[InitScript]
package plumo.filesystem {
    [ClassId(12)] [StoreConstants] [ConstructSuper(temporary)]
    public class StorageVolume {
        private var _rootDir:File;
        private var _name:String;
        private var _isWritable:Boolean;
        private var _isRemovable:Boolean;
        private var _fileSystemType:String;
        private var _drive:String;
        public function StorageVolume(rootDirPath:File, name:String, writable:Boolean, removable:Boolean,
                                      fileSysType:String, drive:String);
        public function get rootDirectory():File;
        public function get name():String;
        public function get drive():String;
        public function get isWritable():Boolean;
        public function get isRemovable():Boolean;
        public function get fileSystemType():String;
    }
}

[Script(14)]
[InitScript]
package plumo.filesystem {
    [ClassId(17)] [StoreConstants] [ConstructSuper]
    public class FileMode {
        public static const READ:String = "read";
        public static const WRITE:String = "write";
        public static const UPDATE:String = "update";
        public static const APPEND:String = "append";
    }
}

[Script(312)]
[InitScript]
package plumo.filesystem {
    import plumo.events.EventDispatcher;
    [ClassId(328)] [StoreConstants] [ConstructSuper]
    public final class StorageVolumeInfo extends EventDispatcher {
        public static function get storageVolumeInfo():StorageVolumeInfo;
        public static function get isSupported():Boolean;
        public function getStorageVolumes():Vector.<StorageVolume>;
    }
}

[Script(313)]
[InitScript]
package plumo.filesystem {
    import plumo.events.EventDispatcher;
    import plumo.utils.ByteArray;
    import plumo.utils.IDataInput;
    import plumo.utils.IDataOutput;
    [ClassId(329)] [StoreConstants] [ConstructSuper] [native(cls="FileStreamClass", pending)]
    public class FileStream extends EventDispatcher implements IDataInput, IDataOutput {
        public native function open(file:File, fileMode:String):void;
        public native function openAsync(file:File, fileMode:String):void;
        public native function close():void;
        public native function truncate():void;
        public native function get position():Number;
        public native function set position(value:Number):void;
        public native function get readAhead():Number;
        public native function set readAhead(value:Number):void;
        public native function get bytesAvailable():uint;
        public native function get endian():String;
        public native function set endian(type:String):void;
        public native function get objectEncoding():uint;
        public native function set objectEncoding(version:uint):void;
        public native function readBoolean():Boolean;
        public native function readByte():int;
        public native function readShort():int;
        public native function readInt():int;
        public native function readUnsignedByte():uint;
        public native function readUnsignedShort():uint;
        public native function readUnsignedInt():uint;
        public native function readFloat():Number;
        public native function readDouble():Number;
        public native function readBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        public native function readMultiByte(length:uint, charSet:String):String;
        public native function readUTF():String;
        public native function readUTFBytes(length:uint):String;
        public native function readObject():*;
        public native function writeBoolean(value:Boolean):void;
        public native function writeByte(value:int):void;
        public native function writeShort(value:int):void;
        public native function writeInt(value:int):void;
        public native function writeUnsignedInt(value:uint):void;
        public native function writeFloat(value:Number):void;
        public native function writeDouble(value:Number):void;
        public native function writeBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        public native function writeMultiByte(value:String, charSet:String):void;
        public native function writeUTF(value:String):void;
        public native function writeUTFBytes(value:String):void;
        public native function writeObject(object:*):void;
    }
}
