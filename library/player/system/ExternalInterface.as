// Player block, script 41: the external interface. Of its members only
// _callIn is declared yet: its activation holds the call's values for the
// functions it makes; the untyped result starts undefined.
[NoBody]
[Script(41)]
[InitScript]
package plumo.external {
    [ClassId(46)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    [native(cls="ExternalInterfaceClass", pending)]
    public final class ExternalInterface {
        [NeedActivation] private static function _callIn(closure:Function, request:String, args:Array):String {
            internal var closure:Function;
            internal var request:String;
            internal var args:Array;
            internal var arguments:Array;
            internal var oldIgnoreWhitespace:Boolean;
            internal var xml:XML;
            internal var result:* = undefined;
        }
    }
}
