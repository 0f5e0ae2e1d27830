// Player block, script 368: the interactive object. Its interaction state is
// native; the compiled members are the context-menu machinery: the
// contextMenu property with the menu it builds lazily for text editors, the
// default menu of five clipboard commands (its items kept in private slots,
// each with a closure that runs the application's edit command), the
// listener that prepares and shows the menu on a "contextMenu" event, and
// the methods that fill a clipboard-items record from the focused text field.
// Script number chosen: a free number between its numbered neighbours.
[Script(368)]
[InitScript]
package plumo.display {
    import plumo.accessibility.AccessibilityImplementation;
    import plumo.events.Event;
    import plumo.events.MouseEvent;
    import plumo.ui.ContextMenuClipboardItems;

    // Names and strings the compiled bodies use.
    [String("contextMenu")] [String("select")] [String("clipboardItems")]
    [String("EDIT__CUT")] [String("EDIT__COPY")] [String("EDIT__PASTE")] [String("EDIT__DELETE")]
    [String("EDIT__SELECT_ALL")]
    [Name("addEventListener")] [Name("hasOwnProperty")] [Name("clipboardMenu")] [Name("call")] [Name("link")]
    [Name("nativeApplication")] [Name("addItem")] [Name("enabled")]
    [Name("dispatchContextMenuSelect")] [Name("display")] [Name("stage")] [Name("stageX")] [Name("stageY")]
    [Name("isDefaultPrevented")] [Name("stopPropagation")] [Name("contextMenu")]
    [Name("cut")] [Name("copy")] [Name("paste")] [Name("clear")] [Name("selectAll")]

    [ClassId(386)] [StoreConstants]
    [native(cls="InteractiveObjectClass", instance="InteractiveObject")]
    public class InteractiveObject extends DisplayObject {
        private var m_contextMenu:NativeMenu;
        private var _cutItem:NativeMenuItem;
        private var _copyItem:NativeMenuItem;
        private var _deleteItem:NativeMenuItem;
        private var _pasteItem:NativeMenuItem;
        private var _selectAllItem:NativeMenuItem;
        // The receiver's and the menu's clipboard members, read on plain
        // objects with this class's namespaces open.
        [Name(id="InteractiveObject_openClipboardItems", kind="multiname", name="clipboardItems")]
        [Name(id="InteractiveObject_openConfigureClipboardItems", kind="multiname", name="configureClipboardItems")]

        public function InteractiveObject();
        public function get contextMenu():NativeMenu;
        public function set contextMenu(value:NativeMenu):void;
        // Builds the default menu; its locals live in an activation because
        // it makes the five item closures below.
        [NeedActivation] private function _defaultPP9ContextMenu():NativeMenu {
            internal var menu:NativeMenu;
        }
        // The "select" listeners of the cut, copy, paste, delete and select-all
        // items, in that order.
        [Closure] function (event:Event):void;
        [Closure] function (event:Event):void;
        [Closure] function (event:Event):void;
        [Closure] function (event:Event):void;
        [Closure] function (event:Event):void;
        private function onContextMenuEvent(event:MouseEvent):void;
        // A new clipboard-items record of the context-menu package.
        private function get clipboardItems():ContextMenuClipboardItems;
        private function configureClipboardItems(items:ContextMenuClipboardItems):*;

        [Handler(member="InteractiveObject::constructInteractiveObject")]
        private native function _constructInteractiveObject():void;
        [Handler(member="InteractiveObject::tabEnabled")]
        public native function get tabEnabled():Boolean;
        [Handler(member="InteractiveObject::setTabEnabled")]
        public native function set tabEnabled(value:Boolean):void;
        [Handler(member="InteractiveObject::tabIndex")]
        public native function get tabIndex():int;
        [Handler(member="InteractiveObject::setTabIndex")]
        public native function set tabIndex(value:int):void;
        [Handler(member="InteractiveObject::focusRect")]
        public native function get focusRect():Object;
        [Handler(member="InteractiveObject::setFocusRect")]
        public native function set focusRect(value:Object):void;
        [Handler(member="InteractiveObject::mouseEnabled")]
        public native function get mouseEnabled():Boolean;
        [Handler(member="InteractiveObject::setMouseEnabled")]
        public native function set mouseEnabled(value:Boolean):void;
        [Handler(member="InteractiveObject::doubleClickEnabled")]
        public native function get doubleClickEnabled():Boolean;
        [Handler(member="InteractiveObject::setDoubleClickEnabled")]
        public native function set doubleClickEnabled(value:Boolean):void;
        [Handler(member="InteractiveObject::accessibilityImplementation")]
        public native function get accessibilityImplementation():AccessibilityImplementation;
        [Handler(member="InteractiveObject::setAccessibilityImplementation")]
        public native function set accessibilityImplementation(value:AccessibilityImplementation):void;
        [Handler(member="InteractiveObject::editString")]
        private native function _getEditString(key:String):String;
        [Handler(member="InteractiveObject::setContextMenuOwner")]
        private native function _setContextMenuOwner():void;
        [Handler(member="InteractiveObject::isRichTextEditor")]
        private native function _isRichTextEditor():Boolean;
        [Handler(member="InteractiveObject::textLinkAtMouse")]
        private native function _getTextLinkAtMouse(event:MouseEvent):String;
        [Handler(member="InteractiveObject::textCanCut")]
        private native function _textCanCut():Boolean;
        [Handler(member="InteractiveObject::textCanCopy")]
        private native function _textCanCopy():Boolean;
        [Handler(member="InteractiveObject::textCanPaste")]
        private native function _textCanPaste():Boolean;
        [Handler(member="InteractiveObject::textCanClear")]
        private native function _textCanClear():Boolean;
    }
}
