// The application block: for now only the document class, without bodies,
// so the block's stub (the movie's byte-code tag) and its digest exist and
// the movie is rebuilt when the block changes.
[NoBody]
package Tidewell_plm {
    public class MainTimeline {
    }
}
