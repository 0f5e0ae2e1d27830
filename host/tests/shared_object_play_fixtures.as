// Fixture block "sharedobjectplayfixtures" over the builtin and player
// blocks: the document class of the movies SharedObjectScriptPlayTest and
// SoundScriptPlayTest write, a Sprite whose variable keeps what the test
// stores there and whose record method (a listener) appends each event to
// its events, and whose echo method answers its argument (a client's
// method a server calls); the tests reach plumo.net.SharedObject and plumo.media.Sound
// by name (the body is in SharedObjectPlayFixtureBodies.cpp). LibrarySound
// is the Sound subclass a movie's sound character is bound to.
[InitScript]
[NoBody]
package fx.sharedobject {
    import plumo.display.Sprite;
    import plumo.media.Sound;

    [StoreConstants] [ConstructSuper]
    public class Document extends Sprite {
        public var kept:Object;
        public var events:Array;
        public function Document();
        [Body] public function record(event:Object):void;
        [Body] public function echo(value:Object):Object;
    }

    [StoreConstants] [ConstructSuper]
    public class LibrarySound extends Sound {
        public function LibrarySound();
    }
}
