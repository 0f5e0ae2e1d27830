// Player block, script 12: the clipboard's format names and transfer modes
// and the clipboard itself, created in this order. Clipboard's static side
// holds its three error texts and the format map (a write and a read
// converter per standard format, each pair made by initFormatMap as two
// closures); its natives move values to and from the platform clipboard.
// setDataHandler keeps its arguments, the deferred handler and the
// converter in one activation, which the deferred handler sees;
// serializable starts true (the parameter's default), the untyped
// converter undefined.
[NoBody]
[Script(12)]
[InitScript]
package plumo.desktop {
    import plumo.display.BitmapData;
    import plumo.utils.ByteArray;
    import plumo.utils.Dictionary;

    // Texts and names the compiled bodies use.
    [String(id="kClipboardIllegalTransferMode", value="Illegal value for transferMode: ")]
    [String(id="kClipboardFileListType", value="Data for file list format must be an array of Files")]
    [String(id="kClipboardPromiseListType", value="Data for file promise list format must be an array of IFilePromises")]
    [String(id="kClipboardPromiseListRead", value="An unexpected error occurred while retrieving file promise clipboard data.")]
    [String(id="kClipboardInvalidRelativePath", value="Invalid relativePath")]
    [String(id="kClipboardFormatArgument", value="format")]
    [String(id="kClipboardDataArgument", value="data")]
    [String(id="kClipboardHandlerArgument", value="handler")]
    [Name("substr")] [Name("length")] [Name("indexOf")] [Name("push")] [Name("writeObject")] [Name("readObject")]
    [Name("nativePath")] [Name("relativePath")] [Name("filePromise")] [Name("throwError")] [Name("SecurityError")]

    [ClassId(13)] [StoreConstants] [ConstructSuper]
    public class ClipboardFormats {
        internal static const PLUMO_PREFIX:String = "plumo:";
        internal static const NIMBO_PREFIX:String = "nimbo:";
        internal static const REFERENCE_PREFIX:String = "nimbo:reference:";
        internal static const SERIALIZATION_PREFIX:String = "nimbo:serialization:";
        public static const TEXT_FORMAT:String = "nimbo:text";
        public static const HTML_FORMAT:String = "nimbo:html";
        public static const RICH_TEXT_FORMAT:String = "nimbo:rtf";
        public static const URL_FORMAT:String = "nimbo:url";
        public static const FILE_LIST_FORMAT:String = "nimbo:file list";
        public static const BITMAP_FORMAT:String = "nimbo:bitmap";
        public static const FILE_PROMISE_LIST_FORMAT:String = "nimbo:file promise list";
    }

    [ClassId(14)] [StoreConstants] [ConstructSuper]
    public class ClipboardTransferMode {
        public static const ORIGINAL_PREFERRED:String = "originalPreferred";
        public static const ORIGINAL_ONLY:String = "originalOnly";
        public static const CLONE_PREFERRED:String = "clonePreferred";
        public static const CLONE_ONLY:String = "cloneOnly";
    }

    [ClassId(15)] [StoreConstants] [native(cls="ClipboardClass", instance="ClipboardObject")]
    public class Clipboard {
        private static const LIFETIME_ERROR:String = "Attempt to access a dead clipboard";
        private static const READ_ACCESS_ERROR:String = "Reading from clipboard not permitted in this context";
        private static const WRITE_ACCESS_ERROR:String = "Writing to clipboard not permitted in this context";
        private static var _fromPlumo:Dictionary = null;
        private static var _toPlumo:Dictionary = null;
        private static var _wasFormatMapInitialized:Boolean = false;

        [Body] public function Clipboard();
        [Handler(member="ClipboardClass::generalClipboard")]
        public static native function get generalClipboard():Clipboard;
        [Handler(member="ClipboardObject::formats")]
        public native function get formats():Array;
        [Handler(member="ClipboardObject::clear")]
        public native function clear():void;
        [Handler(member="ClipboardObject::clearData")]
        public native function clearData(format:String):void;
        [Body] public function setData(format:String, data:Object, serializable:Boolean = true):Boolean;
        [NeedActivation]
        [Body] public function setDataHandler(format:String, handler:Function, serializable:Boolean = true):Boolean {
            internal var format:String;
            internal var handler:Function;
            internal var serializable:Boolean = true;
            internal var fullHandler:Function;
            internal var toNative:* = undefined;
        }
        // The deferred handler setDataHandler registers.
        [Body] [Closure] function ():void;
        [Body] public function getData(format:String, transferMode:String = "originalPreferred"):Object;
        [Body] public function hasFormat(format:String):Boolean;
        [Handler(member="ClipboardObject::supportsFilePromise")]
        public native function get supportsFilePromise():Boolean;

        // The format map.
        [Body] private static function isSystemFormat(format:String):Boolean;
        // Makes the converter closures, so it keeps an (empty) activation.
        [Body] [NeedActivation] private static function initFormatMap():void;
        [Body] private static function addFormatMapping(format:String, toNative:Function, fromNative:Function):*;
        [Body] [Closure] function (clipboard:Clipboard, value:String):void;
        [Body] [Closure] function (clipboard:Clipboard):String;
        [Body] [Closure] function (clipboard:Clipboard, value:String):void;
        [Body] [Closure] function (clipboard:Clipboard):String;
        [Body] [Closure] function (clipboard:Clipboard, value:ByteArray):void;
        [Body] [Closure] function (clipboard:Clipboard):ByteArray;
        [Body] [Closure] function (clipboard:Clipboard, value:String):void;
        [Body] [Closure] function (clipboard:Clipboard):String;
        [Body] [Closure] function (clipboard:Clipboard, value:BitmapData):void;
        [Body] [Closure] function (clipboard:Clipboard):BitmapData;
        [Body] [Closure] function (clipboard:Clipboard, value:Array):void;
        [Body] [Closure] function (clipboard:Clipboard):Object;
        [Body] [Closure] function (clipboard:Clipboard, value:Array):void;
        [Body] [Closure] function (clipboard:Clipboard):Object;

        // Conversions and checks.
        [Body] private function getOriginal(format:String):Object;
        [Body] private function getClone(format:String):Object;
        [Body] private function checkAccess(read:Boolean, write:Boolean):void;
        [Body] private function getDeserialization(format:String):Object;
        [Body] private function putSerialization(format:String, data:Object):void;
        [Body] private function convertNativeFormat(format:String):Object;
        [Body] private function convertPlumoFormat(format:String, data:Object, serializable:Boolean):Boolean;
        [Body] private function putFileList(list:Array):void;
        [Body] private function getFilePromiseList():Array;
        [Body] private function putFilePromiseList(list:Array):void;

        // The native side.
        [Handler(member="ClipboardObject::alive")]
        private native function get alive():Boolean;
        [Handler(member="ClipboardObject::canReadContents")]
        private native function get canReadContents():Boolean;
        [Handler(member="ClipboardObject::canWriteContents")]
        private native function get canWriteContents():Boolean;
        [Handler(member="ClipboardObject::swfVersion")]
        private native function get swfVersion():int;
        [Handler(member="ClipboardObject::nativeSetHandler")]
        private native function nativeSetHandler(format:String, handler:Function):void;
        [Handler(member="ClipboardObject::getObjectReference")]
        private native function getObjectReference(format:String):Object;
        [Handler(member="ClipboardObject::putObjectReference")]
        private native function putObjectReference(format:String, data:Object):void;
        [Handler(member="ClipboardObject::getString")]
        private native function getString():String;
        [Handler(member="ClipboardObject::putString")]
        private native function putString(string:String):void;
        [Handler(member="ClipboardObject::getHTML")]
        private native function getHTML():String;
        [Handler(member="ClipboardObject::putHTML")]
        private native function putHTML(html:String):void;
        [Handler(member="ClipboardObject::getRTF")]
        private native function getRTF():ByteArray;
        [Handler(member="ClipboardObject::putRTF")]
        private native function putRTF(rtf:ByteArray):void;
        [Handler(member="ClipboardObject::getByteArray")]
        private native function getByteArray(format:String):ByteArray;
        [Handler(member="ClipboardObject::putByteArray")]
        private native function putByteArray(format:String, bytes:ByteArray):void;
        [Handler(member="ClipboardObject::setHandlerStoringData")]
        private native function setHandlerStoringData(storing:Boolean):void;
        [Handler(member="ClipboardObject::getURL")]
        private native function getURL():String;
        [Handler(member="ClipboardObject::putURL")]
        private native function putURL(url:String):void;
        [Handler(member="ClipboardObject::getBitmapData")]
        private native function getBitmapData():BitmapData;
        [Handler(member="ClipboardObject::putBitmapData")]
        private native function putBitmapData(bitmapData:BitmapData):void;
        [Handler(member="ClipboardObject::getFileList")]
        private native function getFileList():Array;
        [Handler(member="ClipboardObject::nativePutFileList")]
        private native function nativePutFileList(osPaths:Array):void;
        [Handler(member="ClipboardObject::nativeGetFilePromiseList")]
        private native function nativeGetFilePromiseList():Array;
        [Handler(member="ClipboardObject::nativePutFilePromiseList")]
        private native function nativePutFilePromiseList(filePromises:Array):void;
    }
}
