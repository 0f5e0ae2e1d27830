// The application's document class, the movie's main timeline. Its
// constructor stands in until the application's own is written (issue
// 215).
[InitScript]
package Tidewell_plm {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper(temporary)]
    public dynamic class MainTimeline extends MovieClip {
        public function MainTimeline();
    }
}
