// Fixture block "urlloaderplayfixtures" over the builtin and player blocks,
// the compiled code of the movie UrlLoaderPlayTest writes (the bodies are in
// UrlLoaderPlayFixtureBodies.cpp).
[InitScript]
[NoBody]
package fx.urlloader {
    import plumo.display.Sprite;

    // Its constructor makes a URLRequest of a URL relative to the movie,
    // tries an idle time-out of -1 on it and loads it as variables with a
    // URLLoader; what it sees goes to its String "log", one line each.
    [StoreConstants]
    public class LoadDocument extends Sprite {
        public var log:String;
        public var loader:Object;
        [Body] public function LoadDocument();
        [Body] public function onComplete(event:Object):void;
    }
}
