// Fixture block "moviecodefixtures", its first script: the block's entry is
// the next file's, so nothing runs this one until one of its names is first
// looked up. Its class's static initializer throws ("refused", in
// MovieCodeFixtureBodies.cpp), so that lookup ends in a script error.
[InitScript]
[NoBody]
package fx.moviecode {
    [Body]
    public class Refusing {
        public function Refusing();
    }
}
