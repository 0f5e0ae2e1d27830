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
    [Slot(1)] [StoreConstants(temporary)] [ConstructSuper]
    public final dynamic class Date {                                                        // #530
        public static const length:int = 7;

        // The 41 prototype functions, in the order of their numbers.
        [Closure("setTime")] function (t:* = undefined):Number;                              // #531
        [Closure("valueOf")] function ():*;                                                  // #532
        [Closure("toString")] function ():String;                                            // #533
        [Closure("toDateString")] function ():String;                                        // #534
        [Closure("toTimeString")] function ():String;                                        // #535
        [Closure("toLocaleString")] function ():String;                                      // #536
        [Closure("toLocaleDateString")] function ():String;                                  // #537
        [Closure("toLocaleTimeString")] function ():String;                                  // #538
        [Closure("toUTCString")] function ():String;                                         // #539
        [Closure("getUTCFullYear")] function ():Number;                                      // #540
        [Closure("getUTCMonth")] function ():Number;                                         // #541
        [Closure("getUTCDate")] function ():Number;                                          // #542
        [Closure("getUTCDay")] function ():Number;                                           // #543
        [Closure("getUTCHours")] function ():Number;                                         // #544
        [Closure("getUTCMinutes")] function ():Number;                                       // #545
        [Closure("getUTCSeconds")] function ():Number;                                       // #546
        [Closure("getUTCMilliseconds")] function ():Number;                                  // #547
        [Closure("getFullYear")] function ():Number;                                         // #548
        [Closure("getMonth")] function ():Number;                                            // #549
        [Closure("getDate")] function ():Number;                                             // #550
        [Closure("getDay")] function ():Number;                                              // #551
        [Closure("getHours")] function ():Number;                                            // #552
        [Closure("getMinutes")] function ():Number;                                          // #553
        [Closure("getSeconds")] function ():Number;                                          // #554
        [Closure("getMilliseconds")] function ():Number;                                     // #555
        [Closure("getTimezoneOffset")] function ():Number;                                   // #556
        [Closure("getTime")] function ():Number;                                             // #557
        [Closure("setFullYear")] [NeedArguments] function (year:* = undefined, month:* = undefined, date:* = undefined):Number; // #558
        [Closure("setMonth")] [NeedArguments] function (month:* = undefined, date:* = undefined):Number; // #559
        [Closure("setDate")] [NeedArguments] function (date:* = undefined):Number;           // #560
        [Closure("setHours")] [NeedArguments] function (hour:* = undefined, min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #561
        [Closure("setMinutes")] [NeedArguments] function (min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #562
        [Closure("setSeconds")] [NeedArguments] function (sec:* = undefined, ms:* = undefined):Number; // #563
        [Closure("setMilliseconds")] [NeedArguments] function (ms:* = undefined):Number;     // #564
        [Closure("setUTCFullYear")] [NeedArguments] function (year:* = undefined, month:* = undefined, date:* = undefined):Number; // #565
        [Closure("setUTCMonth")] [NeedArguments] function (month:* = undefined, date:* = undefined):Number; // #566
        [Closure("setUTCDate")] [NeedArguments] function (date:* = undefined):Number;        // #567
        [Closure("setUTCHours")] [NeedArguments] function (hour:* = undefined, min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #568
        [Closure("setUTCMinutes")] [NeedArguments] function (min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #569
        [Closure("setUTCSeconds")] [NeedArguments] function (sec:* = undefined, ms:* = undefined):Number; // #570
        [Closure("setUTCMilliseconds")] [NeedArguments] function (ms:* = undefined):Number;  // #571

        [Handler(member="DateClass::parse")] public static final native function parse(s:*):Number;                               // #572
        [Handler(member="DateClass::UTC")] public static final native function UTC(year:*, month:*, date:* = 1, hours:* = 0, minutes:* = 0, seconds:* = 0, ms:* = 0, ...rest):Number; // #573

        [Handler(member="DateObject::valueOf")] AS3 native function valueOf():Number;                                                // #574
        [Handler(member="DateObject::toText")] private native function _toString(index:int):String;                                 // #575
        [Handler(member="DateObject::setTime")] private native function _setTime(value:Number):Number;                               // #576
        [Handler(member="DateObject::get")] private native function _get(index:int):Number;                                      // #577
        AS3 function setTime(t:* = undefined):Number;                                        // #578
        AS3 function toString():String;                                                      // #579
        AS3 function toDateString():String;                                                  // #580
        AS3 function toTimeString():String;                                                  // #581
        AS3 function toLocaleString():String;                                                // #582
        AS3 function toLocaleDateString():String;                                            // #583
        AS3 function toLocaleTimeString():String;                                            // #584
        AS3 function toUTCString():String;                                                   // #585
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
        [NeedArguments] AS3 function setFullYear(year:* = undefined, month:* = undefined, date:* = undefined):Number; // #618
        [NeedArguments] AS3 function setMonth(month:* = undefined, date:* = undefined):Number; // #619
        [NeedArguments] AS3 function setDate(date:* = undefined):Number;                     // #620
        [NeedArguments] AS3 function setHours(hour:* = undefined, min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #621
        [NeedArguments] AS3 function setMinutes(min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #622
        [NeedArguments] AS3 function setSeconds(sec:* = undefined, ms:* = undefined):Number; // #623
        [NeedArguments] AS3 function setMilliseconds(ms:* = undefined):Number;               // #624
        [NeedArguments] AS3 function setUTCFullYear(year:* = undefined, month:* = undefined, date:* = undefined):Number; // #625
        [NeedArguments] AS3 function setUTCMonth(month:* = undefined, date:* = undefined):Number; // #626
        [NeedArguments] AS3 function setUTCDate(date:* = undefined):Number;                  // #627
        [NeedArguments] AS3 function setUTCHours(hour:* = undefined, min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #628
        [NeedArguments] AS3 function setUTCMinutes(min:* = undefined, sec:* = undefined, ms:* = undefined):Number; // #629
        [NeedArguments] AS3 function setUTCSeconds(sec:* = undefined, ms:* = undefined):Number; // #630
        [NeedArguments] AS3 function setUTCMilliseconds(ms:* = undefined):Number;            // #631
        public function get fullYear():Number;                                               // #632
        public function set fullYear(value:Number):void;                                     // #633
        public function get month():Number;                                                  // #634
        public function set month(value:Number):void;                                        // #635
        public function get date():Number;                                                   // #636
        public function set date(value:Number):void;                                         // #637
        public function get hours():Number;                                                  // #638
        public function set hours(value:Number):void;                                        // #639
        public function get minutes():Number;                                                // #640
        public function set minutes(value:Number):void;                                      // #641
        public function get seconds():Number;                                                // #642
        public function set seconds(value:Number):void;                                      // #643
        public function get milliseconds():Number;                                           // #644
        public function set milliseconds(value:Number):void;                                 // #645
        public function get fullYearUTC():Number;                                            // #646
        public function set fullYearUTC(value:Number):void;                                  // #647
        public function get monthUTC():Number;                                               // #648
        public function set monthUTC(value:Number):void;                                     // #649
        public function get dateUTC():Number;                                                // #650
        public function set dateUTC(value:Number):void;                                      // #651
        public function get hoursUTC():Number;                                               // #652
        public function set hoursUTC(value:Number):void;                                     // #653
        public function get minutesUTC():Number;                                             // #654
        public function set minutesUTC(value:Number):void;                                   // #655
        public function get secondsUTC():Number;                                             // #656
        public function set secondsUTC(value:Number):void;                                   // #657
        public function get millisecondsUTC():Number;                                        // #658
        public function set millisecondsUTC(value:Number):void;                              // #659
        public function get time():Number;                                                   // #660
        public function set time(value:Number):void;                                         // #661
        public function get timezoneOffset():Number;                                         // #662
        public function get day():Number;                                                    // #663
        public function get dayUTC():Number;                                                 // #664
        public function Date(year:* = undefined, month:* = undefined, date:* = undefined, hours:* = undefined, minutes:* = undefined, seconds:* = undefined, ms:* = undefined); // #665
    }
}
