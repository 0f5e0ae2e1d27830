// Builtin block, script 2: RegExp (class 29, methods 514 to 528) and the
// script's initializer (529). Compiling and matching patterns and the flag
// accessors are native; the compiled half is the text form, `test` and the
// prototype functions.
[Script(2, init=529)]
[InitScript]
[NoBody]
package {
    [native(cls="RegExpClass", instance="RegExpObject", methods="auto", pending)]
    [Slot(1)] [StoreConstants(temporary)] [ConstructSuper]
    public dynamic class RegExp {                                                            // #514
        public static const length:int = 1;

        [Closure("toString")] function ():String;                                           // #515
        [Closure("exec")] function (s:* = ""):*;                                             // #516
        [Closure("test")] function (s:* = ""):Boolean;                                       // #517

        public native function get source():String;                                         // #518
        public native function get global():Boolean;                                        // #519
        public native function get ignoreCase():Boolean;                                    // #520
        public native function get multiline():Boolean;                                     // #521
        public native function get lastIndex():int;                                         // #522
        public native function set lastIndex(i:int):void;                                   // #523
        public native function get dotall():Boolean;                                        // #524
        public native function get extended():Boolean;                                      // #525
        AS3 native function exec(s:String = ""):*;                                          // #526
        AS3 function test(s:String = ""):Boolean;                                           // #527
        public function RegExp(pattern:* = undefined, options:* = undefined);               // #528
    }
}
