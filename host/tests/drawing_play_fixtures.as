// Fixture block "drawingplayfixtures" over the builtin and player blocks,
// the compiled code of the movie DrawingPlayTest writes: a document class
// whose constructor draws its figures through the player block's compiled
// Graphics, record and BitmapData members (the body is in
// DrawingPlayFixtureBodies.cpp).
[InitScript]
[NoBody]
package fx.drawingplay {
    import plumo.display.MovieClip;

    [StoreConstants]
    public class DrawDocument extends MovieClip {
        [Body] public function DrawDocument();
    }
}
