// Builtin block, script 3: Date (class 30, methods 530 to 665) and the
// script's initializer (666). A date is one native time value; calendar
// arithmetic, time zones, parsing and formatting are native. The compiled
// methods pick the native, shape its arguments and coerce its result; the
// field setters forward the `arguments` list they receive unchanged.
[Script(3, init=666)]
[InitScript]
[NoBody]
package {
    [native(cls="DateClass", instance="DateObject", methods="auto")]
    [Slot(1)] [Body] [ConstructSuper]
    public final dynamic class Date {                                                        // #530
        public static const length:int = 7;

        // The 41 prototype functions, in the order of their numbers.
        [Body] [Closure("setTime")] function (t:* = undefined):Number;                              // #531
        [Body] [Closure("valueOf")] function ():*;                                                  // #532
        [Body] [Closure("toString")] function ():String;                                            // #533
        [Body] [Closure("toDateString")] function ():String;                                        // #534
        [Body] [Closure("toTimeString")] function ():String;                                        // #535
        [Body] [Closure("toLocaleString")] function ():String;                                      // #536
        [Body] [Closure("toLocaleDateString")] function ():String;                                  // #537
        [Body] [Closure("toLocaleTimeString")] function ():String;                                  // #538
        [Body] [Closure("toUTCString")] function ():String;                                         // #539
        [Body] [Closure("getUTCFullYear")] function ():Number;                                      // #540
        [Body] [Closure("getUTCMonth")] function ():Number;                                         // #541
        [Body] [Closure("getUTCDate")] function ():Number;                                          // #542
        [Body] [Closure("getUTCDay")] function ():Number;                                           // #543
        [Body] [Closure("getUTCHours")] function ():Number;                                         // #544
        [Body] [Closure("getUTCMinutes")] function ():Number;                                       // #545
        [Body] [Closure("getUTCSeconds")] function ():Number;                                       // #546
        [Body] [Closure("getUTCMilliseconds")] function ():Number;                                  // #547
        [Body] [Closure("getFullYear")] function ():Number;                                         // #548
        [Body] [Closure("getMonth")] function ():Number;                                            // #549
        [Body] [Closure("getDate")] function ():Number;                                             // #550
        [Body] [Closure("getDay")] function ():Number;                                              // #551
        [Body] [Closure("getHours")] function ():Number;                                            // #552
        [Body] [Closure("getMinutes")] function ():Number;                                          // #553
        [Body] [Closure("getSeconds")] function ():Number;                                          // #554
        [Body] [Closure("getMilliseconds")] function ():Number;                                     // #555
        [Body] [Closure("getTimezoneOffset")] function ():Number;                                   // #556
        [Body] [Closure("getTime")] function ():Number;                                             // #557
        [Body] [Closure("setFullYear")] [NeedArguments] function (year:* = undefined, month:* = undefined, date:* = undefined):Number; // #558
        [Body] [Closure("setMonth")] [NeedArguments] function (month:* = undefined, date:* = undefined):Number; // #559
        [Body] [Closure("setDate")] [NeedArguments] function (date:* = undefined):Number;           // #560
        [Body] [Closure("setHours")] [NeedArguments] function (hour:* = undefined, min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #561
        [Body] [Closure("setMinutes")] [NeedArguments] function (min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #562
        [Body] [Closure("setSeconds")] [NeedArguments] function (sec:* = undefined, ms:* = undefined):Number; // #563
        [Body] [Closure("setMilliseconds")] [NeedArguments] function (ms:* = undefined):Number;     // #564
        [Body] [Closure("setUTCFullYear")] [NeedArguments] function (year:* = undefined, month:* = undefined, date:* = undefined):Number; // #565
        [Body] [Closure("setUTCMonth")] [NeedArguments] function (month:* = undefined, date:* = undefined):Number; // #566
        [Body] [Closure("setUTCDate")] [NeedArguments] function (date:* = undefined):Number;        // #567
        [Body] [Closure("setUTCHours")] [NeedArguments] function (hour:* = undefined, min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #568
        [Body] [Closure("setUTCMinutes")] [NeedArguments] function (min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #569
        [Body] [Closure("setUTCSeconds")] [NeedArguments] function (sec:* = undefined, ms:* = undefined):Number; // #570
        [Body] [Closure("setUTCMilliseconds")] [NeedArguments] function (ms:* = undefined):Number;  // #571

        // The public names of the prototype functions.
        [Name("setTime")] [Name("toDateString")] [Name("toTimeString")] [Name("toLocaleDateString")]
        [Name("toLocaleTimeString")] [Name("toUTCString")] [Name("getUTCFullYear")] [Name("getUTCMonth")]
        [Name("getUTCDate")] [Name("getUTCDay")] [Name("getUTCHours")] [Name("getUTCMinutes")]
        [Name("getUTCSeconds")] [Name("getUTCMilliseconds")] [Name("getFullYear")] [Name("getMonth")]
        [Name("getDate")] [Name("getDay")] [Name("getHours")] [Name("getMinutes")]
        [Name("getSeconds")] [Name("getMilliseconds")] [Name("getTimezoneOffset")] [Name("getTime")]
        [Name("setFullYear")] [Name("setMonth")] [Name("setDate")] [Name("setHours")]
        [Name("setMinutes")] [Name("setSeconds")] [Name("setMilliseconds")] [Name("setUTCFullYear")]
        [Name("setUTCMonth")] [Name("setUTCDate")] [Name("setUTCHours")] [Name("setUTCMinutes")]
        [Name("setUTCSeconds")] [Name("setUTCMilliseconds")]

        [Handler(member="DateClass::parse")] public static final native function parse(s:*):Number;                               // #572
        [Handler(member="DateClass::UTC")] public static final native function UTC(year:*, month:*, date:* = 1, hours:* = 0, minutes:* = 0, seconds:* = 0, ms:* = 0, ...rest):Number; // #573

        [Handler(member="DateObject::valueOf")] AS3 native function valueOf():Number;                                                // #574
        [Handler(member="DateObject::toText")] private native function _toString(index:int):String;                                 // #575
        [Handler(member="DateObject::setTime")] private native function _setTime(value:Number):Number;                               // #576
        [Handler(member="DateObject::get")] private native function _get(index:int):Number;                                      // #577
        [Body] AS3 function setTime(t:* = undefined):Number;                                        // #578
        [Body] AS3 function toString():String;                                                      // #579
        [Body] AS3 function toDateString():String;                                                  // #580
        [Body] AS3 function toTimeString():String;                                                  // #581
        [Body] AS3 function toLocaleString():String;                                                // #582
        [Body] AS3 function toLocaleDateString():String;                                            // #583
        [Body] AS3 function toLocaleTimeString():String;                                            // #584
        [Body] AS3 function toUTCString():String;                                                   // #585
        [Handler(member="DateObject::getField<0>")] AS3 native function getUTCFullYear():Number;                                         // #586
        [Handler(member="DateObject::getField<1>")] AS3 native function getUTCMonth():Number;                                            // #587
        [Handler(member="DateObject::getField<2>")] AS3 native function getUTCDate():Number;                                             // #588
        [Handler(member="DateObject::getField<3>")] AS3 native function getUTCDay():Number;                                              // #589
        [Handler(member="DateObject::getField<4>")] AS3 native function getUTCHours():Number;                                            // #590
        [Handler(member="DateObject::getField<5>")] AS3 native function getUTCMinutes():Number;                                          // #591
        [Handler(member="DateObject::getField<6>")] AS3 native function getUTCSeconds():Number;                                          // #592
        [Handler(member="DateObject::getField<7>")] AS3 native function getUTCMilliseconds():Number;                                     // #593
        [Handler(member="DateObject::getField<8>")] AS3 native function getFullYear():Number;                                            // #594
        [Handler(member="DateObject::getField<9>")] AS3 native function getMonth():Number;                                               // #595
        [Handler(member="DateObject::getField<10>")] AS3 native function getDate():Number;                                                // #596
        [Handler(member="DateObject::getField<11>")] AS3 native function getDay():Number;                                                 // #597
        [Handler(member="DateObject::getField<12>")] AS3 native function getHours():Number;                                               // #598
        [Handler(member="DateObject::getField<13>")] AS3 native function getMinutes():Number;                                             // #599
        [Handler(member="DateObject::getField<14>")] AS3 native function getSeconds():Number;                                             // #600
        [Handler(member="DateObject::getField<15>")] AS3 native function getMilliseconds():Number;                                        // #601
        [Handler(member="DateObject::getField<16>")] AS3 native function getTimezoneOffset():Number;                                      // #602
        [Handler(member="DateObject::getField<17>")] AS3 native function getTime():Number;                                                // #603
        [Handler(member="DateObject::setFields<1>")] private native function _setFullYear(...rest):Number;                                // #604
        [Handler(member="DateObject::setFields<2>")] private native function _setMonth(...rest):Number;                                   // #605
        [Handler(member="DateObject::setFields<3>")] private native function _setDate(...rest):Number;                                    // #606
        [Handler(member="DateObject::setFields<4>")] private native function _setHours(...rest):Number;                                   // #607
        [Handler(member="DateObject::setFields<5>")] private native function _setMinutes(...rest):Number;                                 // #608
        [Handler(member="DateObject::setFields<6>")] private native function _setSeconds(...rest):Number;                                 // #609
        [Handler(member="DateObject::setFields<7>")] private native function _setMilliseconds(...rest):Number;                            // #610
        [Handler(member="DateObject::setFields<-1>")] private native function _setUTCFullYear(...rest):Number;                             // #611
        [Handler(member="DateObject::setFields<-2>")] private native function _setUTCMonth(...rest):Number;                                // #612
        [Handler(member="DateObject::setFields<-3>")] private native function _setUTCDate(...rest):Number;                                 // #613
        [Handler(member="DateObject::setFields<-4>")] private native function _setUTCHours(...rest):Number;                                // #614
        [Handler(member="DateObject::setFields<-5>")] private native function _setUTCMinutes(...rest):Number;                              // #615
        [Handler(member="DateObject::setFields<-6>")] private native function _setUTCSeconds(...rest):Number;                              // #616
        [Handler(member="DateObject::setFields<-7>")] private native function _setUTCMilliseconds(...rest):Number;                         // #617
        [Body] [NeedArguments] AS3 function setFullYear(year:* = undefined, month:* = undefined, date:* = undefined):Number; // #618
        [Body] [NeedArguments] AS3 function setMonth(month:* = undefined, date:* = undefined):Number; // #619
        [Body] [NeedArguments] AS3 function setDate(date:* = undefined):Number;                     // #620
        [Body] [NeedArguments] AS3 function setHours(hour:* = undefined, min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #621
        [Body] [NeedArguments] AS3 function setMinutes(min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #622
        [Body] [NeedArguments] AS3 function setSeconds(sec:* = undefined, ms:* = undefined):Number; // #623
        [Body] [NeedArguments] AS3 function setMilliseconds(ms:* = undefined):Number;               // #624
        [Body] [NeedArguments] AS3 function setUTCFullYear(year:* = undefined, month:* = undefined, date:* = undefined):Number; // #625
        [Body] [NeedArguments] AS3 function setUTCMonth(month:* = undefined, date:* = undefined):Number; // #626
        [Body] [NeedArguments] AS3 function setUTCDate(date:* = undefined):Number;                  // #627
        [Body] [NeedArguments] AS3 function setUTCHours(hour:* = undefined, min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #628
        [Body] [NeedArguments] AS3 function setUTCMinutes(min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #629
        [Body] [NeedArguments] AS3 function setUTCSeconds(sec:* = undefined, ms:* = undefined):Number; // #630
        [Body] [NeedArguments] AS3 function setUTCMilliseconds(ms:* = undefined):Number;            // #631
        [Body] public function get fullYear():Number;                                               // #632
        [Body] public function set fullYear(value:Number):void;                                     // #633
        [Body] public function get month():Number;                                                  // #634
        [Body] public function set month(value:Number):void;                                        // #635
        [Body] public function get date():Number;                                                   // #636
        [Body] public function set date(value:Number):void;                                         // #637
        [Body] public function get hours():Number;                                                  // #638
        [Body] public function set hours(value:Number):void;                                        // #639
        [Body] public function get minutes():Number;                                                // #640
        [Body] public function set minutes(value:Number):void;                                      // #641
        [Body] public function get seconds():Number;                                                // #642
        [Body] public function set seconds(value:Number):void;                                      // #643
        [Body] public function get milliseconds():Number;                                           // #644
        [Body] public function set milliseconds(value:Number):void;                                 // #645
        [Body] public function get fullYearUTC():Number;                                            // #646
        [Body] public function set fullYearUTC(value:Number):void;                                  // #647
        [Body] public function get monthUTC():Number;                                               // #648
        [Body] public function set monthUTC(value:Number):void;                                     // #649
        [Body] public function get dateUTC():Number;                                                // #650
        [Body] public function set dateUTC(value:Number):void;                                      // #651
        [Body] public function get hoursUTC():Number;                                               // #652
        [Body] public function set hoursUTC(value:Number):void;                                     // #653
        [Body] public function get minutesUTC():Number;                                             // #654
        [Body] public function set minutesUTC(value:Number):void;                                   // #655
        [Body] public function get secondsUTC():Number;                                             // #656
        [Body] public function set secondsUTC(value:Number):void;                                   // #657
        [Body] public function get millisecondsUTC():Number;                                        // #658
        [Body] public function set millisecondsUTC(value:Number):void;                              // #659
        [Body] public function get time():Number;                                                   // #660
        [Body] public function set time(value:Number):void;                                         // #661
        [Body] public function get timezoneOffset():Number;                                         // #662
        [Body] public function get day():Number;                                                    // #663
        [Body] public function get dayUTC():Number;                                                 // #664
        public function Date(year:* = undefined, month:* = undefined, date:* = undefined, hours:* = undefined, minutes:* = undefined, seconds:* = undefined, ms:* = undefined); // #665
    }
}
