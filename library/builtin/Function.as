// Builtin block, script 5: Class (class 1, methods 37 to 39) and Function
// (class 2, methods 40 to 51). Class only stores its `length`; Function puts
// toString, call and apply on its prototype and makes empty functions for the
// construct operation of its class object. MethodClosure, the third class of
// this family, closes script 5 (MethodClosure.as).
[Script(continued)]
[NoBody]
package {
    [native(cls="ClassClass", instance="ClassClosure", methods="auto")]
    [Slot(3)] [StoreConstants] [ConstructSuper]
    public dynamic class Class {                                                             // #37
        public static const length:int = 1;
        [Handler(member="ClassClosure::getPrototype")] public final native function get prototype():*;   // #38
    }                                                                                        // #39

    [native(cls="FunctionClass", instance="FunctionObject", methods="auto")]
    [Slot(4)] [Body] [ConstructSuper]
    public dynamic class Function {                                                          // #40
        public static const length:int = 1;

        [Body] [Closure("toString")] function ():String;                                    // #41
        [Body] [Closure("call")] function (thisArg:* = undefined, ...args):*;               // #42
        [Body] [Closure("apply")] function (thisArg:* = undefined, argArray:* = undefined):*;   // #43
        [Name("call")] [Name("apply")] [String(id="functionText", value="function Function() {}")]
        [Closure("emptyFunction")] [Body] function ():*;                                     // #44
        [NeedActivation] [Body] private static final function emptyCtor():* {}            // #45

        [Handler(member="FunctionObject::getPrototype")] public native function get prototype():*;   // #46
        [Handler(member="FunctionObject::setPrototype")] public native function set prototype(p:*);   // #47
        [Handler(member="FunctionObject::length")] public native function get length():int;   // #48
        [Handler(direct)] AS3 native function call(thisArg:* = undefined, ...args):*;                         // #49
        [Handler(member="FunctionObject::apply")] AS3 native function apply(thisArg:* = undefined, argArray:* = undefined):*;   // #50
    }                                                                                        // #51
}
