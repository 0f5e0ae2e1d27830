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
    [ClassId(71)] [StoreConstants] [ConstructSuper] [native(cls="MouseClass", pending)]
    public final class Mouse {
        public function Mouse();
        public static final native function hide():void;
        public static final native function show():void;
        [ApiVersion(667)] public static final native function get supportsCursor():Boolean;
        [ApiVersion(662)] public static final native function get cursor():String;
        [ApiVersion(662)] public static final native function set cursor(value:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(66)]
[InitScript]
package plumo.ui {
    [ClassId(72)] [StoreConstants] [ConstructSuper] [native(cls="MultitouchClass", pending)] [ApiVersion(667)]
    public final class Multitouch {
        public function Multitouch();
        public static final native function get inputMode():String;
        public static final native function set inputMode(value:String):void;
        public static final native function get supportsTouchEvents():Boolean;
        public static final native function get supportsGestureEvents():Boolean;
        public static final native function get supportedGestures():Vector.<String>;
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
