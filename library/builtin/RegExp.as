// Builtin block, script 2: RegExp (class 29, methods 514 to 528) and the
// script's initializer (529). Compiling and matching patterns and the flag
// accessors are native; the compiled half is the text form, `test` and the
// prototype functions.
[Script(2, init=529)]
[InitScript]
[NoBody]
package {
    [native(cls="RegExpClass", instance="RegExpObject", methods="auto")]
    [Slot(1)] [Body] [ConstructSuper]
    public dynamic class RegExp {                                                            // #514
        public static const length:int = 1;

        [Body] [Closure("toString")] function ():String;                                    // #515
        [Body] [Closure("exec")] function (s:* = ""):*;                                      // #516
        [Body] [Closure("test")] function (s:* = ""):Boolean;                                // #517
        [Name("exec")] [Name("test")] [String(id="slash", value="/")]

        [Handler(member="RegExpObject::getSource")] public native function get source():String;                                         // #518
        [Handler(member="RegExpObject::getGlobal")] public native function get global():Boolean;                                        // #519
        [Handler(member="RegExpObject::getIgnoreCase")] public native function get ignoreCase():Boolean;                                    // #520
        [Handler(member="RegExpObject::getMultiline")] public native function get multiline():Boolean;                                     // #521
        [Handler(member="RegExpObject::getLastIndex")] public native function get lastIndex():int;                                         // #522
        [Handler(member="RegExpObject::setLastIndex")] public native function set lastIndex(i:int):void;                                   // #523
        [Handler(member="RegExpObject::getDotall")] public native function get dotall():Boolean;                                        // #524
        [Handler(member="RegExpObject::getExtended")] public native function get extended():Boolean;                                      // #525
        [Handler(member="RegExpObject::exec")] AS3 native function exec(s:String = ""):*;                                          // #526
        [Body] AS3 function test(s:String = ""):Boolean;                                    // #527
        public function RegExp(pattern:* = undefined, options:* = undefined);               // #528
    }
}
