// Block "benchfigures" over the builtin and player blocks: the compiled code
// of the movies the drawing and sprite benchmarks play (bench/ScriptStage.h).
// Each document class builds its scene in its constructor from the figures
// of bench/FigureSet.h and redraws or moves it in a frame listener, calling
// the player block's members by name as a movie's compiled code calls them;
// what it keeps lives in its variables. The bodies are in
// BenchFigureBodies.cpp.
[InitScript]
[NoBody]
package bench.figures {
    import plumo.display.MovieClip;

    [Name("graphics")] [Name("clear")] [Name("beginFill")] [Name("endFill")] [Name("lineStyle")]
    [Name("moveTo")] [Name("lineTo")] [Name("curveTo")] [Name("drawRect")] [Name("drawCircle")]
    [Name("drawRoundRect")] [Name("drawPath")] [Name("drawGraphicsData")] [Name("rotation")]
    [Name("getVector")] [Name("setVector")] [Name("rect")] [Name("addEventListener")]

    // The 250 filled figures of two paths each, as 1,000 graphics data
    // records (fill, path, path, end) and as their paths' vectors. Each
    // frame draws them as `mode` says (0 nothing, 1 drawGraphicsData of the
    // records, 2 the same figures by beginFill, drawPath and endFill);
    // `bitmap` is a 512 x 512 BitmapData whose pixels `readPixels` copies
    // into `pixels` and `writePixels` back.
    [StoreConstants]
    public class RecordFigures extends MovieClip {
        public var mode:int;
        public var records:Object;
        public var commands:Object;
        public var data:Object;
        public var canvas:Object;
        public var bitmap:Object;
        public var pixels:Object;
        [Body] public function RecordFigures();
        [Body] public function draw(how:int):void;
        [Body] public function drawFrame(event:Object):void;
        [Body] public function readPixels():void;
        [Body] public function writePixels():void;
    }

    // 500 Shapes, each cleared and drawn again every frame (a line style, a
    // fill and a rectangle, circle, rounded rectangle or curved outline).
    [StoreConstants]
    public class RedrawnShapes extends MovieClip {
        public var shapes:Object;
        [Body] public function RedrawnShapes();
        [Body] public function drawFrame(event:Object):void;
    }

    // 1,000 Sprites drawn once with the Graphics natives (a stroked square,
    // and a curved stroke in a Shape inside), in 25 row Sprites (every other
    // one added at depth 0), with their own position, scale, rotation and
    // alpha; each frame turns every one of them a step.
    [StoreConstants]
    public class SpriteRows extends MovieClip {
        public var sprites:Object;
        public var frames:int;
        [Body] public function SpriteRows();
        [Body] public function drawFrame(event:Object):void;
    }
}
