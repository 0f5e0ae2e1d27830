// Player block, scripts 246, 249, 361 and 110: the focus, context-menu and
// input-method events and the gesture phase names. Native code constructs
// FocusEvent with "SbbobiS" or "Sbbobi" and sets its
// isRelatedObjectInaccessible by name, ContextMenuEvent with "Sbboo" (and
// its isMouseTargetInaccessible by name), and reads IMEEvent's private slot
// m_imeClient by name after the dispatch.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(246)]
[InitScript]
package plumo.events {
    import plumo.display.InteractiveObject;

    [ClassId(264)] [StoreConstants]
    public class FocusEvent extends Event {
        [String("FocusEvent")] [String("relatedObject")] [String("shiftKey")] [String("keyCode")]
        [String("direction")]

        public static const FOCUS_IN:String = "focusIn";
        public static const FOCUS_OUT:String = "focusOut";
        public static const KEY_FOCUS_CHANGE:String = "keyFocusChange";
        public static const MOUSE_FOCUS_CHANGE:String = "mouseFocusChange";

        private var m_relatedObject:InteractiveObject;
        private var m_shiftKey:Boolean;
        private var m_keyCode:uint;
        private var m_isRelatedObjectInaccessible:Boolean;
        private var m_direction:String;

        [Body] public function FocusEvent(type:String, bubbles:Boolean = true, cancelable:Boolean = false,
                                   relatedObject:InteractiveObject = null, shiftKey:Boolean = false,
                                   keyCode:uint = 0, direction:String = "none");
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_relatedObject")] public function get relatedObject():InteractiveObject;
        [SetSlot("m_relatedObject")] public function set relatedObject(value:InteractiveObject):void;
        [GetSlot("m_shiftKey")] public function get shiftKey():Boolean;
        [SetSlot("m_shiftKey")] public function set shiftKey(value:Boolean):void;
        [GetSlot("m_keyCode")] public function get keyCode():uint;
        [SetSlot("m_keyCode")] public function set keyCode(value:uint):void;
        [ApiVersion(662)] [GetSlot("m_isRelatedObjectInaccessible")] public function get isRelatedObjectInaccessible():Boolean;
        [ApiVersion(662)] [SetSlot("m_isRelatedObjectInaccessible")] public function set isRelatedObjectInaccessible(value:Boolean):void;
        [GetSlot("m_direction")] public function get direction():String;
        [SetSlot("m_direction")] public function set direction(value:String):void;
    }
}

[Script(249)]
[InitScript]
package plumo.events {
    import plumo.display.InteractiveObject;

    [ClassId(269)] [StoreConstants]
    public class ContextMenuEvent extends Event {
        [String("ContextMenuEvent")] [String("mouseTarget")] [String("contextMenuOwner")]

        public static const MENU_ITEM_SELECT:String = "menuItemSelect";
        public static const MENU_SELECT:String = "menuSelect";

        private var m_mouseTarget:InteractiveObject;
        private var m_contextMenuOwner:InteractiveObject;
        private var m_isMouseTargetInaccessible:Boolean;

        [Body] public function ContextMenuEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                         mouseTarget:InteractiveObject = null,
                                         contextMenuOwner:InteractiveObject = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("m_mouseTarget")] public function get mouseTarget():InteractiveObject;
        [SetSlot("m_mouseTarget")] public function set mouseTarget(value:InteractiveObject):void;
        [GetSlot("m_contextMenuOwner")] public function get contextMenuOwner():InteractiveObject;
        [SetSlot("m_contextMenuOwner")] public function set contextMenuOwner(value:InteractiveObject):void;
        [ApiVersion(662)] [GetSlot("m_isMouseTargetInaccessible")] public function get isMouseTargetInaccessible():Boolean;
        [ApiVersion(662)] [SetSlot("m_isMouseTargetInaccessible")] public function set isMouseTargetInaccessible(value:Boolean):void;
    }
}

[Script(361)]
[InitScript]
package plumo.events {
    import plumo.text.ime.IIMEClient;

    [ClassId(381)] [StoreConstants]
    public class IMEEvent extends TextEvent {
        [String("IMEEvent")] [String("imeClient")]

        public static const IME_COMPOSITION:String = "imeComposition";
        [ApiVersion(667)] public static const IME_START_COMPOSITION:String = "imeStartComposition";

        private var m_imeClient:IIMEClient;

        [Body] public function IMEEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                 text:String = "", imeClient:IIMEClient = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [ApiVersion(667)] [GetSlot("m_imeClient")] public function get imeClient():IIMEClient;
        [ApiVersion(667)] [SetSlot("m_imeClient")] public function set imeClient(value:IIMEClient):void;
    }
}

[Script(110)]
[InitScript]
package plumo.events {
    [ClassId(127)] [ApiVersion(667)] [StoreConstants] [ConstructSuper]
    public final class GesturePhase {
        public static const BEGIN:String = "begin";
        public static const UPDATE:String = "update";
        public static const END:String = "end";
        public static const ALL:String = "all";
    }
}
