// Builtin block, script 5: Array (class 9, methods 156 to 214). Most
// operations are private static natives taking the array (or any array-like
// value) first; one native serves both the AS3 method and the generic
// prototype function.
[Script(continued)]
[NoBody]
package {
    [native(cls="ArrayClass", instance="ArrayObject", methods="auto")]
    [Slot(12)] [Body]
    public dynamic class Array {                                                             // #156
        public static const CASEINSENSITIVE:uint = 1;
        public static const DESCENDING:uint = 2;
        public static const UNIQUESORT:uint = 4;
        public static const RETURNINDEXEDARRAY:uint = 8;
        public static const NUMERIC:uint = 16;
        public static const length:int = 1;

        // The prototype functions, in the order of their numbers.
        [Body] [Closure("join")] function (sep:* = undefined):String;                              // #157
        [Body] [Closure("pop")] function ():*;                                                      // #158
        [Body] [Closure("toString")] function ():String;                                           // #159
        [Body] [Closure("toLocaleString")] function ():String;                                     // #160
        [Body] [Closure("push")] function (...args):uint;                                          // #161
        [Body] [Closure("reverse")] function ():*;                                                  // #162
        [Body] [Closure("concat")] function (...args):Array;                                       // #163
        [Body] [Closure("shift")] function ():*;                                                    // #164
        [Body] [Closure("slice")] function (A:* = 0, B:* = 4294967295):Array;                     // #165
        [Body] [Closure("unshift")] function (...args):uint;                                       // #166
        [Body] [Closure("splice")] function (...args):*;                                            // #167
        [Body] [Closure("sort")] function (...args):*;                                              // #168
        [Body] [Closure("sortOn")] function (names:*, options:* = 0, ...ignored):*;                // #169
        [Body] [Closure("indexOf")] function (searchElement:*, fromIndex:* = 0):int;               // #170
        [Body] [Closure("lastIndexOf")] function (searchElement:*, fromIndex:* = 2147483647):int;  // #171
        [Body] [Closure("every")] function (callback:Function, thisObject:* = null):Boolean;       // #172
        [Body] [Closure("filter")] function (callback:Function, thisObject:* = null):Array;        // #173
        [Body] [Closure("forEach")] function (callback:Function, thisObject:* = null):void;        // #174
        [Body] [Closure("map")] function (callback:Function, thisObject:* = null):Array;           // #175
        [Body] [Closure("some")] function (callback:Function, thisObject:* = null):Boolean;        // #176

        // The public names of the prototype functions.
        [Name("join")] [Name("pop")] [Name("push")] [Name("reverse")] [Name("concat")]
        [Name("shift")] [Name("slice")] [Name("unshift")] [Name("splice")] [Name("sort")]
        [Name("sortOn")] [Name("indexOf")] [Name("lastIndexOf")] [Name("every")] [Name("filter")]
        [Name("forEach")] [Name("map")] [Name("some")]
        [String(id="comma", value=",")]

        [Body] private static final function _join(o:*, sep:*):String;                             // #177
        [Handler(member="ArrayClass::pop")] private static final native function _pop(o:*):*;                                   // #178
        [Handler(member="ArrayClass::reverse")] private static final native function _reverse(o:*):*;                               // #179
        [Handler(member="ArrayClass::concat")] private static final native function _concat(o:*, args:Array):Array;               // #180
        [Handler(member="ArrayClass::shift")] private static final native function _shift(o:*):*;                                 // #181
        [Handler(member="ArrayClass::slice")] private static final native function _slice(o:*, A:Number, B:Number):Array;        // #182
        [Handler(member="ArrayClass::unshift")] private static final native function _unshift(o:*, args:Array):uint;               // #183
        [Handler(member="ArrayClass::splice")] private static final native function _splice(o:*, args:Array):Array;               // #184
        [Handler(member="ArrayClass::sort")] private static final native function _sort(o:*, args:Array):*;                     // #185
        [Handler(member="ArrayClass::sortOn")] private static final native function _sortOn(o:*, names:*, options:*):*;           // #186
        [Handler(member="ArrayClass::indexOf")] private static final native function _indexOf(o:*, searchElement:*, fromIndex:int):int;   // #187
        [Handler(member="ArrayClass::lastIndexOf")] private static final native function _lastIndexOf(o:*, searchElement:*, fromIndex:int = 0):int;   // #188
        [Handler(member="ArrayClass::every")] private static final native function _every(o:*, callback:Function, thisObject:*):Boolean;   // #189
        [Handler(member="ArrayClass::filter")] private static final native function _filter(o:*, callback:Function, thisObject:*):Array;    // #190
        [Handler(member="ArrayClass::forEach")] private static final native function _forEach(o:*, callback:Function, thisObject:*):void;    // #191
        [Handler(member="ArrayClass::map")] private static final native function _map(o:*, callback:Function, thisObject:*):Array;       // #192
        [Handler(member="ArrayClass::some")] private static final native function _some(o:*, callback:Function, thisObject:*):Boolean;    // #193

        [Handler(member="ArrayObject::getLength")] public native function get length():uint;                                           // #194
        [Handler(member="ArrayObject::setLength")] public native function set length(newLength:uint):void;                             // #195
        [Body] public function Array(...args);                         // #196
        [Body] AS3 function join(sep:* = undefined):String;                                        // #197
        [Handler(member="ArrayObject::pop")] AS3 native function pop():*;                                                        // #198
        [Handler(member="ArrayObject::push")] AS3 native function push(...args):uint;                                             // #199
        [Body] AS3 function reverse():Array;                                                       // #200
        [Body] AS3 function concat(...args):Array;                                                 // #201
        [Body] AS3 function shift():*;                                                             // #202
        [Body] AS3 function slice(A:* = 0, B:* = 4294967295):Array;                               // #203
        [Handler(member="ArrayObject::unshift")] AS3 native function unshift(...args):uint;                                          // #204
        [Body] AS3 function splice(...args):*;                                                     // #205
        [Body] AS3 function sort(...args):*;                                                       // #206
        [Body] AS3 function sortOn(names:*, options:* = 0, ...ignored):*;                         // #207
        [Body] AS3 function indexOf(searchElement:*, fromIndex:* = 0):int;                        // #208
        [Body] AS3 function lastIndexOf(searchElement:*, fromIndex:* = 2147483647):int;           // #209
        [Body] AS3 function every(callback:Function, thisObject:* = null):Boolean;                // #210
        [Body] AS3 function filter(callback:Function, thisObject:* = null):Array;                 // #211
        [Body] AS3 function forEach(callback:Function, thisObject:* = null):void;                 // #212
        [Body] AS3 function map(callback:Function, thisObject:* = null):Array;                    // #213
        [Body] AS3 function some(callback:Function, thisObject:* = null):Boolean;                 // #214
    }
}
