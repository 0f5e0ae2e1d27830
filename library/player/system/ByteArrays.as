// Player block, scripts 22, 35 to 37, 136 and 286 to 288: the byte-level
// data classes of plumo.utils. The data interfaces declare their members in
// their own namespaces; ObjectInput and ObjectOutput (the data input and
// output the object codec hands to an externalizable object) and ByteArray
// implement them with natives. ByteArray's five compiled methods
// (bodies/ByteArrayBodies.cpp) pick the compression algorithm and convert
// to a string; Dictionary's constructor
// gives the new object its identity-keyed table through init.
[NoBody]
[Script(22)]
[InitScript]
package plumo.utils {
    [ClassId(25)] [StoreConstants]
    public interface IExternalizable {
        function writeExternal(output:IDataOutput):void;
        function readExternal(input:IDataInput):void;
    }
}

[Script(35)]
[InitScript]
package plumo.utils {
    [ClassId(40)] [StoreConstants] [ConstructSuper]
    public final class Endian {
        public static const BIG_ENDIAN:String = "bigEndian";
        public static const LITTLE_ENDIAN:String = "littleEndian";
    }
}

[Script(36)]
[InitScript]
package plumo.utils {
    [ClassId(41)] [StoreConstants]
    public interface IDataInput {
        function readBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        function readBoolean():Boolean;
        function readByte():int;
        function readUnsignedByte():uint;
        function readShort():int;
        function readUnsignedShort():uint;
        function readInt():int;
        function readUnsignedInt():uint;
        function readFloat():Number;
        function readDouble():Number;
        function readMultiByte(length:uint, charSet:String):String;
        function readUTF():String;
        function readUTFBytes(length:uint):String;
        function get bytesAvailable():uint;
        function readObject():*;
        function get objectEncoding():uint;
        function set objectEncoding(version:uint):void;
        function get endian():String;
        function set endian(type:String):void;
    }
}

[Script(37)]
[InitScript]
package plumo.utils {
    [ClassId(42)] [StoreConstants]
    public interface IDataOutput {
        function writeBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        function writeBoolean(value:Boolean):void;
        function writeByte(value:int):void;
        function writeShort(value:int):void;
        function writeInt(value:int):void;
        function writeUnsignedInt(value:uint):void;
        function writeFloat(value:Number):void;
        function writeDouble(value:Number):void;
        function writeMultiByte(value:String, charSet:String):void;
        function writeUTF(value:String):void;
        function writeUTFBytes(value:String):void;
        function writeObject(object:*):void;
        function get objectEncoding():uint;
        function set objectEncoding(version:uint):void;
        function get endian():String;
        function set endian(type:String):void;
    }
}

[Script(136)]
[InitScript]
package plumo.utils {
    [ClassId(142)] [StoreConstants] [native(cls="DictionaryClass", instance="DictionaryObject")]
    public dynamic class Dictionary {
        [Body] public function Dictionary(weakKeys:Boolean = false);
        [Handler(member="DictionaryObject::init")]
        private native function init(weakKeys:Boolean):void;
    }
}

[Script(286)]
[InitScript]
package plumo.utils {
    [ClassId(301)] [StoreConstants] [ConstructSuper] [native(cls="ObjectInputClass", instance="ObjectInputObject")]
    internal class ObjectInput implements IDataInput {
        [Handler(member="ObjectInputObject::readBytes")]
        public native function readBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        [Handler(member="ObjectInputObject::readBoolean")]
        public native function readBoolean():Boolean;
        [Handler(member="ObjectInputObject::readByte")]
        public native function readByte():int;
        [Handler(member="ObjectInputObject::readUnsignedByte")]
        public native function readUnsignedByte():uint;
        [Handler(member="ObjectInputObject::readShort")]
        public native function readShort():int;
        [Handler(member="ObjectInputObject::readUnsignedShort")]
        public native function readUnsignedShort():uint;
        [Handler(member="ObjectInputObject::readInt")]
        public native function readInt():int;
        [Handler(member="ObjectInputObject::readUnsignedInt")]
        public native function readUnsignedInt():uint;
        [Handler(member="ObjectInputObject::readFloat")]
        public native function readFloat():Number;
        [Handler(member="ObjectInputObject::readDouble")]
        public native function readDouble():Number;
        [Handler(member="ObjectInputObject::readMultiByte")]
        public native function readMultiByte(length:uint, charSet:String):String;
        [Handler(member="ObjectInputObject::readUTF")]
        public native function readUTF():String;
        [Handler(member="ObjectInputObject::readUTFBytes")]
        public native function readUTFBytes(length:uint):String;
        [Handler(member="ObjectInputObject::bytesAvailable")]
        public native function get bytesAvailable():uint;
        [Handler(member="ObjectInputObject::readObject")]
        public native function readObject():*;
        [Handler(member="ObjectInputObject::objectEncoding")]
        public native function get objectEncoding():uint;
        [Handler(member="ObjectInputObject::setObjectEncoding")]
        public native function set objectEncoding(version:uint):void;
        [Handler(member="ObjectInputObject::endian")]
        public native function get endian():String;
        [Handler(member="ObjectInputObject::setEndian")]
        public native function set endian(type:String):void;
    }
}

[Script(287)]
[InitScript]
package plumo.utils {
    [ClassId(302)] [StoreConstants] [ConstructSuper] [native(cls="ObjectOutputClass", instance="ObjectOutputObject")]
    internal class ObjectOutput implements IDataOutput {
        [Handler(member="ObjectOutputObject::writeBytes")]
        public native function writeBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        [Handler(member="ObjectOutputObject::writeBoolean")]
        public native function writeBoolean(value:Boolean):void;
        [Handler(member="ObjectOutputObject::writeByte")]
        public native function writeByte(value:int):void;
        [Handler(member="ObjectOutputObject::writeShort")]
        public native function writeShort(value:int):void;
        [Handler(member="ObjectOutputObject::writeInt")]
        public native function writeInt(value:int):void;
        [Handler(member="ObjectOutputObject::writeUnsignedInt")]
        public native function writeUnsignedInt(value:uint):void;
        [Handler(member="ObjectOutputObject::writeFloat")]
        public native function writeFloat(value:Number):void;
        [Handler(member="ObjectOutputObject::writeDouble")]
        public native function writeDouble(value:Number):void;
        [Handler(member="ObjectOutputObject::writeMultiByte")]
        public native function writeMultiByte(value:String, charSet:String):void;
        [Handler(member="ObjectOutputObject::writeUTF")]
        public native function writeUTF(value:String):void;
        [Handler(member="ObjectOutputObject::writeUTFBytes")]
        public native function writeUTFBytes(value:String):void;
        [Handler(member="ObjectOutputObject::writeObject")]
        public native function writeObject(object:*):void;
        [Handler(member="ObjectOutputObject::objectEncoding")]
        public native function get objectEncoding():uint;
        [Handler(member="ObjectOutputObject::setObjectEncoding")]
        public native function set objectEncoding(version:uint):void;
        [Handler(member="ObjectOutputObject::endian")]
        public native function get endian():String;
        [Handler(member="ObjectOutputObject::setEndian")]
        public native function set endian(type:String):void;
    }
}

[Script(288)]
[InitScript]
package plumo.utils {
    // ByteArray (304) holds slot 1 and CompressionAlgorithm (303) slot 2.
    [ClassId(304)] [StoreConstants] [ConstructSuper] [native(cls="ByteArrayClass", instance="ByteArrayObject")]
    public class ByteArray implements IDataInput, IDataOutput {
        [Handler(member="ByteArrayObject::readBytes")]
        public native function readBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        [Handler(member="ByteArrayObject::writeBytes")]
        public native function writeBytes(bytes:ByteArray, offset:uint = 0, length:uint = 0):void;
        [Handler(member="ByteArrayObject::writeBoolean")]
        public native function writeBoolean(value:Boolean):void;
        [Handler(member="ByteArrayObject::writeByte")]
        public native function writeByte(value:int):void;
        [Handler(member="ByteArrayObject::writeShort")]
        public native function writeShort(value:int):void;
        [Handler(member="ByteArrayObject::writeInt")]
        public native function writeInt(value:int):void;
        [Handler(member="ByteArrayObject::writeUnsignedInt")]
        public native function writeUnsignedInt(value:uint):void;
        [Handler(member="ByteArrayObject::writeFloat")]
        public native function writeFloat(value:Number):void;
        [Handler(member="ByteArrayObject::writeDouble")]
        public native function writeDouble(value:Number):void;
        [Handler(member="ByteArrayObject::writeMultiByte")]
        public native function writeMultiByte(value:String, charSet:String):void;
        [Handler(member="ByteArrayObject::writeUTF")]
        public native function writeUTF(value:String):void;
        [Handler(member="ByteArrayObject::writeUTFBytes")]
        public native function writeUTFBytes(value:String):void;
        [Handler(member="ByteArrayObject::readBoolean")]
        public native function readBoolean():Boolean;
        [Handler(member="ByteArrayObject::readByte")]
        public native function readByte():int;
        [Handler(member="ByteArrayObject::readUnsignedByte")]
        public native function readUnsignedByte():uint;
        [Handler(member="ByteArrayObject::readShort")]
        public native function readShort():int;
        [Handler(member="ByteArrayObject::readUnsignedShort")]
        public native function readUnsignedShort():uint;
        [Handler(member="ByteArrayObject::readInt")]
        public native function readInt():int;
        [Handler(member="ByteArrayObject::readUnsignedInt")]
        public native function readUnsignedInt():uint;
        [Handler(member="ByteArrayObject::readFloat")]
        public native function readFloat():Number;
        [Handler(member="ByteArrayObject::readDouble")]
        public native function readDouble():Number;
        [Handler(member="ByteArrayObject::readMultiByte")]
        public native function readMultiByte(length:uint, charSet:String):String;
        [Handler(member="ByteArrayObject::readUTF")]
        public native function readUTF():String;
        [Handler(member="ByteArrayObject::readUTFBytes")]
        public native function readUTFBytes(length:uint):String;
        [Handler(member="ByteArrayObject::length")]
        public native function get length():uint;
        [Handler(member="ByteArrayObject::setLength")]
        public native function set length(value:uint):void;
        [Handler(member="ByteArrayObject::writeObject")]
        public native function writeObject(object:*):void;
        [Handler(member="ByteArrayObject::readObject")]
        public native function readObject():*;
        [Handler(member="ByteArrayObject::bytesAvailable")]
        public native function get bytesAvailable():uint;
        [Handler(member="ByteArrayObject::position")]
        public native function get position():uint;
        [Handler(member="ByteArrayObject::setPosition")]
        public native function set position(offset:uint):void;
        [Handler(member="ByteArrayObject::objectEncoding")]
        public native function get objectEncoding():uint;
        [Handler(member="ByteArrayObject::setObjectEncoding")]
        public native function set objectEncoding(version:uint):void;
        [Handler(member="ByteArrayObject::endian")]
        public native function get endian():String;
        [Handler(member="ByteArrayObject::setEndian")]
        public native function set endian(type:String):void;
        [Handler(member="ByteArrayObject::clear")]
        public native function clear():void;
        [Handler(member="ByteArrayClass::defaultObjectEncoding")]
        public static native function get defaultObjectEncoding():uint;
        [Handler(member="ByteArrayClass::setDefaultObjectEncoding")]
        public static native function set defaultObjectEncoding(version:uint):void;
        [Handler(member="ByteArrayObject::compress")]
        private native function _compress(algorithm:String):void;
        [Handler(member="ByteArrayObject::uncompress")]
        private native function _uncompress(algorithm:String):void;
        [Handler(member="ByteArrayObject::bytesToString")]
        private native function _toString():String;
        [Body] public function compress(algorithm:String = "zlib"):void;
        [Body] public function uncompress(algorithm:String = "zlib"):void;
        [Body] public function deflate():void;
        [Body] public function inflate():void;
        [Body] public function toString():String;
        [String(id="deflateAlgorithm", value="deflate")]
    }
    [ClassId(303)] [StoreConstants] [ConstructSuper]
    public final class CompressionAlgorithm {
        public static const ZLIB:String = "zlib";
        public static const DEFLATE:String = "deflate";
    }
}
