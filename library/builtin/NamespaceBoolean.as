// Builtin block, script 5: Namespace (class 3, methods 52 to 59) and Boolean
// (class 4, methods 60 to 65), two sealed value classes whose objects,
// construction and getters are native.
[Script(continued)]
[NoBody]
package {
    [native(cls="NamespaceClass", methods="auto")]
    [Slot(6)] [Body] [ConstructSuper]
    public final class Namespace {                                                           // #52
        public static const length:* = 2;

        [Body] [Closure("valueOf")] function ():String;                                     // #53
        [Body] [Closure("toString")] function ():String;                                    // #54
        [Handler] public native function get prefix():*;                                    // #55
        [Handler] public native function get uri():String;                                  // #56
        [Body] AS3 function valueOf():String;                                               // #57
        [Body] AS3 function toString():String;                                              // #58
        public function Namespace(prefix:* = undefined, uri:* = undefined);                 // #59
    }

    [native(cls="BooleanClass", methods="auto")]
    [Slot(7)] [Body] [ConstructSuper]
    public final class Boolean {                                                             // #60
        public static const length:int = 1;

        [Body] [Closure("toString")] function ():String;                                    // #61
        [Body] [Closure("valueOf")] function ():*;                                           // #62
        [Body] AS3 function toString():String;                                              // #63
        [Body] AS3 function valueOf():Boolean;                                              // #64
        [String(id="booleanToStringName", value="Boolean.prototype.toString")]
        [String(id="booleanValueOfName", value="Boolean.prototype.valueOf")]
        public function Boolean(value:* = undefined);                                       // #65
    }
}
