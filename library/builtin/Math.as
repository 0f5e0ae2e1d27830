// Builtin block, script 0: Math (class 16, methods 460 to 481) and the
// script's initializer (482). Every function of Math is native; its static
// initializer only stores the constants.
[Script(0, init=482)]
[InitScript]
[NoBody]
package {
    [native(cls="MathClass", methods="auto")]
    [Slot(1)] [StoreConstants] [ConstructSuper]
    public final class Math {                                                                // #460
        public static const E:Number = 2.718281828459045;
        public static const LN10:Number = 2.302585092994046;
        public static const LN2:Number = 0.6931471805599453;
        public static const LOG10E:Number = 0.4342944819032518;
        public static const LOG2E:Number = 1.4426950408889634;
        public static const PI:Number = 3.141592653589793;
        public static const SQRT1_2:Number = 0.7071067811865476;
        public static const SQRT2:Number = 1.4142135623730951;
        private static const NegInfinity:Number = -Infinity;

        [Handler(member="MathClass::min2")] private static final native function _min(x:Number, y:Number):Number;               // #461
        [Handler(member="MathClass::max2")] private static final native function _max(x:Number, y:Number):Number;               // #462
        [Handler(member="MathClass::abs")] public static final native function abs(x:Number):Number;                           // #463
        [Handler(member="MathClass::acos")] public static final native function acos(x:Number):Number;                          // #464
        [Handler(member="MathClass::asin")] public static final native function asin(x:Number):Number;                          // #465
        [Handler(member="MathClass::atan")] public static final native function atan(x:Number):Number;                          // #466
        [Handler(member="MathClass::ceil")] public static final native function ceil(x:Number):Number;                          // #467
        [Handler(member="MathClass::cos")] public static final native function cos(x:Number):Number;                           // #468
        [Handler(member="MathClass::exp")] public static final native function exp(x:Number):Number;                           // #469
        [Handler(member="MathClass::floor")] public static final native function floor(x:Number):Number;                         // #470
        [Handler(member="MathClass::log")] public static final native function log(x:Number):Number;                           // #471
        [Handler(member="MathClass::round")] public static final native function round(x:Number):Number;                         // #472
        [Handler(member="MathClass::sin")] public static final native function sin(x:Number):Number;                           // #473
        [Handler(member="MathClass::sqrt")] public static final native function sqrt(x:Number):Number;                          // #474
        [Handler(member="MathClass::tan")] public static final native function tan(x:Number):Number;                           // #475
        [Handler(member="MathClass::atan2")] public static final native function atan2(y:Number, x:Number):Number;               // #476
        [Handler(member="MathClass::pow")] public static final native function pow(x:Number, y:Number):Number;                 // #477
        [Handler(direct)] public static final native function max(x:Number = -Infinity, y:Number = -Infinity, ...rest):Number;   // #478
        [Handler(direct)] public static final native function min(x:Number = Infinity, y:Number = Infinity, ...rest):Number;     // #479
        [Handler(member="MathClass::random")] public static final native function random():Number;                                // #480
    }                                                                                        // #481
}
