// Builtin block, script 5: String (class 8, methods 104 to 155). The work on
// characters is native; the compiled methods convert the receiver and the
// arguments, pick the native and join the pieces of `concat`.
[Script(continued)]
[NoBody]
package {
    [native(cls="StringClass", methods="auto")]
    [Slot(11)] [Body] [ConstructSuper]
    public final class String {                                                              // #104
        public static const length:int = 1;

        // Stored on the class object itself (it stays enumerable).
        [Body] [Closure("fromCharCode")] function (...rest):*;                                     // #105

        // The prototype functions, in the order of their numbers.
        [Body] [Closure("indexOf")] function (s:String = "undefined", i:Number = 0):int;           // #106
        [Body] [Closure("lastIndexOf")] function (s:String = "undefined", i:Number = 2147483647):int;   // #107
        [Body] [Closure("charAt")] function (i:Number = 0):String;                                 // #108
        [Body] [Closure("charCodeAt")] function (i:Number = 0):Number;                             // #109
        [Body] [Closure("concat")] function (...args):String;                                      // #110
        [Body] [Closure("localeCompare")] function (other:String = undefined):int;                 // #111
        [Body] [Closure("match")] function (p:* = undefined):Array;                                // #112
        [Body] [Closure("replace")] function (p:* = undefined, repl:* = undefined):String;         // #113
        [Body] [Closure("search")] function (p:* = undefined):int;                                 // #114
        [Body] [Closure("slice")] function (start:Number = 0, end:Number = 2147483647):String;     // #115
        [Body] [Closure("split")] function (delim:* = undefined, limit:* = 4294967295):Array;      // #116
        [Body] [Closure("substring")] function (start:Number = 0, end:Number = 2147483647):String; // #117
        [Body] [Closure("substr")] function (start:Number = 0, len:Number = 2147483647):String;    // #118
        [Body] [Closure("toLowerCase")] function ():String;                                        // #119
        [Body] [Closure("toUpperCase")] function ():String;                                        // #120
        [Body] [Closure("toString")] function ():String;                                           // #121
        [Body] [Closure("valueOf")] function ():*;                                                  // #122

        // The public names of the prototype functions and of the class-side fromCharCode.
        [Name("fromCharCode")] [Name("charAt")] [Name("charCodeAt")] [Name("localeCompare")] [Name("match")]
        [Name("replace")] [Name("search")] [Name("split")] [Name("substring")] [Name("substr")]
        [Name("toLocaleLowerCase")] [Name("toLowerCase")] [Name("toLocaleUpperCase")] [Name("toUpperCase")]
        [String(id="stringToStringName", value="String.prototype.toString")]
        [String(id="stringValueOfName", value="String.prototype.valueOf")]
        [Handler(member="StringClass::fromCharCode")] AS3 static final native function fromCharCode(...charcodes):String;                 // #123
        [Handler(member="StringClass::match")] private static final native function _match(s:String, p:*):Array;                   // #124
        [Handler(member="StringClass::replace")] private static final native function _replace(s:String, p:*, repl:*):String;        // #125
        [Handler(member="StringClass::search")] private static final native function _search(s:String, p:*):int;                    // #126
        [Handler(member="StringClass::split")] private static final native function _split(s:String, delim:*, limit:uint):Array;   // #127

        [Handler(member="StringClass::length")] public native function get length():int;                                            // #128
        [Handler(member="StringClass::indexOfInt")] private native function _indexOf(s:String, i:int = 0):int;                          // #129
        [Handler(member="StringClass::indexOf")] AS3 native function indexOf(s:String = "undefined", i:Number = 0):int;              // #130
        [Handler(member="StringClass::lastIndexOfInt")] private native function _lastIndexOf(s:String, i:int = 2147483647):int;             // #131
        [Handler(member="StringClass::lastIndexOf")] AS3 native function lastIndexOf(s:String = "undefined", i:Number = 2147483647):int; // #132
        [Handler(member="StringClass::charAtInt")] private native function _charAt(i:int = 0):String;                                  // #133
        [Handler(member="StringClass::charAt")] AS3 native function charAt(i:Number = 0):String;                                    // #134
        [Handler(member="StringClass::charCodeAtInt")] private native function _charCodeAt(i:int = 0):Number;                              // #135
        [Handler(member="StringClass::charCodeAt")] AS3 native function charCodeAt(i:Number = 0):Number;                                // #136
        [Body] AS3 function concat(...args):String;                                                // #137
        [Handler(member="StringClass::localeCompare")] AS3 native function localeCompare(other:String = undefined):int;                    // #138
        [Body] AS3 function match(p:* = undefined):Array;                                          // #139
        [Body] AS3 function replace(p:* = undefined, repl:* = undefined):String;                   // #140
        [Body] AS3 function search(p:* = undefined):int;                                           // #141
        [Handler(member="StringClass::sliceInt")] private native function _slice(start:int = 0, end:int = 2147483647):String;         // #142
        [Handler(member="StringClass::slice")] AS3 native function slice(start:Number = 0, end:Number = 2147483647):String;        // #143
        [Body] AS3 function split(delim:* = undefined, limit:* = 4294967295):Array;                // #144
        [Handler(member="StringClass::substringInt")] private native function _substring(start:int = 0, end:int = 2147483647):String;    // #145
        [Handler(member="StringClass::substring")] AS3 native function substring(start:Number = 0, end:Number = 2147483647):String;    // #146
        [Handler(member="StringClass::substrInt")] private native function _substr(start:int = 0, len:int = 2147483647):String;        // #147
        [Handler(member="StringClass::substr")] AS3 native function substr(start:Number = 0, len:Number = 2147483647):String;       // #148
        [Handler(member="StringClass::toLowerCase")] AS3 native function toLowerCase():String;                                           // #149
        [Body] AS3 function toLocaleLowerCase():String;                                            // #150
        [Handler(member="StringClass::toUpperCase")] AS3 native function toUpperCase():String;                                           // #151
        [Body] AS3 function toLocaleUpperCase():String;                                            // #152
        [Body] AS3 function toString():String;                                                     // #153
        [Body] AS3 function valueOf():String;                                                      // #154
        public function String(value:* = "");                                               // #155
    }
}
