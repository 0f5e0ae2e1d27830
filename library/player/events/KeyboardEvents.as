// Player block, script 248: KeyboardEvent. charCode and four of the
// modifier flags live in its native part (natives), keyCode, keyLocation
// and controlKey in private slots; the constructor sets every one through
// its property. Native code constructs it with "Sbbiiibbbbb" (controlKey
// before commandKey).
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(248)]
[InitScript]
package plumo.events {
    [ClassId(268)] [StoreConstants] [native(cls="KeyboardEventClass", instance="KeyboardEventObject")]
    public class KeyboardEvent extends Event {
        [String("KeyboardEvent")] [String("charCode")] [String("keyCode")] [String("keyLocation")]
        [String("ctrlKey")] [String("altKey")] [String("shiftKey")] [String("controlKey")] [String("commandKey")]

        public static const KEY_DOWN:String = "keyDown";
        public static const KEY_UP:String = "keyUp";

        private var m_keyLocation:uint;
        private var m_keyCode:uint;
        private var m_controlKey:Boolean;

        [Body] public function KeyboardEvent(type:String, bubbles:Boolean = true, cancelable:Boolean = false,
                                      charCode:uint = 0, keyCode:uint = 0, keyLocation:uint = 0,
                                      ctrlKey:Boolean = false, altKey:Boolean = false, shiftKey:Boolean = false,
                                      controlKey:Boolean = false, commandKey:Boolean = false);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [Handler(member="KeyboardEventObject::charCode")]
        public native function get charCode():uint;
        [Handler(member="KeyboardEventObject::setCharCode")]
        public native function set charCode(value:uint):void;
        [Handler(member="KeyboardEventObject::ctrlKey")]
        public native function get ctrlKey():Boolean;
        [Handler(member="KeyboardEventObject::setCtrlKey")]
        public native function set ctrlKey(value:Boolean):void;
        [Handler(member="KeyboardEventObject::altKey")]
        public native function get altKey():Boolean;
        [Handler(member="KeyboardEventObject::setAltKey")]
        public native function set altKey(value:Boolean):void;
        [Handler(member="KeyboardEventObject::shiftKey")]
        public native function get shiftKey():Boolean;
        [Handler(member="KeyboardEventObject::setShiftKey")]
        public native function set shiftKey(value:Boolean):void;
        [Handler(member="KeyboardEventObject::commandKey")]
        public native function get commandKey():Boolean;
        [Handler(member="KeyboardEventObject::setCommandKey")]
        public native function set commandKey(value:Boolean):void;
        [Handler(member="KeyboardEventObject::updateAfterEvent")]
        public native function updateAfterEvent():void;
        [GetSlot("m_keyCode")] public function get keyCode():uint;
        [SetSlot("m_keyCode")] public function set keyCode(value:uint):void;
        [GetSlot("m_keyLocation")] public function get keyLocation():uint;
        [SetSlot("m_keyLocation")] public function set keyLocation(value:uint):void;
        [GetSlot("m_controlKey")] public function get controlKey():Boolean;
        [SetSlot("m_controlKey")] public function set controlKey(value:Boolean):void;
    }
}
