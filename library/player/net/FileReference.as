// Player block, script 314 (number chosen: a free number between its
// numbered neighbours): the file reference. Of its members only save is
// declared yet; its untyped data starts undefined.
[NoBody]
[Script(314)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    import plumo.utils.ByteArray;
    [ClassId(330)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    [native(cls="FileReferenceClass", pending)]
    public class FileReference extends EventDispatcher {
        [NeedActivation] public function save(data:*, defaultFileName:String = null):void {
            internal var data:* = undefined;
            internal var defaultFileName:String;
            internal var d:ByteArray;
            internal var x:XML;
        }
    }
}
