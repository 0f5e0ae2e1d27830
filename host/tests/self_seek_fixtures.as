// Fixture block "selfseekfixtures" over the builtin and player blocks: a
// script whose hand-written initializer looks its own class up by
// definition while it runs (SelfSeekFixtureBodies.cpp), and the document
// class of its movie.
[Body]
package fx.selfseek {
    [StoreConstants] [ConstructSuper]
    public class SelfSeeker {
        public function SelfSeeker();
    }
}

[Script] [InitScript]
package fx.selfseek {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public class SeekDocument extends MovieClip {
        public function SeekDocument();
    }
}
