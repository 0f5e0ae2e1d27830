// Player block, script 12: the clipboard's format names and transfer modes
// and the clipboard itself, created in this order. Of Clipboard's members
// only setDataHandler is declared yet: it keeps its arguments, the deferred
// handler and the converter in one activation, which the deferred handler
// sees; serializable starts true (the parameter's default), the untyped
// converter undefined.
[NoBody]
[Script(12)]
[InitScript]
package plumo.desktop {
    [ClassId(13)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    public class ClipboardFormats {}
    [ClassId(14)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    public class ClipboardTransferMode {}
    [ClassId(15)] [StoreConstants(temporary)] [ConstructSuper(temporary)] [native(cls="ClipboardClass", pending)]
    public class Clipboard {
        [NeedActivation]
        public function setDataHandler(format:String, handler:Function, serializable:Boolean = true):Boolean {
            internal var format:String;
            internal var handler:Function;
            internal var serializable:Boolean = true;
            internal var fullHandler:Function;
            internal var toNative:* = undefined;
        }
    }
}
