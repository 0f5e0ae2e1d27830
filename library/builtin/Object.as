// Builtin block, script 5: Object, the root class (class 0, methods 19 to 36).
// Its static initializer only stores `length`; `init` installs the six
// prototype functions once Function exists. The five natives do the work on
// properties. Invariant: the methods keep the order of their numbers.
[Script(continued)]
[NoBody]
package {
    [native(cls="ObjectClass", instance="ScriptObject", methods="auto")]
    [Slot(2)] [StoreConstants]
    public dynamic class Object {                                                            // #19
        public static const length:int = 1;

        [Handler(direct)] private static final native function _hasOwnProperty(o:*, V:String):Boolean;        // #20
        [Handler(direct)] private static final native function _propertyIsEnumerable(o:*, V:String):Boolean; // #21
        [Handler(direct)] static protected final native function _setPropertyIsEnumerable(o:*, V:String, enumerable:Boolean):void;   // #22
        [Handler(direct)] private static final native function _isPrototypeOf(o:*, V:*):Boolean;             // #23
        [Handler(direct)] private static final native function _toString(o:*):String;                         // #24
        [Body] static protected final function _dontEnumPrototype(proto:Object):void;       // #25

        // The prototype functions that `init` stores on Object.prototype.
        [Body] [Closure("hasOwnProperty")] function (V:* = undefined):Boolean;              // #26
        [Body] [Closure("propertyIsEnumerable")] function (V:* = undefined):*;              // #27
        [Body] [Closure("setPropertyIsEnumerable")] function (name:String, enumerable:Boolean):void;   // #28
        [Body] [Closure("isPrototypeOf")] function (V:* = undefined):Boolean;               // #29
        [Body] [Closure("toString")] function ():String;                                    // #30
        [Body] [Closure("valueOf")] function ():*;                                           // #31

        [NeedActivation] [Body] internal static final function init():* {}                  // #32

        [Body] AS3 function isPrototypeOf(V:* = undefined):Boolean;                         // #33
        [Body] AS3 function hasOwnProperty(V:* = undefined):Boolean;                        // #34
        [Body] AS3 function propertyIsEnumerable(V:* = undefined):Boolean;                  // #35

        // The names the compiled bodies of the builtin classes use.
        [Name("prototype")] [Name("toString")] [Name("toLocaleString")] [Name("valueOf")]
        [Name("hasOwnProperty")] [Name("propertyIsEnumerable")] [Name("setPropertyIsEnumerable")]
        [Name("isPrototypeOf")]

        [ConstructSuper] public function Object();                                          // #36
    }
}
