// Fixture block "moviecodefixtures": a movie's block of one script that
// declares one variable, handed to the core through its stub by the movie
// code tests (its initializer only makes the script's global object).
[InitScript]
package fx.moviecode {
    public var seen:int;
}
