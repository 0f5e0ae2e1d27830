// Player block, scripts 257, 362 and 363: the gesture events. Their local
// points (and the tap point of a press-and-tap) live in native parts; the
// phase, the modifier keys and the transform values in private slots. The
// local coordinates default to 0. Native code constructs them with
// "SbbSnnbbbbb", "SbbSnnnnbbbbb" and "SbbSnnnnnnnbbbbb".
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(257)]
[InitScript]
package plumo.events {
    [ClassId(278)] [StoreConstants] [native(cls="GestureEventClass", instance="GestureEventObject")]
    public class GestureEvent extends Event {
        [Name("isNaN")] [Name("Number")] [Name("NaN")]
        [String("GestureEvent")] [String("phase")] [String("localX")] [String("localY")] [String("stageX")]
        [String("stageY")] [String("ctrlKey")] [String("altKey")] [String("shiftKey")] [String("commandKey")]
        [String("controlKey")]

        public static const GESTURE_TWO_FINGER_TAP:String = "gestureTwoFingerTap";

        private var m_phase:String;
        private var m_ctrlKey:Boolean;
        private var m_altKey:Boolean;
        private var m_shiftKey:Boolean;
        private var m_commandKey:Boolean;
        private var m_controlKey:Boolean;

        [Body] public function GestureEvent(type:String, bubbles:Boolean = true, cancelable:Boolean = false,
                                     phase:String = null, localX:Number = 0, localY:Number = 0,
                                     ctrlKey:Boolean = false, altKey:Boolean = false, shiftKey:Boolean = false,
                                     commandKey:Boolean = false, controlKey:Boolean = false);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [Handler(member="GestureEventObject::localX")]
        public native function get localX():Number;
        [Handler(member="GestureEventObject::setLocalX")]
        public native function set localX(value:Number):void;
        [Handler(member="GestureEventObject::localY")]
        public native function get localY():Number;
        [Handler(member="GestureEventObject::setLocalY")]
        public native function set localY(value:Number):void;
        [Handler(member="GestureEventObject::getStageX")]
        private native function getStageX():Number;
        [Handler(member="GestureEventObject::getStageY")]
        private native function getStageY():Number;
        [Handler(member="GestureEventObject::updateAfterEvent")]
        public native function updateAfterEvent():void;
        [GetSlot("m_phase")] public function get phase():String;
        [SetSlot("m_phase")] public function set phase(value:String):void;
        [GetSlot("m_ctrlKey")] public function get ctrlKey():Boolean;
        [SetSlot("m_ctrlKey")] public function set ctrlKey(value:Boolean):void;
        [GetSlot("m_altKey")] public function get altKey():Boolean;
        [SetSlot("m_altKey")] public function set altKey(value:Boolean):void;
        [GetSlot("m_shiftKey")] public function get shiftKey():Boolean;
        [SetSlot("m_shiftKey")] public function set shiftKey(value:Boolean):void;
        [GetSlot("m_commandKey")] public function get commandKey():Boolean;
        [SetSlot("m_commandKey")] public function set commandKey(value:Boolean):void;
        [GetSlot("m_controlKey")] public function get controlKey():Boolean;
        [SetSlot("m_controlKey")] public function set controlKey(value:Boolean):void;
        [Body] public function get stageX():Number;
        [Body] public function get stageY():Number;
    }
}

[Script(362)]
[InitScript]
package plumo.events {
    [ClassId(382)] [StoreConstants] [native(cls="PressAndTapGestureEventClass", instance="PressAndTapGestureEventObject")]
    public class PressAndTapGestureEvent extends GestureEvent {
        [Name("isNaN")] [Name("Number")] [Name("NaN")]
        [String("PressAndTapGestureEvent")] [String("tapLocalX")] [String("tapLocalY")]

        public static const GESTURE_PRESS_AND_TAP:String = "gesturePressAndTap";

        [Body] public function PressAndTapGestureEvent(type:String, bubbles:Boolean = true, cancelable:Boolean = false,
                                                phase:String = null, localX:Number = 0, localY:Number = 0,
                                                tapLocalX:Number = 0, tapLocalY:Number = 0,
                                                ctrlKey:Boolean = false, altKey:Boolean = false,
                                                shiftKey:Boolean = false, commandKey:Boolean = false,
                                                controlKey:Boolean = false);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [Handler(member="PressAndTapGestureEventObject::tapLocalX")]
        public native function get tapLocalX():Number;
        [Handler(member="PressAndTapGestureEventObject::setTapLocalX")]
        public native function set tapLocalX(value:Number):void;
        [Handler(member="PressAndTapGestureEventObject::tapLocalY")]
        public native function get tapLocalY():Number;
        [Handler(member="PressAndTapGestureEventObject::setTapLocalY")]
        public native function set tapLocalY(value:Number):void;
        [Handler(member="PressAndTapGestureEventObject::getTapStageX")]
        private native function getTapStageX():Number;
        [Handler(member="PressAndTapGestureEventObject::getTapStageY")]
        private native function getTapStageY():Number;
        [Body] public function get tapStageX():Number;
        [Body] public function get tapStageY():Number;
    }
}

[Script(363)]
[InitScript]
package plumo.events {
    [ClassId(383)] [StoreConstants] [native(cls="TransformGestureEventClass", instance="TransformGestureEventObject")]
    public class TransformGestureEvent extends GestureEvent {
        [String("TransformGestureEvent")] [String("scaleX")] [String("scaleY")] [String("rotation")]
        [String("offsetX")] [String("offsetY")]

        public static const GESTURE_ZOOM:String = "gestureZoom";
        public static const GESTURE_PAN:String = "gesturePan";
        public static const GESTURE_ROTATE:String = "gestureRotate";
        public static const GESTURE_SWIPE:String = "gestureSwipe";

        private var m_scaleX:Number;
        private var m_scaleY:Number;
        private var m_rotation:Number;
        private var m_offsetX:Number;
        private var m_offsetY:Number;

        [Body] public function TransformGestureEvent(type:String, bubbles:Boolean = true, cancelable:Boolean = false,
                                              phase:String = null, localX:Number = 0, localY:Number = 0,
                                              scaleX:Number = 1.0, scaleY:Number = 1.0, rotation:Number = 0,
                                              offsetX:Number = 0, offsetY:Number = 0, ctrlKey:Boolean = false,
                                              altKey:Boolean = false, shiftKey:Boolean = false,
                                              commandKey:Boolean = false, controlKey:Boolean = false);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_scaleX")] public function get scaleX():Number;
        [SetSlot("m_scaleX")] public function set scaleX(value:Number):void;
        [GetSlot("m_scaleY")] public function get scaleY():Number;
        [SetSlot("m_scaleY")] public function set scaleY(value:Number):void;
        [GetSlot("m_rotation")] public function get rotation():Number;
        [SetSlot("m_rotation")] public function set rotation(value:Number):void;
        [GetSlot("m_offsetX")] public function get offsetX():Number;
        [SetSlot("m_offsetX")] public function set offsetX(value:Number):void;
        [GetSlot("m_offsetY")] public function get offsetY():Number;
        [SetSlot("m_offsetY")] public function set offsetY(value:Number):void;
    }
}
