// Fixture block "scriptplayfixtures" over the builtin and player blocks, the
// compiled code of the movies ScriptPlayTest writes: the classes their
// symbol classes link three three-frame sprites to, and the document class,
// whose constructor makes one of each, and a second document class that
// makes globalization objects with new (the bodies are in
// ScriptPlayFixtureBodies.cpp).
[InitScript]
[NoBody]
package fx.scriptplay {
    import plumo.display.MovieClip;
    import plumo.display.Sprite;

    [StoreConstants] [ConstructSuper]
    public class StillSprite extends Sprite {
        public function StillSprite();
    }

    [StoreConstants] [ConstructSuper]
    public class PlayingClip extends MovieClip {
        public function PlayingClip();
    }

    // Its constructor registers stop as the script of its second frame.
    [StoreConstants]
    public class StoppingClip extends MovieClip {
        [Body] public function StoppingClip();
    }

    // The timeline's child named "go" is bound to its variable.
    [StoreConstants]
    public class PlayDocument extends MovieClip {
        public var go:Object;
        [Body] public function PlayDocument();
    }

    // Formats a date with a DateTimeFormatter and compares two words with
    // a Collator, each made by its class's constructor, and keeps what they
    // answer (the timeline's child "go" is bound to its variable too).
    [StoreConstants]
    public class DatedDocument extends MovieClip {
        public var go:Object;
        public var dated:String;
        public var dateStatus:String;
        public var matched:Boolean;
        [Body] public function DatedDocument();
    }

    // Samples its own calls while the sampler runs: work, a compiled method
    // called through its entry, takes a sample; fail takes one and throws,
    // and the constructor catches the error and takes one in the handler.
    [StoreConstants]
    public class ProfiledDocument extends MovieClip {
        public var go:Object;
        [Body] public function ProfiledDocument();
        [Body] public function work():int;
        [Body] public function fail():void;
    }

    // Keeps what its own security gives it: the sandbox type, its
    // loaderInfo's URL, and the answer of a read of a local file (the
    // SecurityError's id when refused, else "allowed").
    [StoreConstants]
    public class SandboxDocument extends MovieClip {
        public var go:Object;
        public var sandbox:Object;
        public var url:Object;
        public var localRead:Object;
        [Body] public function SandboxDocument();
    }

    // Keeps every array it makes, a thousand-element one at a time, until
    // the heap gives out.
    [StoreConstants]
    public class HungryDocument extends MovieClip {
        public var go:Object;
        public var kept:Array;
        [Body] public function HungryDocument();
    }
}
