// Fixture block "fileplayfixtures" over the builtin and player blocks, the
// compiled code of the movie FilePlayTest plays as the application (the
// bodies are in FilePlayFixtureBodies.cpp). The document works on real
// files as it is made and logs what it sees to its String "log", one line
// each: a file of its app:/ folder read through File and FileStream, one
// written and read back in app-storage:/ synchronously and one
// asynchronously, URLLoaders of an app:/, an app-storage:/ and a file:
// URL, a FileReference's download (which this platform refuses), and a
// FileReference saving text where the save dialog answers, then
// one loading the file the open dialog answers; it logs the application's
// descriptor and listens for its invocations.
[InitScript]
[NoBody]
package fx.fileplay {
    import plumo.display.Sprite;

    [StoreConstants]
    public class FileDocument extends Sprite {
        public var log:String;
        public var stream:Object;
        public var loaders:Array;
        public var reference:Object;
        [Body] public function FileDocument();
        [Body] public function onWritten(event:Object):void;
        [Body] public function onRead(event:Object):void;
        [Body] public function onLoaded(event:Object):void;
        [Body] public function onFailed(event:Object):void;
        [Body] public function onSaved(event:Object):void;
        [Body] public function onPicked(event:Object):void;
        [Body] public function onPickedLoaded(event:Object):void;
        [Body] public function onInvoke(event:Object):void;
    }
}
