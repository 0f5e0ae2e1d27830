// Player block, scripts 244, 364 and 365: MouseEvent and its screen and
// native-drag forms. MouseEvent's local point lives in its native part
// (natives localX, localY), the rest in private slots; stageX and stageY
// convert through the private natives. Native code constructs MouseEvent
// with "Sbbnnobbbbibbi" and sets isRelatedObjectInaccessible afterwards.
// The two subclasses have no native side.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(244)]
[InitScript]
package plumo.events {
    import plumo.display.InteractiveObject;

    [ClassId(259)] [StoreConstants] [native(cls="MouseEventClass", instance="MouseEventObject")]
    public class MouseEvent extends Event {
        // The stage getters test the local point with isNaN and answer
        // Number.NaN; toString lists these properties.
        [Name("isNaN")] [Name("Number")] [Name("NaN")]
        [String("MouseEvent")] [String("localX")] [String("localY")] [String("stageX")] [String("stageY")]
        [String("relatedObject")] [String("ctrlKey")] [String("altKey")] [String("shiftKey")]
        [String("buttonDown")] [String("delta")] [String("commandKey")] [String("controlKey")]
        [String("clickCount")]

        public static const CLICK:String = "click";
        public static const DOUBLE_CLICK:String = "doubleClick";
        public static const MOUSE_DOWN:String = "mouseDown";
        public static const MOUSE_MOVE:String = "mouseMove";
        public static const MOUSE_OUT:String = "mouseOut";
        public static const MOUSE_OVER:String = "mouseOver";
        public static const MOUSE_UP:String = "mouseUp";
        public static const MOUSE_WHEEL:String = "mouseWheel";
        public static const ROLL_OUT:String = "rollOut";
        public static const ROLL_OVER:String = "rollOver";
        public static const MIDDLE_CLICK:String = "middleClick";
        public static const MIDDLE_MOUSE_DOWN:String = "middleMouseDown";
        public static const MIDDLE_MOUSE_UP:String = "middleMouseUp";
        public static const RIGHT_CLICK:String = "rightClick";
        public static const RIGHT_MOUSE_DOWN:String = "rightMouseDown";
        public static const RIGHT_MOUSE_UP:String = "rightMouseUp";
        public static const CONTEXT_MENU:String = "contextMenu";

        private var m_relatedObject:InteractiveObject;
        private var m_ctrlKey:Boolean;
        private var m_altKey:Boolean;
        private var m_shiftKey:Boolean;
        private var m_buttonDown:Boolean;
        private var m_delta:int;
        private var m_isRelatedObjectInaccessible:Boolean;
        private var m_commandKey:Boolean;
        private var m_controlKey:Boolean;
        private var m_clickCount:int;

        // The local coordinates default to undefined, which their Number
        // type turns into NaN.
        [Body] public function MouseEvent(type:String, bubbles:Boolean = true, cancelable:Boolean = false,
                                   localX:Number = undefined, localY:Number = undefined,
                                   relatedObject:InteractiveObject = null, ctrlKey:Boolean = false,
                                   altKey:Boolean = false, shiftKey:Boolean = false, buttonDown:Boolean = false,
                                   delta:int = 0, commandKey:Boolean = false, controlKey:Boolean = false,
                                   clickCount:int = 0);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [Handler(member="MouseEventObject::localX")]
        public native function get localX():Number;
        [Handler(member="MouseEventObject::setLocalX")]
        public native function set localX(value:Number):void;
        [Handler(member="MouseEventObject::localY")]
        public native function get localY():Number;
        [Handler(member="MouseEventObject::setLocalY")]
        public native function set localY(value:Number):void;
        [Handler(member="MouseEventObject::getStageX")]
        private native function getStageX():Number;
        [Handler(member="MouseEventObject::getStageY")]
        private native function getStageY():Number;
        [Handler(member="MouseEventObject::updateAfterEvent")]
        public native function updateAfterEvent():void;
        [GetSlot("m_relatedObject")] public function get relatedObject():InteractiveObject;
        [SetSlot("m_relatedObject")] public function set relatedObject(value:InteractiveObject):void;
        [GetSlot("m_ctrlKey")] public function get ctrlKey():Boolean;
        [SetSlot("m_ctrlKey")] public function set ctrlKey(value:Boolean):void;
        [GetSlot("m_altKey")] public function get altKey():Boolean;
        [SetSlot("m_altKey")] public function set altKey(value:Boolean):void;
        [GetSlot("m_shiftKey")] public function get shiftKey():Boolean;
        [SetSlot("m_shiftKey")] public function set shiftKey(value:Boolean):void;
        [GetSlot("m_buttonDown")] public function get buttonDown():Boolean;
        [SetSlot("m_buttonDown")] public function set buttonDown(value:Boolean):void;
        [GetSlot("m_isRelatedObjectInaccessible")] public function get isRelatedObjectInaccessible():Boolean;
        [SetSlot("m_isRelatedObjectInaccessible")] public function set isRelatedObjectInaccessible(value:Boolean):void;
        [GetSlot("m_commandKey")] public function get commandKey():Boolean;
        [SetSlot("m_commandKey")] public function set commandKey(value:Boolean):void;
        [GetSlot("m_controlKey")] public function get controlKey():Boolean;
        [SetSlot("m_controlKey")] public function set controlKey(value:Boolean):void;
        [GetSlot("m_delta")] public function get delta():int;
        [SetSlot("m_delta")] public function set delta(value:int):void;
        [GetSlot("m_clickCount")] public function get clickCount():int;
        [Body] public function get stageX():Number;
        [Body] public function get stageY():Number;
    }
}

[Script(364)]
[InitScript]
package plumo.events {
    // Class number chosen: a free number after its base's.
    [ClassId(377)] [StoreConstants]
    public class ScreenMouseEvent extends MouseEvent {
        [String("ScreenMouseEvent")] [String("screenX")] [String("screenY")]

        public static const CLICK:String = "click";
        public static const MOUSE_DOWN:String = "mouseDown";
        public static const MOUSE_UP:String = "mouseUp";
        public static const RIGHT_CLICK:String = "rightClick";
        public static const RIGHT_MOUSE_DOWN:String = "rightMouseDown";
        public static const RIGHT_MOUSE_UP:String = "rightMouseUp";

        private var m_screenX:Number;
        private var m_screenY:Number;

        [Body] public function ScreenMouseEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                         screenX:Number = NaN, screenY:Number = NaN, ctrlKey:Boolean = false,
                                         altKey:Boolean = false, shiftKey:Boolean = false,
                                         buttonDown:Boolean = false, commandKey:Boolean = false,
                                         controlKey:Boolean = false);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_screenX")] public function get screenX():Number;
        [GetSlot("m_screenY")] public function get screenY():Number;
    }
}

[Script(365)]
[InitScript]
package plumo.events {
    import plumo.desktop.Clipboard;
    import plumo.desktop.NativeDragOptions;
    import plumo.display.InteractiveObject;

    // Class number chosen: a free number after its base's.
    [ClassId(378)] [StoreConstants]
    public class NativeDragEvent extends MouseEvent {
        [String("NativeDragEvent")] [String("clipboard")] [String("allowedActions")] [String("dropAction")]

        public static const NATIVE_DRAG_ENTER:String = "nativeDragEnter";
        public static const NATIVE_DRAG_OVER:String = "nativeDragOver";
        public static const NATIVE_DRAG_DROP:String = "nativeDragDrop";
        public static const NATIVE_DRAG_EXIT:String = "nativeDragExit";
        public static const NATIVE_DRAG_START:String = "nativeDragStart";
        public static const NATIVE_DRAG_UPDATE:String = "nativeDragUpdate";
        public static const NATIVE_DRAG_COMPLETE:String = "nativeDragComplete";

        public var clipboard:Clipboard;
        public var allowedActions:NativeDragOptions;
        public var dropAction:String;

        [Body] public function NativeDragEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = true,
                                        localX:Number = NaN, localY:Number = NaN,
                                        relatedObject:InteractiveObject = null, clipboard:Clipboard = null,
                                        allowedActions:NativeDragOptions = null, dropAction:String = null,
                                        controlKey:Boolean = false, altKey:Boolean = false,
                                        shiftKey:Boolean = false, commandKey:Boolean = false);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
    }
}
