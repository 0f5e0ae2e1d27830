// Fixture block "textplayfixtures" over the builtin and player blocks, the
// compiled code of the movie TextPlayTest writes: a document class whose
// constructor makes a text field through the player block's TextField and
// TextFormat (the body is in TextPlayFixtureBodies.cpp).
[InitScript]
[NoBody]
package fx.textplay {
    import plumo.display.MovieClip;

    [StoreConstants]
    public class TextDocument extends MovieClip {
        [Body] public function TextDocument();
    }
}
