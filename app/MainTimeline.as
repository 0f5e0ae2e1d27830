// The application's document class, the movie's main timeline. Its
// constructor is the issue-215 one until the application's own is written.
[InitScript]
package Tidewell_plm {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper(temporary)]  // issue 215: the application's own
    public dynamic class MainTimeline extends MovieClip {
        public function MainTimeline();
    }
}
