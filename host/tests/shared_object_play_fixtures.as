// Fixture block "sharedobjectplayfixtures" over the builtin and player
// blocks: the document class of the movie SharedObjectScriptPlayTest
// writes, a Sprite whose variable keeps what the test stores there and
// whose record method (a listener) appends each event to its events; the
// test reaches plumo.net.SharedObject by name (the body is in
// SharedObjectPlayFixtureBodies.cpp).
[InitScript]
[NoBody]
package fx.sharedobject {
    import plumo.display.Sprite;

    [StoreConstants] [ConstructSuper]
    public class Document extends Sprite {
        public var kept:Object;
        public var events:Array;
        public function Document();
        [Body] public function record(event:Object):void;
    }
}
