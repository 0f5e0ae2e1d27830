// Builtin block, script 1: Error (class 17, methods 483 to 490) with
// `throwError`, which compiled builtin methods use to raise an error by
// number, and its eleven direct subclasses (classes 18 to 28, methods 491 to
// 512; a static initializer and a constructor each). Closing the script gives
// its initializer, method 513.
[Script(1, init=513)]
[InitScript]
[NoBody]
package {
    [native(cls="errors::ErrorClass", instance="errors::ErrorObject", methods="auto")]
    [Slot(1)] [Body]
    public dynamic class Error {                                                             // #483
        public var message:*;
        public var name:*;
        private var _errorID:int;
        public static const length:int = 1;

        [Body] [Closure("toString")] function ():String;                                     // #484
        [Handler] public static final native function getErrorMessage(index:int):String;               // #485
        [Body] [Closure("placeholder")] function (match:*, position:*, string:*):*;          // #486
        [String(id="placeholderPattern", value="%[0-9]")] [String(id="globalFlag", value="g")]
        [String(id="nameSeparator", value=": ")]
        // The activation holds what the placeholder function finds on its
        // scope chain; its untyped slots start as undefined.
        [NeedActivation] [Body] public static final function throwError(type:Class, index:uint, ...rest):* { // #487
            internal var type:Class;
            internal var index:uint;
            public var rest:Array;
            internal var i:*;
            internal var f:*;
        }
        [Body] public function Error(message:* = "", id:* = 0);                              // #488
        [Handler(member="errors::ErrorObject::getStackTrace")] public native function getStackTrace():String;                                       // #489
        [GetSlot("_errorID")] public function get errorID():int;                             // #490
    }

    [native(cls="errors::DefinitionErrorClass", instance="errors::DefinitionErrorObject", methods="auto")]
    [Slot(2)] [Body]
    public dynamic class DefinitionError extends Error {                                     // #491
        public static const length:int = 1;
        [Body] public function DefinitionError(message:* = "", id:* = 0);                    // #492
    }

    [native(cls="errors::EvalErrorClass", instance="errors::EvalErrorObject", methods="auto")]
    [Slot(3)] [Body]
    public dynamic class EvalError extends Error {                                           // #493
        public static const length:int = 1;
        [Body] public function EvalError(message:* = "", id:* = 0);                          // #494
    }

    [native(cls="errors::RangeErrorClass", instance="errors::RangeErrorObject", methods="auto")]
    [Slot(4)] [Body]
    public dynamic class RangeError extends Error {                                          // #495
        public static const length:int = 1;
        [Body] public function RangeError(message:* = "", id:* = 0);                         // #496
    }

    [native(cls="errors::ReferenceErrorClass", instance="errors::ReferenceErrorObject", methods="auto")]
    [Slot(5)] [Body]
    public dynamic class ReferenceError extends Error {                                      // #497
        public static const length:int = 1;
        [Body] public function ReferenceError(message:* = "", id:* = 0);                     // #498
    }

    [native(cls="errors::SecurityErrorClass", instance="errors::SecurityErrorObject", methods="auto")]
    [Slot(6)] [Body]
    public dynamic class SecurityError extends Error {                                       // #499
        public static const length:int = 1;
        [Body] public function SecurityError(message:* = "", id:* = 0);                      // #500
    }

    [native(cls="errors::SyntaxErrorClass", instance="errors::SyntaxErrorObject", methods="auto")]
    [Slot(7)] [Body]
    public dynamic class SyntaxError extends Error {                                         // #501
        public static const length:int = 1;
        [Body] public function SyntaxError(message:* = "", id:* = 0);                        // #502
    }

    [native(cls="errors::TypeErrorClass", instance="errors::TypeErrorObject", methods="auto")]
    [Slot(8)] [Body]
    public dynamic class TypeError extends Error {                                           // #503
        public static const length:int = 1;
        [Body] public function TypeError(message:* = "", id:* = 0);                          // #504
    }

    [native(cls="errors::URIErrorClass", instance="errors::URIErrorObject", methods="auto")]
    [Slot(9)] [Body]
    public dynamic class URIError extends Error {                                            // #505
        public static const length:int = 1;
        [Body] public function URIError(message:* = "", id:* = 0);                           // #506
    }

    [native(cls="errors::VerifyErrorClass", instance="errors::VerifyErrorObject", methods="auto")]
    [Slot(10)] [Body]
    public dynamic class VerifyError extends Error {                                         // #507
        public static const length:int = 1;
        [Body] public function VerifyError(message:* = "", id:* = 0);                        // #508
    }

    [native(cls="errors::UninitializedErrorClass", instance="errors::UninitializedErrorObject", methods="auto")]
    [Slot(11)] [Body]
    public dynamic class UninitializedError extends Error {                                  // #509
        public static const length:int = 1;
        [Body] public function UninitializedError(message:* = "", id:* = 0);                 // #510
    }

    [native(cls="errors::ArgumentErrorClass", instance="errors::ArgumentErrorObject", methods="auto")]
    [Slot(12)] [Body]
    public dynamic class ArgumentError extends Error {                                       // #511
        public static const length:int = 1;
        [Body] public function ArgumentError(message:* = "", id:* = 0);                      // #512
    }
}
