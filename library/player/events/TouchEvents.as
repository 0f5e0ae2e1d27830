// Player block, script 256: TouchEvent, one touch point. Its local point
// lives in its native part (natives localX, localY); the rest in private
// slots, the y size before the x size. Native code constructs it with
// "Sbbibnnnnnobbbbb" and sets isRelatedObjectInaccessible afterwards.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(256)]
[InitScript]
package plumo.events {
    import plumo.display.InteractiveObject;

    [ClassId(277)] [StoreConstants] [native(cls="TouchEventClass", instance="TouchEventObject")]
    public class TouchEvent extends Event {
        [Name("isNaN")] [Name("Number")] [Name("NaN")]
        [String("TouchEvent")] [String("touchPointID")] [String("isPrimaryTouchPoint")] [String("localX")]
        [String("localY")] [String("stageX")] [String("stageY")] [String("sizeX")] [String("sizeY")]
        [String("pressure")] [String("relatedObject")] [String("ctrlKey")] [String("altKey")]
        [String("shiftKey")] [String("commandKey")] [String("controlKey")]

        public static const TOUCH_BEGIN:String = "touchBegin";
        public static const TOUCH_END:String = "touchEnd";
        public static const TOUCH_MOVE:String = "touchMove";
        public static const TOUCH_OVER:String = "touchOver";
        public static const TOUCH_OUT:String = "touchOut";
        public static const TOUCH_ROLL_OVER:String = "touchRollOver";
        public static const TOUCH_ROLL_OUT:String = "touchRollOut";
        public static const TOUCH_TAP:String = "touchTap";

        private var m_touchPointID:int;
        private var m_isPrimaryTouchPoint:Boolean;
        private var m_sizeY:Number;
        private var m_sizeX:Number;
        private var m_pressure:Number;
        private var m_relatedObject:InteractiveObject;
        private var m_isRelatedObjectInaccessible:Boolean;
        private var m_ctrlKey:Boolean;
        private var m_altKey:Boolean;
        private var m_shiftKey:Boolean;
        private var m_commandKey:Boolean;
        private var m_controlKey:Boolean;

        [Body] public function TouchEvent(type:String, bubbles:Boolean = true, cancelable:Boolean = false,
                                   touchPointID:int = 0, isPrimaryTouchPoint:Boolean = false,
                                   localX:Number = NaN, localY:Number = NaN, sizeX:Number = NaN,
                                   sizeY:Number = NaN, pressure:Number = NaN,
                                   relatedObject:InteractiveObject = null, ctrlKey:Boolean = false,
                                   altKey:Boolean = false, shiftKey:Boolean = false, commandKey:Boolean = false,
                                   controlKey:Boolean = false);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [Handler(member="TouchEventObject::localX")]
        public native function get localX():Number;
        [Handler(member="TouchEventObject::setLocalX")]
        public native function set localX(value:Number):void;
        [Handler(member="TouchEventObject::localY")]
        public native function get localY():Number;
        [Handler(member="TouchEventObject::setLocalY")]
        public native function set localY(value:Number):void;
        [Handler(member="TouchEventObject::getStageX")]
        private native function getStageX():Number;
        [Handler(member="TouchEventObject::getStageY")]
        private native function getStageY():Number;
        [Handler(member="TouchEventObject::updateAfterEvent")]
        public native function updateAfterEvent():void;
        [GetSlot("m_touchPointID")] public function get touchPointID():int;
        [SetSlot("m_touchPointID")] public function set touchPointID(value:int):void;
        [GetSlot("m_isPrimaryTouchPoint")] public function get isPrimaryTouchPoint():Boolean;
        [SetSlot("m_isPrimaryTouchPoint")] public function set isPrimaryTouchPoint(value:Boolean):void;
        [GetSlot("m_isRelatedObjectInaccessible")] public function get isRelatedObjectInaccessible():Boolean;
        [SetSlot("m_isRelatedObjectInaccessible")] public function set isRelatedObjectInaccessible(value:Boolean):void;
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
        [GetSlot("m_sizeX")] public function get sizeX():Number;
        [SetSlot("m_sizeX")] public function set sizeX(value:Number):void;
        [GetSlot("m_sizeY")] public function get sizeY():Number;
        [SetSlot("m_sizeY")] public function set sizeY(value:Number):void;
        [GetSlot("m_pressure")] public function get pressure():Number;
        [SetSlot("m_pressure")] public function set pressure(value:Number):void;
        [GetSlot("m_relatedObject")] public function get relatedObject():InteractiveObject;
        [SetSlot("m_relatedObject")] public function set relatedObject(value:InteractiveObject):void;
        [Body] public function get stageX():Number;
        [Body] public function get stageY():Number;
    }
}
