// Player block, scripts 11, 14, 312 and 313: the file-system classes around
// File. StorageVolume is a record its constructor fills; FileMode names the
// four open modes, which the native side of FileStream reads from the class
// by name; FileStream is all native past its constructor; StorageVolumeInfo
// answers that this platform has no volume information.
[NoBody]
[Script(11)]
[InitScript]
package plumo.filesystem {
    [ClassId(12)] [StoreConstants]
    public class StorageVolume {
        private var _rootDir:File;
        private var _name:String;
        private var _isWritable:Boolean;
        private var _isRemovable:Boolean;
        private var _fileSystemType:String;
        private var _drive:String;
        [Body] public function StorageVolume(rootDirPath:File, name:String, writable:Boolean, removable:Boolean,
                                             fileSysType:String, drive:String);
        [GetSlot("_rootDir")] public function get rootDirectory():File;
        [GetSlot("_name")] public function get name():String;
        [GetSlot("_drive")] public function get drive():String;
        [GetSlot("_isWritable")] public function get isWritable():Boolean;
        [GetSlot("_isRemovable")] public function get isRemovable():Boolean;
        [GetSlot("_fileSystemType")] public function get fileSystemType():String;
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
        [Body] public static function get storageVolumeInfo():StorageVolumeInfo;
        [Body] public static function get isSupported():Boolean;
        [Body] public function getStorageVolumes():Vector.<StorageVolume>;
    }
}

[Script(313)]
[InitScript]
package plumo.filesystem {
    import plumo.events.EventDispatcher;
    import plumo.utils.ByteArray;
    import plumo.utils.IDataInput;
    import plumo.utils.IDataOutput;
    [ClassId(329)] [StoreConstants] [ConstructSuper] [native(cls="FileStreamClass", instance="FileStreamObject")]
    public class FileStream extends EventDispatcher implements IDataInput, IDataOutput {
        [Handler(member="FileStreamObject::open")]
        public native function open(file:File, fileMode:String):void;
        [Handler(member="FileStreamObject::openAsync")]
        public native function openAsync(file:File, fileMode:String):void;
        [Handler(member="FileStreamObject::close")]
        public native function close():void;
        [Handler(member="FileStreamObject::truncate")]
        public native function truncate():void;
        [Handler(member="FileStreamObject::position")]
        public native function get position():Number;
        [Handler(member="FileStreamObject::setPosition")]
        public native function set position(value:Number):void;
        [Handler(member="FileStreamObject::readAhead")]
        public native function get readAhead():Number;
        [Handler(member="FileStreamObject::setReadAhead")]
        public native function set readAhead(value:Number):void;
        [Handler(member="FileStreamObject::bytesAvailable")]
        public native function get bytesAvailable():uint;
        [Handler(member="FileStreamObject::endian")]
        public native function get endian():String;
        [Handler(member="FileStreamObject::setEndian")]
        public native function set endian(type:String):void;
        [Handler(member="FileStreamObject::objectEncoding")]
        public native function get objectEncoding():uint;
        [Handler(member="FileStreamObject::setObjectEncoding")]
        public native function set objectEncoding(version:uint):void;
        [Handler(member="FileStreamObject::readBoolean")]
        public native function readBoolean():Boolean;
        [Handler(member="FileStreamObject::readByte")]
        public native function readByte():int;
        [Handler(member="FileStreamObject::readShort")]
        public native function readShort():int;
        [Handler(member="FileStreamObject::readInt")]
        public native function readInt():int;
        [Handler(member="FileStreamObject::readUnsignedByte")]
        public native function readUnsignedByte():uint;
        [Handler(member="FileStreamObject::readUnsignedShort")]
        public native function readUnsignedShort():uint;
        [Handler(member="FileStreamObject::readUnsignedInt")]
        public native function readUnsignedInt():uint;
        [Handler(member="FileStreamObject::readFloat")]
        public native function readFloat():Number;
        [Handler(member="FileStreamObject::readDouble")]
        public native function readDouble():Number;
        [Handler(member="FileStreamObject::readBytes")]
        public native function readBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        [Handler(member="FileStreamObject::readMultiByte")]
        public native function readMultiByte(length:uint, charSet:String):String;
        [Handler(member="FileStreamObject::readUTF")]
        public native function readUTF():String;
        [Handler(member="FileStreamObject::readUTFBytes")]
        public native function readUTFBytes(length:uint):String;
        [Handler(member="FileStreamObject::readObject")]
        public native function readObject():*;
        [Handler(member="FileStreamObject::writeBoolean")]
        public native function writeBoolean(value:Boolean):void;
        [Handler(member="FileStreamObject::writeByte")]
        public native function writeByte(value:int):void;
        [Handler(member="FileStreamObject::writeShort")]
        public native function writeShort(value:int):void;
        [Handler(member="FileStreamObject::writeInt")]
        public native function writeInt(value:int):void;
        [Handler(member="FileStreamObject::writeUnsignedInt")]
        public native function writeUnsignedInt(value:uint):void;
        [Handler(member="FileStreamObject::writeFloat")]
        public native function writeFloat(value:Number):void;
        [Handler(member="FileStreamObject::writeDouble")]
        public native function writeDouble(value:Number):void;
        [Handler(member="FileStreamObject::writeBytes")]
        public native function writeBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        [Handler(member="FileStreamObject::writeMultiByte")]
        public native function writeMultiByte(value:String, charSet:String):void;
        [Handler(member="FileStreamObject::writeUTF")]
        public native function writeUTF(value:String):void;
        [Handler(member="FileStreamObject::writeUTFBytes")]
        public native function writeUTFBytes(value:String):void;
        [Handler(member="FileStreamObject::writeObject")]
        public native function writeObject(object:*):void;
    }
}
