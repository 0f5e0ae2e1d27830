// Fixture block "amfexternals" over the builtin and player blocks: an
// externalizable class whose compiled writeExternal and readExternal switch
// the stream to little-endian around their members and back, and a sealed
// class with a Transient member. Their bodies are in AmfExternalsBodies.cpp.
[InitScript]
[NoBody]
package fx.amfexternals {
    import plumo.utils.IDataInput;
    import plumo.utils.IDataOutput;
    import plumo.utils.IExternalizable;

    [Name("endian")] [Name("writeInt")] [Name("writeUTF")] [Name("readInt")] [Name("readUTF")]
    [Name("count")] [Name("label")]

    // count as a little-endian int, then label as UTF; the stream big-endian again after.
    [StoreConstants] [ConstructSuper]
    public class LittleEndianReading implements IExternalizable {
        public var count:int;
        public var label:String;
        [Body] public function writeExternal(output:IDataOutput):void;
        [Body] public function readExternal(input:IDataInput):void;
        public function LittleEndianReading();
    }

    // cache is Transient: the codec neither writes nor reads it.
    [StoreConstants] [ConstructSuper]
    public class NotedReading {
        public var note:String;
        [Transient] public var cache:String;
        public function NotedReading();
    }
}
