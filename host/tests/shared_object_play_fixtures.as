// Fixture block "sharedobjectplayfixtures" over the builtin and player
// blocks: the document class of the movie SharedObjectScriptPlayTest
// writes, a Sprite whose variable keeps what the test stores there; the
// test reaches plumo.net.SharedObject by name.
[InitScript]
[NoBody]
package fx.sharedobject {
    import plumo.display.Sprite;

    [StoreConstants] [ConstructSuper]
    public class Document extends Sprite {
        public var kept:Object;
        public function Document();
    }
}
