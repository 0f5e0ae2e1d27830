// Player block, scripts 274, 278, 280 and 279: the byte-progress, sample
// data and shader events. Native code constructs ProgressEvent and
// OutputProgressEvent with "Sbbnn", SampleDataEvent with "Sbbno" and
// ShaderEvent with "Sbbooo". The setters of SampleDataEvent and
// ShaderEvent are untyped.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(274)]
[InitScript]
package plumo.events {
    [ClassId(272)] [StoreConstants]
    public class ProgressEvent extends Event {
        [String("ProgressEvent")] [String("bytesLoaded")] [String("bytesTotal")]

        public static const PROGRESS:String = "progress";
        public static const SOCKET_DATA:String = "socketData";
        [ApiVersion(668)] public static const STANDARD_OUTPUT_DATA:String = "standardOutputData";
        [ApiVersion(668)] public static const STANDARD_ERROR_DATA:String = "standardErrorData";
        [ApiVersion(668)] public static const STANDARD_INPUT_PROGRESS:String = "standardInputProgress";

        private var m_bytesLoaded:Number;
        private var m_bytesTotal:Number;

        [Body] public function ProgressEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                      bytesLoaded:Number = 0, bytesTotal:Number = 0);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_bytesLoaded")] public function get bytesLoaded():Number;
        [SetSlot("m_bytesLoaded")] public function set bytesLoaded(value:Number):void;
        [GetSlot("m_bytesTotal")] public function get bytesTotal():Number;
        [SetSlot("m_bytesTotal")] public function set bytesTotal(value:Number):void;
    }
}

[Script(278)]
[InitScript]
package plumo.events {
    [ClassId(284)] [StoreConstants]
    public class OutputProgressEvent extends Event {
        [String("OutputProgressEvent")] [String("bytesPending")] [String("bytesTotal")]

        public static const OUTPUT_PROGRESS:String = "outputProgress";

        private var m_bytesPending:Number;
        private var m_bytesTotal:Number;

        [Body] public function OutputProgressEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                            bytesPending:Number = 0, bytesTotal:Number = 0);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_bytesPending")] public function get bytesPending():Number;
        [SetSlot("m_bytesPending")] public function set bytesPending(value:Number):void;
        [GetSlot("m_bytesTotal")] public function get bytesTotal():Number;
        [SetSlot("m_bytesTotal")] public function set bytesTotal(value:Number):void;
    }
}

[Script(280)]
[InitScript]
package plumo.events {
    import plumo.utils.ByteArray;

    [ClassId(286)] [StoreConstants]
    public class SampleDataEvent extends Event {
        [String("SampleDataEvent")] [String("position")] [String("data")]

        public static const SAMPLE_DATA:String = "sampleData";

        private var m_position:Number;
        private var m_data:ByteArray;

        [Body] public function SampleDataEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                        position:Number = 0, data:ByteArray = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_position")] public function get position():Number;
        [SetSlot("m_position")] public function set position(value:Number):*;
        [GetSlot("m_data")] public function get data():ByteArray;
        [SetSlot("m_data")] public function set data(value:ByteArray):*;
    }
}

[Script(279)]
[InitScript]
package plumo.events {
    import plumo.display.BitmapData;
    import plumo.utils.ByteArray;

    [ClassId(285)] [StoreConstants]
    public class ShaderEvent extends Event {
        [String("ShaderEvent")] [String("bitmapData")] [String("byteArray")] [String("vector")]

        public static const COMPLETE:String = "complete";

        private var m_bitmapData:BitmapData;
        private var m_byteArray:ByteArray;
        private var m_vector:Vector.<Number>;

        [Body] public function ShaderEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                    bitmapData:BitmapData = null, byteArray:ByteArray = null,
                                    vector:Vector.<Number> = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_bitmapData")] public function get bitmapData():BitmapData;
        [SetSlot("m_bitmapData")] public function set bitmapData(value:BitmapData):*;
        [GetSlot("m_byteArray")] public function get byteArray():ByteArray;
        [SetSlot("m_byteArray")] public function set byteArray(value:ByteArray):*;
        [GetSlot("m_vector")] public function get vector():Vector.<Number>;
        [SetSlot("m_vector")] public function set vector(value:Vector.<Number>):*;
    }
}
