// Player block: native menus and menu items. This platform has no native
// menus: apart from the constructors and the clones, every compiled member is
// a fixed stub (false, null, 0 or -1, or nothing) and neither class keeps any
// state.
// Script number chosen: a free number between its numbered neighbours.
[Script(320)]
[InitScript]
package plumo.display {
    import plumo.events.EventDispatcher;
    import plumo.events.MouseEvent;

    [ClassId(336)] [StoreConstants] [ConstructSuper]
    [native(cls="NativeMenuClass", instance="MenuObject")]
    public class NativeMenu extends EventDispatcher {
        public function NativeMenu();
        public function clone():NativeMenu;
        public static final function get isSupported():Boolean;
        public function get parent():NativeMenu;
        public function get numItems():int;
        public function get items():Array;
        public function set items(itemArray:Array):void;
        public function addItem(item:NativeMenuItem):NativeMenuItem;
        public function removeItem(item:NativeMenuItem):NativeMenuItem;
        public function addItemAt(item:NativeMenuItem, index:int):NativeMenuItem;
        public function containsItem(item:NativeMenuItem):Boolean;
        public function getItemAt(index:int):NativeMenuItem;
        public function removeItemAt(index:int):NativeMenuItem;
        public function getItemByName(name:String):NativeMenuItem;
        public function removeAllItems():void;
        public function getItemIndex(item:NativeMenuItem):int;
        public function setItemIndex(item:NativeMenuItem, index:int):void;
        public function addSubmenuAt(submenu:NativeMenu, index:int, label:String):NativeMenuItem;
        public function addSubmenu(submenu:NativeMenu, label:String):NativeMenuItem;
        public function display(stage:Stage, stageX:Number, stageY:Number):void;
        public function dispatchContextMenuSelect(event:MouseEvent):*;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(343)]
[InitScript]
package plumo.display {
    import plumo.events.EventDispatcher;

    // The constructor ignores its arguments and constructs the dispatcher.
    [ClassId(360)] [StoreConstants] [ConstructSuper]
    [native(cls="NativeMenuItemClass", instance="MenuItemObject")]
    public class NativeMenuItem extends EventDispatcher {
        public function NativeMenuItem(label:String = "", isSeparator:Boolean = false);
        public function clone():NativeMenuItem;
        public function get menu():NativeMenu;
        public function get submenu():NativeMenu;
        public function set submenu(value:NativeMenu):void;
        public function get name():String;
        public function set name(value:String):void;
        public function get label():String;
        public function set label(value:String):void;
        public function get keyEquivalent():String;
        public function set keyEquivalent(value:String):void;
        public function get keyEquivalentModifiers():Array;
        public function set keyEquivalentModifiers(value:Array):void;
        public function get isSeparator():Boolean;
        public function get checked():Boolean;
        public function set checked(value:Boolean):void;
        public function get enabled():Boolean;
        public function set enabled(value:Boolean):void;
        public function get mnemonicIndex():int;
        public function set mnemonicIndex(value:int):void;
        public function get data():Object;
        public function set data(value:Object):void;
    }
}
