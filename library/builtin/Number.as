// Builtin block, script 5: the numeric classes Number (class 5, methods 66 to
// 79), int (class 6, methods 80 to 91) and uint (class 7, methods 92 to 103).
// All text formatting is done by the two private natives of Number; int and
// uint convert to Number and use them.
[Script(continued)]
[NoBody]
package {
    [native(cls="NumberClass", methods="auto", pending)]
    [Slot(8)] [StoreConstants(temporary)] [ConstructSuper]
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

        [Closure("toString")] function (radix:* = 10):String;                               // #67
        [Closure("valueOf")] function ():*;                                                  // #68
        [Closure("toExponential")] function (p:* = 0):String;                               // #69
        [Closure("toPrecision")] function (p:* = 0):String;                                 // #70
        [Closure("toFixed")] function (p:* = 0):String;                                     // #71

        private static final native function _numberToString(n:Number, radix:int):String;   // #72
        private static final native function _convert(n:Number, precision:int, mode:int):String;   // #73

        AS3 function toString(radix:* = 10):String;                                         // #74
        AS3 function valueOf():Number;                                                      // #75
        AS3 function toExponential(p:* = 0):String;                                         // #76
        AS3 function toPrecision(p:* = 0):String;                                           // #77
        AS3 function toFixed(p:* = 0):String;                                               // #78
        public function Number(value:* = 0);                                                // #79
    }

    [native(cls="IntClass", methods="auto")]
    [Slot(9)] [StoreConstants(temporary)] [ConstructSuper]
    public final class int {                                                                 // #80
        public static const MIN_VALUE:int = -2147483648;
        public static const MAX_VALUE:int = 2147483647;
        public static const length:int = 1;

        [Closure("toString")] function (radix:* = 10):String;                               // #81
        [Closure("valueOf")] function ():*;                                                  // #82
        [Closure("toExponential")] function (p:* = 0):String;                               // #83
        [Closure("toPrecision")] function (p:* = 0):String;                                 // #84
        [Closure("toFixed")] function (p:* = 0):String;                                     // #85

        AS3 function toString(radix:* = 10):String;                                         // #86
        AS3 function valueOf():int;                                                         // #87
        AS3 function toExponential(p:* = 0):String;                                         // #88
        AS3 function toPrecision(p:* = 0):String;                                           // #89
        AS3 function toFixed(p:* = 0):String;                                               // #90
        public function int(value:* = 0);                                                   // #91
    }

    [native(cls="UIntClass", methods="auto")]
    [Slot(10)] [StoreConstants(temporary)] [ConstructSuper]
    public final class uint {                                                                // #92
        public static const MIN_VALUE:uint = 0;
        public static const MAX_VALUE:uint = 4294967295;
        public static const length:int = 1;

        [Closure("toString")] function (radix:* = 10):String;                               // #93
        [Closure("valueOf")] function ():*;                                                  // #94
        [Closure("toExponential")] function (p:* = 0):String;                               // #95
        [Closure("toPrecision")] function (p:* = 0):String;                                 // #96
        [Closure("toFixed")] function (p:* = 0):String;                                     // #97

        AS3 function toString(radix:* = 10):String;                                         // #98
        AS3 function valueOf():uint;                                                        // #99
        AS3 function toExponential(p:* = 0):String;                                         // #100
        AS3 function toPrecision(p:* = 0):String;                                           // #101
        AS3 function toFixed(p:* = 0):String;                                               // #102
        public function uint(value:* = 0);                                                  // #103
    }
}
