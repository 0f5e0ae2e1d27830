// Player block, scripts 241, 358, 242, 243 and 252: activity, full-screen,
// sensor and orientation events. The sensor events keep their values in
// public variables; native code constructs AccelerometerEvent with
// "Sbbnnnn" (time stamp first), GeolocationEvent with "Sbbnnnnnnnn" (its
// time stamp converted to int) and StageOrientationEvent with "SbbSS".
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(241)]
[InitScript]
package plumo.events {
    [ClassId(256)] [StoreConstants]
    public class ActivityEvent extends Event {
        [String("ActivityEvent")] [String("activating")]

        public static const ACTIVITY:String = "activity";

        private var m_activating:Boolean;

        [Body] public function ActivityEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                      activating:Boolean = false);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_activating")] public function get activating():Boolean;
        [SetSlot("m_activating")] public function set activating(value:Boolean):void;
    }
}

[Script(358)]
[InitScript]
package plumo.events {
    [ClassId(376)] [StoreConstants]
    public class FullScreenEvent extends ActivityEvent {
        [String("FullScreenEvent")] [String("fullScreen")]

        public static const FULL_SCREEN:String = "fullScreen";

        private var m_fullScreen:Boolean;

        [Body] public function FullScreenEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                        fullScreen:Boolean = false);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_fullScreen")] public function get fullScreen():Boolean;
    }
}

[Script(242)]
[InitScript]
package plumo.events {
    [ClassId(257)] [ApiVersion(667)] [StoreConstants]
    public class AccelerometerEvent extends Event {
        [String("AccelerometerEvent")] [String("timestamp")] [String("accelerationX")] [String("accelerationY")]
        [String("accelerationZ")]

        public static const UPDATE:String = "update";

        public var accelerationX:Number;
        public var accelerationY:Number;
        public var accelerationZ:Number;
        public var timestamp:Number;

        [Body] public function AccelerometerEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                           timestamp:Number = 0, accelerationX:Number = 0,
                                           accelerationY:Number = 0, accelerationZ:Number = 0);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}

[Script(243)]
[InitScript]
package plumo.events {
    [ClassId(258)] [ApiVersion(668)] [StoreConstants]
    public class GeolocationEvent extends Event {
        [String("GeolocationEvent")] [String("latitude")] [String("longitude")] [String("altitude")]
        [String("horizontalAccuracy")] [String("verticalAccuracy")] [String("speed")] [String("heading")]
        [String("timestamp")]

        public static const UPDATE:String = "update";

        public var latitude:Number;
        public var longitude:Number;
        public var altitude:Number;
        public var horizontalAccuracy:Number;
        public var verticalAccuracy:Number;
        public var speed:Number;
        public var heading:Number;
        public var timestamp:int;

        [Body] public function GeolocationEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                         latitude:Number = 0, longitude:Number = 0, altitude:Number = 0,
                                         hAccuracy:Number = 0, vAccuracy:Number = 0, speed:Number = 0,
                                         heading:Number = 0, timestamp:Number = 0);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}

[Script(252)]
[InitScript]
package plumo.events {
    import plumo.geom.Rectangle;

    // The constructor takes no bounds: it stores what the bounds getters
    // answer, null.
    [ClassId(273)] [ApiVersion(668)] [StoreConstants]
    public class StageOrientationEvent extends Event {
        [String("StageOrientationEvent")] [String("beforeOrientation")] [String("afterOrientation")]

        public static const ORIENTATION_CHANGING:String = "orientationChanging";
        public static const ORIENTATION_CHANGE:String = "orientationChange";

        private var m_beforeOrientation:String;
        private var m_afterOrientation:String;
        private var m_beforeBounds:Rectangle;
        private var m_afterBounds:Rectangle;

        [Body] public function StageOrientationEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                              beforeOrientation:String = null, afterOrientation:String = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_beforeOrientation")] public function get beforeOrientation():String;
        [GetSlot("m_afterOrientation")] public function get afterOrientation():String;
        [GetSlot("m_beforeBounds")] public function get beforeBounds():Rectangle;
        [GetSlot("m_afterBounds")] public function get afterBounds():Rectangle;
    }
}
