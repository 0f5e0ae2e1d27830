// Builtin block, script 5: the numeric classes Number (class 5, methods 66 to
// 79), int (class 6, methods 80 to 91) and uint (class 7, methods 92 to 103).
// All text formatting is done by the two private natives of Number; int and
// uint convert to Number and use them.
[Script(continued)]
[NoBody]
package {
    [native(cls="NumberClass", methods="auto")]
    [Slot(8)] [Body] [ConstructSuper]
    public final class Number {                                                              // #66
        public static const length:int = 1;
        public static const NaN:Number = NaN;
        public static const NEGATIVE_INFINITY:Number = -Infinity;
        public static const POSITIVE_INFINITY:Number = Infinity;
        public static const MIN_VALUE:Number = 4.9406564584124654e-324;
        public static const MAX_VALUE:Number = 1.7976931348623157e+308;
        private static const DTOSTR_FIXED:int = 1;
        private static const DTOSTR_PRECISION:int = 2;
        private static const DTOSTR_EXPONENTIAL:int = 3;

        [Body] [Closure("toString")] function (radix:* = 10):String;                               // #67
        [Body] [Closure("valueOf")] function ():*;                                                  // #68
        [Body] [Closure("toExponential")] function (p:* = 0):String;                               // #69
        [Body] [Closure("toPrecision")] function (p:* = 0):String;                                 // #70
        [Body] [Closure("toFixed")] function (p:* = 0):String;                                     // #71

        [Handler] private static final native function _numberToString(n:Number, radix:int):String;   // #72
        [Handler] private static final native function _convert(n:Number, precision:int, mode:int):String;   // #73

        [Body] AS3 function toString(radix:* = 10):String;                                         // #74
        [Body] AS3 function valueOf():Number;                                                      // #75
        [Body] AS3 function toExponential(p:* = 0):String;                                         // #76
        [Body] AS3 function toPrecision(p:* = 0):String;                                           // #77
        [Body] AS3 function toFixed(p:* = 0):String;                                               // #78
        [Name("toExponential")] [Name("toPrecision")] [Name("toFixed")]
        [String(id="numberToStringName", value="Number.prototype.toString")]
        [String(id="numberValueOfName", value="Number.prototype.valueOf")]
        public function Number(value:* = 0);                                                // #79
    }

    [native(cls="IntClass", methods="auto")]
    [Slot(9)] [Body] [ConstructSuper]
    public final class int {                                                                 // #80
        public static const MIN_VALUE:int = -2147483648;
        public static const MAX_VALUE:int = 2147483647;
        public static const length:int = 1;

        [Body] [Closure("toString")] function (radix:* = 10):String;                               // #81
        [Body] [Closure("valueOf")] function ():*;                                                  // #82
        [Body] [Closure("toExponential")] function (p:* = 0):String;                               // #83
        [Body] [Closure("toPrecision")] function (p:* = 0):String;                                 // #84
        [Body] [Closure("toFixed")] function (p:* = 0):String;                                     // #85

        [Body] AS3 function toString(radix:* = 10):String;                                         // #86
        [Body] AS3 function valueOf():int;                                                         // #87
        [Body] AS3 function toExponential(p:* = 0):String;                                         // #88
        [Body] AS3 function toPrecision(p:* = 0):String;                                           // #89
        [Body] AS3 function toFixed(p:* = 0):String;                                               // #90
        [String(id="intToStringName", value="int.prototype.toString")]
        [String(id="intValueOfName", value="int.prototype.valueOf")]
        public function int(value:* = 0);                                                   // #91
    }

    [native(cls="UIntClass", methods="auto")]
    [Slot(10)] [Body] [ConstructSuper]
    public final class uint {                                                                // #92
        public static const MIN_VALUE:uint = 0;
        public static const MAX_VALUE:uint = 4294967295;
        public static const length:int = 1;

        [Body] [Closure("toString")] function (radix:* = 10):String;                               // #93
        [Body] [Closure("valueOf")] function ():*;                                                  // #94
        [Body] [Closure("toExponential")] function (p:* = 0):String;                               // #95
        [Body] [Closure("toPrecision")] function (p:* = 0):String;                                 // #96
        [Body] [Closure("toFixed")] function (p:* = 0):String;                                     // #97

        [Body] AS3 function toString(radix:* = 10):String;                                         // #98
        [Body] AS3 function valueOf():uint;                                                        // #99
        [Body] AS3 function toExponential(p:* = 0):String;                                         // #100
        [Body] AS3 function toPrecision(p:* = 0):String;                                           // #101
        [Body] AS3 function toFixed(p:* = 0):String;                                               // #102
        [String(id="uintToStringName", value="uint.prototype.toString")]
        [String(id="uintValueOfName", value="uint.prototype.valueOf")]
        public function uint(value:* = 0);                                                  // #103
    }
}
