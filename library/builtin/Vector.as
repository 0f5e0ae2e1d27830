// Builtin block, script 5: the typed vectors of package __AS3__.vec: Vector
// (class 10, methods 215 and 216) and its four specialisations Vector$object,
// Vector$int, Vector$uint and Vector$double (classes 11 to 14, methods 217 to
// 454). The specialisations declare the same members in the same order; only
// the element type, the `type` accessors and `newThisType` of Vector$object
// differ. Element storage and the length-changing primitives are native.
[Script(continued)]
[NoBody]
package __AS3__.vec {
    [native(cls="VectorClass", instance="ObjectVectorObject", methods="auto")]
    [Slot(16)] [StoreConstants] [ConstructSuper]
    public final dynamic class Vector {                                                      // #215
    }                                                                                        // #216

    [native(cls="ObjectVectorClass", instance="ObjectVectorObject", methods="auto")]
    [Slot(17)] [Body]
    internal final dynamic class Vector$object {                                             // #217
        // The prototype functions, in the order of their numbers.
        [Body] [Closure("toString")] function ():String;                                            // #218
        [Body] [Closure("toLocaleString")] function ():String;                                      // #219
        [Body] [Closure("join")] function (separator:* = undefined):String;                         // #220
        [Body] [Closure("concat")] function (...items):*;                                           // #221
        [Body] [Closure("every")] function (callback:*, thisObject:* = undefined):Boolean;          // #222
        [Body] [Closure("filter")] function (callback:*, thisObject:* = undefined):*;               // #223
        [Body] [Closure("forEach")] function (callback:*, thisObject:* = undefined):void;           // #224
        [Body] [Closure("indexOf")] function (searchElement:*, fromIndex:* = undefined):Number;     // #225
        [Body] [Closure("lastIndexOf")] function (searchElement:*, fromIndex:* = undefined):Number; // #226
        [Body] [Closure("map")] function (callback:*, thisObject:* = undefined):*;                  // #227
        [Body] [Closure("pop")] function ():*;                                                      // #228
        [Body] [Closure("push")] function (...items):uint;                                          // #229
        [Body] [Closure("reverse")] function ():*;                                                  // #230
        [Body] [Closure("shift")] function ():*;                                                    // #231
        [Body] [Closure("slice")] function (start:* = undefined, end:* = undefined):*;              // #232
        [Body] [Closure("some")] function (callback:*, thisObject:* = undefined):Boolean;           // #233
        [Body] [Closure("sort")] function (compareFunction:*):*;                                    // #234
        [Body] [Closure("splice")] function (start:*, deleteCount:*, ...items):*;                   // #235
        [Body] [Closure("unshift")] function (...items):uint;                                       // #236
        [Body] private static final function castToThisType(item:*):Vector$object;                  // #237
        [Handler(member="ObjectVectorClass::every")] private static final native function _every(o:*, callback:Function, thisObject:*):Boolean; // #238
        [Handler(member="ObjectVectorClass::forEach")] private static final native function _forEach(o:*, callback:Function, thisObject:*):void; // #239
        [Handler(member="ObjectVectorClass::some")] private static final native function _some(o:*, callback:Function, thisObject:*):Boolean; // #240
        [Handler(member="ObjectVectorClass::sort")] private static final native function _sort(o:*, args:Array):*;                       // #241
        [Body] public function Vector$object(length:uint = 0, fixed:Boolean = false); // #242
        [Handler(member="ObjectVectorObject::setType")] private native function set type(t:Object):void;                                     // #243
        [Handler(member="ObjectVectorObject::getType")] private native function get type():Object;                                           // #244
        [Body] private function newThisType(length:uint = 0):Vector$object;                         // #245
        [Handler(member="ObjectVectorObject::getLength")] public native function get length():uint;                                            // #246
        [Handler(member="ObjectVectorObject::setLength")] public native function set length(value:uint):void;                                  // #247
        [Handler(member="ObjectVectorObject::setFixed")] public native function set fixed(f:Boolean):void;                                    // #248
        [Handler(member="ObjectVectorObject::getFixed")] public native function get fixed():Boolean;                                          // #249
        [Body] AS3 function toString():String;                                                      // #250
        [Body] AS3 function toLocaleString():String;                                                // #251
        [Body] AS3 function join(separator:String = ","):String;                                    // #252
        [Body] private function _concat(items:Array):*;                                             // #253
        [Body] AS3 function every(checker:Function, thisObject:Object = null):Boolean;              // #254
        [Body] AS3 function forEach(eacher:Function, thisObject:Object = null):void;                // #255
        [Body] AS3 function map(mapper:Function, thisObject:Object = null):*;                       // #256
        [Handler(member="ObjectVectorObject::push")] AS3 native function push(...args):uint;                                              // #257
        [Handler(member="ObjectVectorObject::reverse")] private native function _reverse():void;                                             // #258
        [Body] AS3 function some(checker:*, thisObject:Object = null):Boolean;                      // #259
        [Body] private function _slice(start:Number = 0, end:Number = 2147483647):*;                // #260
        [Body] private function _splice(start:*, deleteCount:*, items:Array):*;                     // #261
        [Handler(member="ObjectVectorObject::spliceHelper")] private native function _spliceHelper(insertPoint:uint, insertCount:uint, deleteCount:uint, args:Object, offset:int):void; // #262
        [Body] private function _shift():*;                                                         // #263
        [Handler(member="ObjectVectorObject::unshift")] AS3 native function unshift(...args):uint;                                           // #264
        [Handler(member="ObjectVectorObject::filter")] private native function _filter(callback:Function, thisObject:*):*;                  // #265
        [Handler(member="ObjectVectorObject::map")] private native function _map(callback:Function, thisObject:*):*;                     // #266
        [Body] private function clamp(val:Number, len:uint):uint;                                   // #267
        [Body] AS3 function concat(...items):Vector$object;                                         // #268
        [Body] AS3 function filter(checker:Function, thisObject:Object = null):Vector$object;       // #269
        [Handler(member="ObjectVectorObject::pop")] AS3 native function pop():*;                                                         // #270
        [Body] AS3 function reverse():Vector$object;                                                // #271
        [Body] AS3 function shift():*;                                                              // #272
        [Body] AS3 function slice(start:Number = 0, end:Number = 2147483647):Vector$object;         // #273
        [Body] AS3 function sort(comparefn:*):Vector$object;                                        // #274
        [Body] AS3 function splice(start:Number, deleteCount:Number, ...items):Vector$object;       // #275
        [Body] AS3 function indexOf(value:Object, from:Number = 0):Number;                          // #276
        [Body] AS3 function lastIndexOf(value:Object, from:Number = 2147483647):Number;             // #277
    }

    [native(cls="IntVectorClass", instance="IntVectorObject", methods="auto")]
    [Slot(18)] [Body]
    internal final dynamic class Vector$int {                                                // #278
        // The prototype functions, in the order of their numbers.
        [Body] [Closure("toString")] function ():String;                                            // #279
        [Body] [Closure("toLocaleString")] function ():String;                                      // #280
        [Body] [Closure("join")] function (separator:* = undefined):String;                         // #281
        [Body] [Closure("concat")] function (...items):*;                                           // #282
        [Body] [Closure("every")] function (callback:*, thisObject:* = undefined):Boolean;          // #283
        [Body] [Closure("filter")] function (callback:*, thisObject:* = undefined):*;               // #284
        [Body] [Closure("forEach")] function (callback:*, thisObject:* = undefined):void;           // #285
        [Body] [Closure("indexOf")] function (searchElement:*, fromIndex:* = undefined):Number;     // #286
        [Body] [Closure("lastIndexOf")] function (searchElement:*, fromIndex:* = undefined):Number; // #287
        [Body] [Closure("map")] function (callback:*, thisObject:* = undefined):*;                  // #288
        [Body] [Closure("pop")] function ():*;                                                      // #289
        [Body] [Closure("push")] function (...items):uint;                                          // #290
        [Body] [Closure("reverse")] function ():*;                                                  // #291
        [Body] [Closure("shift")] function ():*;                                                    // #292
        [Body] [Closure("slice")] function (start:* = undefined, end:* = undefined):*;              // #293
        [Body] [Closure("some")] function (callback:*, thisObject:* = undefined):Boolean;           // #294
        [Body] [Closure("sort")] function (compareFunction:*):*;                                    // #295
        [Body] [Closure("splice")] function (start:*, deleteCount:*, ...items):*;                   // #296
        [Body] [Closure("unshift")] function (...items):uint;                                       // #297
        [Body] private static final function castToThisType(item:*):Vector$int;                     // #298
        [Body] private static final function newThisType(length:uint = 0):Vector$int;               // #299
        [Handler(member="IntVectorClass::every")] private static final native function _every(o:*, callback:Function, thisObject:*):Boolean; // #300
        [Handler(member="IntVectorClass::forEach")] private static final native function _forEach(o:*, callback:Function, thisObject:*):void; // #301
        [Handler(member="IntVectorClass::some")] private static final native function _some(o:*, callback:Function, thisObject:*):Boolean; // #302
        [Handler(member="IntVectorClass::sort")] private static final native function _sort(o:*, args:Array):*;                       // #303
        [Body] public function Vector$int(length:uint = 0, fixed:Boolean = false); // #304
        [Handler(member="IntVectorObject::getLength")] public native function get length():uint;                                            // #305
        [Handler(member="IntVectorObject::setLength")] public native function set length(value:uint):void;                                  // #306
        [Handler(member="IntVectorObject::setFixed")] public native function set fixed(f:Boolean):void;                                    // #307
        [Handler(member="IntVectorObject::getFixed")] public native function get fixed():Boolean;                                          // #308
        [Body] AS3 function toString():String;                                                      // #309
        [Body] AS3 function toLocaleString():String;                                                // #310
        [Body] AS3 function join(separator:String = ","):String;                                    // #311
        [Body] private function _concat(items:Array):*;                                             // #312
        [Body] AS3 function every(checker:Function, thisObject:Object = null):Boolean;              // #313
        [Body] AS3 function forEach(eacher:Function, thisObject:Object = null):void;                // #314
        [Body] AS3 function map(mapper:Function, thisObject:Object = null):*;                       // #315
        [Handler(member="IntVectorObject::push")] AS3 native function push(...args):uint;                                              // #316
        [Handler(member="IntVectorObject::reverse")] private native function _reverse():void;                                             // #317
        [Body] AS3 function some(checker:*, thisObject:Object = null):Boolean;                      // #318
        [Body] private function _slice(start:Number = 0, end:Number = 2147483647):*;                // #319
        [Body] private function _splice(start:*, deleteCount:*, items:Array):*;                     // #320
        [Handler(member="IntVectorObject::spliceHelper")] private native function _spliceHelper(insertPoint:uint, insertCount:uint, deleteCount:uint, args:Object, offset:int):void; // #321
        [Body] private function _shift():*;                                                         // #322
        [Handler(member="IntVectorObject::unshift")] AS3 native function unshift(...args):uint;                                           // #323
        [Handler(member="IntVectorObject::filter")] private native function _filter(callback:Function, thisObject:*):*;                  // #324
        [Handler(member="IntVectorObject::map")] private native function _map(callback:Function, thisObject:*):*;                     // #325
        [Body] private function clamp(val:Number, len:uint):uint;                                   // #326
        [Body] AS3 function concat(...items):Vector$int;                                            // #327
        [Body] AS3 function filter(checker:Function, thisObject:Object = null):Vector$int;          // #328
        [Handler(member="IntVectorObject::pop")] AS3 native function pop():int;                                                       // #329
        [Body] AS3 function reverse():Vector$int;                                                   // #330
        [Body] AS3 function shift():int;                                                            // #331
        [Body] AS3 function slice(start:Number = 0, end:Number = 2147483647):Vector$int;            // #332
        [Body] AS3 function sort(comparefn:*):Vector$int;                                           // #333
        [Body] AS3 function splice(start:Number, deleteCount:Number, ...items):Vector$int;          // #334
        [Body] AS3 function indexOf(value:int, from:Number = 0):Number;                             // #335
        [Body] AS3 function lastIndexOf(value:int, from:Number = 2147483647):Number;                // #336
    }

    [native(cls="UIntVectorClass", instance="UIntVectorObject", methods="auto")]
    [Slot(19)] [Body]
    internal final dynamic class Vector$uint {                                               // #337
        // The prototype functions, in the order of their numbers.
        [Body] [Closure("toString")] function ():String;                                            // #338
        [Body] [Closure("toLocaleString")] function ():String;                                      // #339
        [Body] [Closure("join")] function (separator:* = undefined):String;                         // #340
        [Body] [Closure("concat")] function (...items):*;                                           // #341
        [Body] [Closure("every")] function (callback:*, thisObject:* = undefined):Boolean;          // #342
        [Body] [Closure("filter")] function (callback:*, thisObject:* = undefined):*;               // #343
        [Body] [Closure("forEach")] function (callback:*, thisObject:* = undefined):void;           // #344
        [Body] [Closure("indexOf")] function (searchElement:*, fromIndex:* = undefined):Number;     // #345
        [Body] [Closure("lastIndexOf")] function (searchElement:*, fromIndex:* = undefined):Number; // #346
        [Body] [Closure("map")] function (callback:*, thisObject:* = undefined):*;                  // #347
        [Body] [Closure("pop")] function ():*;                                                      // #348
        [Body] [Closure("push")] function (...items):uint;                                          // #349
        [Body] [Closure("reverse")] function ():*;                                                  // #350
        [Body] [Closure("shift")] function ():*;                                                    // #351
        [Body] [Closure("slice")] function (start:* = undefined, end:* = undefined):*;              // #352
        [Body] [Closure("some")] function (callback:*, thisObject:* = undefined):Boolean;           // #353
        [Body] [Closure("sort")] function (compareFunction:*):*;                                    // #354
        [Body] [Closure("splice")] function (start:*, deleteCount:*, ...items):*;                   // #355
        [Body] [Closure("unshift")] function (...items):uint;                                       // #356
        [Body] private static final function castToThisType(item:*):Vector$uint;                    // #357
        [Body] private static final function newThisType(length:uint = 0):Vector$uint;              // #358
        [Handler(member="UIntVectorClass::every")] private static final native function _every(o:*, callback:Function, thisObject:*):Boolean; // #359
        [Handler(member="UIntVectorClass::forEach")] private static final native function _forEach(o:*, callback:Function, thisObject:*):void; // #360
        [Handler(member="UIntVectorClass::some")] private static final native function _some(o:*, callback:Function, thisObject:*):Boolean; // #361
        [Handler(member="UIntVectorClass::sort")] private static final native function _sort(o:*, args:Array):*;                       // #362
        [Body] public function Vector$uint(length:uint = 0, fixed:Boolean = false); // #363
        [Handler(member="UIntVectorObject::getLength")] public native function get length():uint;                                            // #364
        [Handler(member="UIntVectorObject::setLength")] public native function set length(value:uint):void;                                  // #365
        [Handler(member="UIntVectorObject::setFixed")] public native function set fixed(f:Boolean):void;                                    // #366
        [Handler(member="UIntVectorObject::getFixed")] public native function get fixed():Boolean;                                          // #367
        [Body] AS3 function toString():String;                                                      // #368
        [Body] AS3 function toLocaleString():String;                                                // #369
        [Body] AS3 function join(separator:String = ","):String;                                    // #370
        [Body] private function _concat(items:Array):*;                                             // #371
        [Body] AS3 function every(checker:Function, thisObject:Object = null):Boolean;              // #372
        [Body] AS3 function forEach(eacher:Function, thisObject:Object = null):void;                // #373
        [Body] AS3 function map(mapper:Function, thisObject:Object = null):*;                       // #374
        [Handler(member="UIntVectorObject::push")] AS3 native function push(...args):uint;                                              // #375
        [Handler(member="UIntVectorObject::reverse")] private native function _reverse():void;                                             // #376
        [Body] AS3 function some(checker:*, thisObject:Object = null):Boolean;                      // #377
        [Body] private function _slice(start:Number = 0, end:Number = 2147483647):*;                // #378
        [Body] private function _splice(start:*, deleteCount:*, items:Array):*;                     // #379
        [Handler(member="UIntVectorObject::spliceHelper")] private native function _spliceHelper(insertPoint:uint, insertCount:uint, deleteCount:uint, args:Object, offset:int):void; // #380
        [Body] private function _shift():*;                                                         // #381
        [Handler(member="UIntVectorObject::unshift")] AS3 native function unshift(...args):uint;                                           // #382
        [Handler(member="UIntVectorObject::filter")] private native function _filter(callback:Function, thisObject:*):*;                  // #383
        [Handler(member="UIntVectorObject::map")] private native function _map(callback:Function, thisObject:*):*;                     // #384
        [Body] private function clamp(val:Number, len:uint):uint;                                   // #385
        [Body] AS3 function concat(...items):Vector$uint;                                           // #386
        [Body] AS3 function filter(checker:Function, thisObject:Object = null):Vector$uint;         // #387
        [Handler(member="UIntVectorObject::pop")] AS3 native function pop():uint;                                                      // #388
        [Body] AS3 function reverse():Vector$uint;                                                  // #389
        [Body] AS3 function shift():uint;                                                           // #390
        [Body] AS3 function slice(start:Number = 0, end:Number = 2147483647):Vector$uint;           // #391
        [Body] AS3 function sort(comparefn:*):Vector$uint;                                          // #392
        [Body] AS3 function splice(start:Number, deleteCount:Number, ...items):Vector$uint;         // #393
        [Body] AS3 function indexOf(value:uint, from:Number = 0):Number;                            // #394
        [Body] AS3 function lastIndexOf(value:uint, from:Number = 2147483647):Number;               // #395
    }

    [native(cls="DoubleVectorClass", instance="DoubleVectorObject", methods="auto")]
    [Slot(20)] [Body]
    internal final dynamic class Vector$double {                                             // #396
        // The prototype functions, in the order of their numbers.
        [Body] [Closure("toString")] function ():String;                                            // #397
        [Body] [Closure("toLocaleString")] function ():String;                                      // #398
        [Body] [Closure("join")] function (separator:* = undefined):String;                         // #399
        [Body] [Closure("concat")] function (...items):*;                                           // #400
        [Body] [Closure("every")] function (callback:*, thisObject:* = undefined):Boolean;          // #401
        [Body] [Closure("filter")] function (callback:*, thisObject:* = undefined):*;               // #402
        [Body] [Closure("forEach")] function (callback:*, thisObject:* = undefined):void;           // #403
        [Body] [Closure("indexOf")] function (searchElement:*, fromIndex:* = undefined):Number;     // #404
        [Body] [Closure("lastIndexOf")] function (searchElement:*, fromIndex:* = undefined):Number; // #405
        [Body] [Closure("map")] function (callback:*, thisObject:* = undefined):*;                  // #406
        [Body] [Closure("pop")] function ():*;                                                      // #407
        [Body] [Closure("push")] function (...items):uint;                                          // #408
        [Body] [Closure("reverse")] function ():*;                                                  // #409
        [Body] [Closure("shift")] function ():*;                                                    // #410
        [Body] [Closure("slice")] function (start:* = undefined, end:* = undefined):*;              // #411
        [Body] [Closure("some")] function (callback:*, thisObject:* = undefined):Boolean;           // #412
        [Body] [Closure("sort")] function (compareFunction:*):*;                                    // #413
        [Body] [Closure("splice")] function (start:*, deleteCount:*, ...items):*;                   // #414
        [Body] [Closure("unshift")] function (...items):uint;                                       // #415
        [Body] private static final function castToThisType(item:*):Vector$double;                  // #416
        [Body] private static final function newThisType(length:uint = 0):Vector$double;            // #417
        [Handler(member="DoubleVectorClass::every")] private static final native function _every(o:*, callback:Function, thisObject:*):Boolean; // #418
        [Handler(member="DoubleVectorClass::forEach")] private static final native function _forEach(o:*, callback:Function, thisObject:*):void; // #419
        [Handler(member="DoubleVectorClass::some")] private static final native function _some(o:*, callback:Function, thisObject:*):Boolean; // #420
        [Handler(member="DoubleVectorClass::sort")] private static final native function _sort(o:*, args:Array):*;                       // #421
        [Body] public function Vector$double(length:uint = 0, fixed:Boolean = false); // #422
        [Handler(member="DoubleVectorObject::getLength")] public native function get length():uint;                                            // #423
        [Handler(member="DoubleVectorObject::setLength")] public native function set length(value:uint):void;                                  // #424
        [Handler(member="DoubleVectorObject::setFixed")] public native function set fixed(f:Boolean):void;                                    // #425
        [Handler(member="DoubleVectorObject::getFixed")] public native function get fixed():Boolean;                                          // #426
        [Body] AS3 function toString():String;                                                      // #427
        [Body] AS3 function toLocaleString():String;                                                // #428
        [Body] AS3 function join(separator:String = ","):String;                                    // #429
        [Body] private function _concat(items:Array):*;                                             // #430
        [Body] AS3 function every(checker:Function, thisObject:Object = null):Boolean;              // #431
        [Body] AS3 function forEach(eacher:Function, thisObject:Object = null):void;                // #432
        [Body] AS3 function map(mapper:Function, thisObject:Object = null):*;                       // #433
        [Handler(member="DoubleVectorObject::push")] AS3 native function push(...args):uint;                                              // #434
        [Handler(member="DoubleVectorObject::reverse")] private native function _reverse():void;                                             // #435
        [Body] AS3 function some(checker:*, thisObject:Object = null):Boolean;                      // #436
        [Body] private function _slice(start:Number = 0, end:Number = 2147483647):*;                // #437
        [Body] private function _splice(start:*, deleteCount:*, items:Array):*;                     // #438
        [Handler(member="DoubleVectorObject::spliceHelper")] private native function _spliceHelper(insertPoint:uint, insertCount:uint, deleteCount:uint, args:Object, offset:int):void; // #439
        [Body] private function _shift():*;                                                         // #440
        [Handler(member="DoubleVectorObject::unshift")] AS3 native function unshift(...args):uint;                                           // #441
        [Handler(member="DoubleVectorObject::filter")] private native function _filter(callback:Function, thisObject:*):*;                  // #442
        [Handler(member="DoubleVectorObject::map")] private native function _map(callback:Function, thisObject:*):*;                     // #443
        [Body] private function clamp(val:Number, len:uint):uint;                                   // #444
        [Body] AS3 function concat(...items):Vector$double;                                         // #445
        [Body] AS3 function filter(checker:Function, thisObject:Object = null):Vector$double;       // #446
        [Handler(member="DoubleVectorObject::pop")] AS3 native function pop():Number;                                                    // #447
        [Body] AS3 function reverse():Vector$double;                                                // #448
        [Body] AS3 function shift():Number;                                                         // #449
        [Body] AS3 function slice(start:Number = 0, end:Number = 2147483647):Vector$double;         // #450
        [Body] AS3 function sort(comparefn:*):Vector$double;                                        // #451
        [Body] AS3 function splice(start:Number, deleteCount:Number, ...items):Vector$double;       // #452
        [Body] AS3 function indexOf(value:Number, from:Number = 0):Number;                          // #453
        [Body] AS3 function lastIndexOf(value:Number, from:Number = 2147483647):Number;             // #454
    }
}
