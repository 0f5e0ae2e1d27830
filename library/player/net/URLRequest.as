// Player block, script 124 (number chosen: a free number between its
// numbered neighbours): the URL request. Of its members only the header
// filter is declared yet; its untyped element starts undefined.
[NoBody]
[Script(124)]
[InitScript]
package plumo.net {
    [ClassId(130)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    [native(cls="URLRequestClass", pending)]
    public final class URLRequest {
        [NeedActivation] private function filterRequestHeaders(item:*, index:int, array:Array):Boolean {
            internal var item:* = undefined;
            internal var index:int;
            internal var array:Array;
        }
    }
}
