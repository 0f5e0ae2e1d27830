// Player block, file references (script numbers chosen where no reference
// table gives one). Script 314: the file reference; the dialogs, transfers
// and their events are natives, and the compiled part turns the data given
// to save into bytes (save keeps its untyped data, undefined at first, in
// its activation), creates the buffer load fills and reads the extension off
// the name. Script 315: the list of several picked files. Script 16: one
// entry of a browse dialog's file-type list.
[NoBody]
[Script(314)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    import plumo.utils.ByteArray;
    // The message of the ArgumentError save throws for data it cannot write.
    [String(id="kFileSaveDataArgument", value="data")]
    [Name("toXMLString")] [Name("lastIndexOf")] [Name("substr")] [Name("ArgumentError")]
    [Name("writeUTFBytes")] [Name("writeBytes")] [Name("position")] [Name("Error")] [String(id="kExtensionDot", value=".")]

    [ClassId(330)] [StoreConstants]
    [native(cls="FileReferenceClass", instance="FileReferenceObject")]
    [Event(name="uploadCompleteData", type="plumo.events.DataEvent")]
    [Event(name="httpResponseStatus", type="plumo.events.HTTPStatusEvent")]
    [Event(name="httpStatus", type="plumo.events.HTTPStatusEvent")]
    [Event(name="select", type="plumo.events.Event")]
    [Event(name="securityError", type="plumo.events.SecurityErrorEvent")]
    [Event(name="progress", type="plumo.events.ProgressEvent")]
    [Event(name="open", type="plumo.events.Event")]
    [Event(name="ioError", type="plumo.events.IOErrorEvent")]
    [Event(name="complete", type="plumo.events.Event")]
    [Event(name="cancel", type="plumo.events.Event")]
    public class FileReference extends EventDispatcher {
        [ConstructSuper] public function FileReference();
        [Handler(member="FileReferenceObject::creationDate")]
        public native function get creationDate():Date;
        [Handler(member="FileReferenceObject::creator")]
        public native function get creator():String;
        [Handler(member="FileReferenceObject::modificationDate")]
        public native function get modificationDate():Date;
        [Handler(member="FileReferenceObject::name")]
        public native function get name():String;
        [Handler(member="FileReferenceObject::size")]
        public native function get size():Number;
        [Handler(member="FileReferenceObject::type")]
        public native function get type():String;
        [Handler(member="FileReferenceObject::browse")]
        public native function browse(typeFilter:Array = null):Boolean;
        [Handler(member="FileReferenceObject::cancel")]
        public native function cancel():void;
        [Handler(member="FileReferenceObject::download")]
        public native function download(request:URLRequest, defaultFileName:String = null):void;
        [Handler(member="FileReferenceObject::upload")]
        public native function upload(request:URLRequest, uploadDataFieldName:String = "Filedata",
                                      testUpload:Boolean = false):void;
        [Handler(member="FileReferenceObject::data")]
        [ApiVersion(662)] public native function get data():ByteArray;
        [Handler(member="FileReferenceObject::load")]
        private native function _load(data:ByteArray):void;
        [Handler(member="FileReferenceObject::save")]
        private native function _save(data:ByteArray, defaultFileName:String):void;
        [ApiVersion(662)] [Body] public function load():void;
        [ApiVersion(662)] [Body] [NeedActivation] public function save(data:*, defaultFileName:String = null):void {
            internal var data:* = undefined;
            internal var defaultFileName:String;
            internal var d:ByteArray;
            internal var x:XML;
        }
        [Body] public function get extension():String;
        [Handler(member="FileReferenceObject::uploadUnencoded")]
        public native function uploadUnencoded(request:URLRequest):void;
    }
}

[Script(315)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    [ClassId(331)] [StoreConstants]
    [native(cls="FileReferenceListClass", instance="FileReferenceListObject")]
    [Event(name="select", type="plumo.events.Event")]
    [Event(name="cancel", type="plumo.events.Event")]
    public class FileReferenceList extends EventDispatcher {
        [ConstructSuper] public function FileReferenceList();
        [Handler(member="FileReferenceListObject::fileList")]
        public native function get fileList():Array;
        [Handler(member="FileReferenceListObject::browse")]
        public native function browse(typeFilter:Array = null):Boolean;
    }
}

// Its three strings are stored by the native object.
[Script(16)]
[InitScript]
package plumo.net {
    [ClassId(19)] [StoreConstants]
    [native(cls="FileFilterClass", instance="FileFilterObject")]
    public final class FileFilter {
        [Body] public function FileFilter(description:String, extension:String, macType:String = null);
        [Handler(member="FileFilterObject::description")]
        public native function get description():String;
        [Handler(member="FileFilterObject::setDescription")]
        public native function set description(value:String):void;
        [Handler(member="FileFilterObject::extension")]
        public native function get extension():String;
        [Handler(member="FileFilterObject::setExtension")]
        public native function set extension(value:String):void;
        [Handler(member="FileFilterObject::macType")]
        public native function get macType():String;
        [Handler(member="FileFilterObject::setMacType")]
        public native function set macType(value:String):void;
    }
}
