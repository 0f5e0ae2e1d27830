// Fixture block "endtoend" over the builtin block: a class with a method,
// an anonymous function and one function that uses them with exceptions,
// XML and Date. Its bodies are written by hand in EndToEndBodies.cpp; the
// script creates the class.
[InitScript]
[NoBody]
package fx.endtoend {
    use namespace AS3;

    [StoreConstants] [ConstructSuper]
    public class Tally {
        public var total:int;
        [Body] public function add(n:int):int;
        public function Tally();
    }

    [Body] [Closure("doubler")] function (n:int):int;
    [Body] public function run(when:Number):String;

    [Name("Array")] [Name("XML")] [Name("Date")] [Name("errorID")] [Name("fullYearUTC")]
    [Name(id="as3Children", name="AS3::children")] [Name(id="as3Length", name="AS3::length")]
    [Name(id="as3GetUTCFullYear", name="AS3::getUTCFullYear")]
    [String(id="items", value="<r><i>1</i><i>2</i></r>")]
}
