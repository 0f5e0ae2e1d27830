// Player block, script 70 (number chosen: a free number between its
// numbered neighbours): the group specifier. Of its members only the
// multicast-address encoder is declared yet; its untyped port starts
// undefined.
[NoBody]
[Script(70)]
[InitScript]
package plumo.net {
    [ClassId(76)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    [native(cls="GroupspecClass", instance="GroupspecObject", pending)]
    public class GroupSpecifier {
        [NeedActivation] private static function encodeIPMulticastAddress(address:String, port:*, source:String):String {
            internal var address:String;
            internal var port:* = undefined;
            internal var source:String;
            internal var val:String;
        }
    }
}
