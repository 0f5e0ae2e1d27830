// Player block: the pointer and touch classes. Mouse and Multitouch are
// static natives over the player's state behind constructors that only
// construct their base; MouseCursor and MultitouchInputMode name the
// values their natives accept. Class numbers 73 and 74 and scripts 67 and
// 68 are chosen: free numbers between numbered neighbours.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(65)]
[InitScript]
package plumo.ui {
    [ClassId(71)] [StoreConstants] [ConstructSuper] [native(cls="MouseClass")]
    public final class Mouse {
        public function Mouse();
        [Handler(member="MouseClass::hide")]
        public static final native function hide():void;
        [Handler(member="MouseClass::show")]
        public static final native function show():void;
        [Handler(member="MouseClass::supportsCursor")]
        [ApiVersion(667)] public static final native function get supportsCursor():Boolean;
        [Handler(member="MouseClass::cursor")]
        [ApiVersion(662)] public static final native function get cursor():String;
        [Handler(member="MouseClass::setCursor")]
        [ApiVersion(662)] public static final native function set cursor(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(66)]
[InitScript]
package plumo.ui {
    [ClassId(72)] [StoreConstants] [ConstructSuper] [native(cls="MultitouchClass")] [ApiVersion(667)]
    public final class Multitouch {
        public function Multitouch();
        [Handler(member="MultitouchClass::inputMode")]
        public static final native function get inputMode():String;
        [Handler(member="MultitouchClass::setInputMode")]
        public static final native function set inputMode(value:String):void;
        [Handler(member="MultitouchClass::supportsTouchEvents")]
        public static final native function get supportsTouchEvents():Boolean;
        [Handler(member="MultitouchClass::supportsGestureEvents")]
        public static final native function get supportsGestureEvents():Boolean;
        [Handler(member="MultitouchClass::supportedGestures")]
        public static final native function get supportedGestures():Vector.<String>;
        [Handler(member="MultitouchClass::maxTouchPoints")]
        public static final native function get maxTouchPoints():int;
    }
}

[Script(82)]
[InitScript]
package plumo.ui {
    [ClassId(84)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class MultitouchInputMode {
        public static const NONE:String = "none";
        public static const GESTURE:String = "gesture";
        public static const TOUCH_POINT:String = "touchPoint";
    }
}

[Script(83)]
[InitScript]
package plumo.ui {
    [ClassId(85)] [StoreConstants] [ConstructSuper] [ApiVersion(662)]
    public final class MouseCursor {
        public static const AUTO:String = "auto";
        public static const ARROW:String = "arrow";
        public static const BUTTON:String = "button";
        public static const HAND:String = "hand";
        public static const IBEAM:String = "ibeam";
    }
}
