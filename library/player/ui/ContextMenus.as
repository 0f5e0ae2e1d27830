// Player block: the context-menu classes. The phone has no context menu:
// ContextMenu and ContextMenuItem keep their whole surface with inert
// members over the native menu stubs, and the two item sets are records of
// Boolean flags behind accessors. The item sets' constructors store their
// flags' first values (declared on the slots as well) before the Object
// constructor runs; their clones copy the flags through the accessors.
// Class number 171 and scripts 159 and 160 are chosen: free numbers between
// numbered neighbours.

[Script(309)]
[InitScript]
package plumo.ui {
    [ClassId(311)] [StoreConstants]
    public final class ContextMenuBuiltInItems {
        private var _save:Boolean = true;
        private var _zoom:Boolean = true;
        private var _quality:Boolean = true;
        private var _play:Boolean = true;
        private var _loop:Boolean = true;
        private var _rewind:Boolean = true;
        private var _forwardAndBack:Boolean = true;
        private var _print:Boolean = true;

        public function ContextMenuBuiltInItems();
        [GetSlot("_save")] public function get save():Boolean;
        [SetSlot("_save")] public function set save(val:Boolean):void;
        [GetSlot("_zoom")] public function get zoom():Boolean;
        [SetSlot("_zoom")] public function set zoom(val:Boolean):void;
        [GetSlot("_quality")] public function get quality():Boolean;
        [SetSlot("_quality")] public function set quality(val:Boolean):void;
        [GetSlot("_play")] public function get play():Boolean;
        [SetSlot("_play")] public function set play(val:Boolean):void;
        [GetSlot("_loop")] public function get loop():Boolean;
        [SetSlot("_loop")] public function set loop(val:Boolean):void;
        [GetSlot("_rewind")] public function get rewind():Boolean;
        [SetSlot("_rewind")] public function set rewind(val:Boolean):void;
        [GetSlot("_forwardAndBack")] public function get forwardAndBack():Boolean;
        [SetSlot("_forwardAndBack")] public function set forwardAndBack(val:Boolean):void;
        [GetSlot("_print")] public function get print():Boolean;
        [SetSlot("_print")] public function set print(val:Boolean):void;
        public function clone():ContextMenuBuiltInItems;
    }
}

[Script(310)]
[InitScript]
package plumo.ui {
    [ClassId(172)] [StoreConstants] [ApiVersion(662)]
    public final class ContextMenuClipboardItems {
        private var _cut:Boolean;
        private var _copy:Boolean;
        private var _paste:Boolean;
        private var _clear:Boolean;
        private var _selectAll:Boolean = true;

        public function ContextMenuClipboardItems();
        [GetSlot("_cut")] public function get cut():Boolean;
        [SetSlot("_cut")] public function set cut(val:Boolean):void;
        [GetSlot("_copy")] public function get copy():Boolean;
        [SetSlot("_copy")] public function set copy(val:Boolean):void;
        [GetSlot("_paste")] public function get paste():Boolean;
        [SetSlot("_paste")] public function set paste(val:Boolean):void;
        [GetSlot("_clear")] public function get clear():Boolean;
        [SetSlot("_clear")] public function set clear(val:Boolean):void;
        [GetSlot("_selectAll")] public function get selectAll():Boolean;
        [SetSlot("_selectAll")] public function set selectAll(val:Boolean):void;
        public function clone():ContextMenuClipboardItems;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(375)]
[InitScript]
package plumo.ui {
    import plumo.display.NativeMenu;
    import plumo.display.NativeMenuItem;
    import plumo.display.Stage;
    import plumo.net.URLRequest;
    [ClassId(393)] [StoreConstants] [ConstructSuper] [native(cls="ContextMenuClass", instance="ContextMenuObject")]
    public class ContextMenu extends NativeMenu {
        public function ContextMenu();
        public function hideBuiltInItems():void;
        public function get builtInItems():ContextMenuBuiltInItems;
        public function set builtInItems(value:ContextMenuBuiltInItems):void;
        public function get customItems():Array;
        public function set customItems(value:Array):void;
        override public function get numItems():int;
        override public function get items():Array;
        override public function set items(itemArray:Array):void;
        override public function addItemAt(item:NativeMenuItem, index:int):NativeMenuItem;
        override public function containsItem(item:NativeMenuItem):Boolean;
        override public function getItemAt(index:int):NativeMenuItem;
        override public function removeItemAt(index:int):NativeMenuItem;
        override public function getItemIndex(item:NativeMenuItem):int;
        override public function removeAllItems():void;
        public function get link():URLRequest;
        public function set link(value:URLRequest):void;
        public function get clipboardMenu():Boolean;
        public function set clipboardMenu(value:Boolean):void;
        public function get clipboardItems():ContextMenuClipboardItems;
        public function set clipboardItems(value:ContextMenuClipboardItems):void;
        override public function display(stage:Stage, stageX:Number, stageY:Number):void;
        override public function clone():NativeMenu;
        [ApiVersion(667)] public static final function get isSupported():Boolean;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(378)]
[InitScript]
package plumo.ui {
    import plumo.display.NativeMenuItem;
    [ClassId(396)] [StoreConstants] [ConstructSuper] [native(cls="ContextMenuItemClass", instance="ContextMenuItemObject")]
    public class ContextMenuItem extends NativeMenuItem {
        public function ContextMenuItem(caption:String, separatorBefore:Boolean = false, enabled:Boolean = true,
                                        visible:Boolean = true);
        public function get caption():String;
        public function set caption(value:String):void;
        public function get separatorBefore():Boolean;
        public function set separatorBefore(value:Boolean):void;
        public function get visible():Boolean;
        public function set visible(value:Boolean):void;
    }
}
