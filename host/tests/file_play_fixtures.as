// Fixture block "fileplayfixtures" over the builtin and player blocks, the
// compiled code of the movie FilePlayTest plays as the application (the
// bodies are in FilePlayFixtureBodies.cpp). The document works on real
// files as it is made and logs what it sees to its String "log", one line
// each: a file of its app:/ folder read through File and FileStream, one
// written and read back in app-storage:/ synchronously and one
// asynchronously, and URLLoaders of an app:/, an app-storage:/ and a file:
// URL.
[InitScript]
[NoBody]
package fx.fileplay {
    import plumo.display.Sprite;

    [StoreConstants]
    public class FileDocument extends Sprite {
        public var log:String;
        public var stream:Object;
        public var loaders:Array;
        [Body] public function FileDocument();
        [Body] public function onWritten(event:Object):void;
        [Body] public function onRead(event:Object):void;
        [Body] public function onLoaded(event:Object):void;
        [Body] public function onFailed(event:Object):void;
    }
}
