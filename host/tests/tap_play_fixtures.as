// Fixture block "tapplayfixtures" over the builtin and player blocks,
// the compiled code of the movie TapPlayTest writes: the document class,
// whose constructor reads the timeline's button "go" right after super(),
// listens for its click, stops on frame 1 and builds a tree of Sprites and
// Shapes with the Graphics natives; the click listener and a render
// listener (the bodies are in TapPlayFixtureBodies.cpp).
[InitScript]
[NoBody]
package fx.tapplay {
    import plumo.display.MovieClip;

    [StoreConstants]
    public class TapDocument extends MovieClip {
        // The timeline's button, bound before the constructor's body.
        public var go:Object;
        // What the constructor read from go right after super().
        public var goSeen:Object;
        // The tree's root Sprite; what the last mouseOver of go named as
        // the object the pointer left, and whether it was withheld.
        public var tree:Object;
        public var overRelated:Object;
        public var overWithheld:Object;
        // The Shape the click moves, and the one the render event shows.
        public var mover:Object;
        public var flag:Object;
        // The click's local and stage points (pixels), as the event gave them.
        public var tapLocalX:Number;
        public var tapLocalY:Number;
        public var tapStageX:Number;
        public var tapStageY:Number;
        public var clicks:int;
        public var renders:int;
        [Body] public function TapDocument();
        [Body] public function onGoClick(event:Object):void;
        [Body] public function onRender(event:Object):void;
        [Body] public function onGoOver(event:Object):void;
    }
}
