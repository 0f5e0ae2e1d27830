// Player block, scripts 154, 345, 379 and 390 to 392: the application's
// icons and the attention requests of a dock icon. Icon keeps an Array of
// bitmaps; InteractiveIcon is made only by the runtime and leaves its
// images and size to its three platform-backed subclasses, whose members
// are native.
[Script(154)]
[InitScript]
package plumo.desktop {
    [ClassId(163)] [StoreConstants] [ConstructSuper]
    public final class NotificationType {
        public static const INFORMATIONAL:String = "informational";
        public static const CRITICAL:String = "critical";
    }
}

[Script(345)]
[InitScript]
package plumo.desktop {
    import plumo.events.EventDispatcher;
    [ClassId(362)] [StoreConstants] [ConstructSuper] [native(cls="IconClass", instance="IconObject")]
    public class Icon extends EventDispatcher {
        private var _bitmaps:Array = null;
        [GetSlot("_bitmaps")] public function get bitmaps():Array;
        [SetSlot("_bitmaps")] public function set bitmaps(value:Array):void;
    }
}

[Script(379)]
[InitScript]
package plumo.desktop {
    [Name("nativeConstructionOnly")] [Name("throwError")]
    [ClassId(397)] [StoreConstants] [native(cls="InteractiveIconClass", instance="InteractiveIconObject")]
    public class InteractiveIcon extends Icon {
        public function InteractiveIcon();
        override public function get bitmaps():Array;
        override public function set bitmaps(value:Array):void;
        public function get width():int;
        public function get height():int;
    }
}

[Script(390)]
[InitScript]
package plumo.desktop {
    import plumo.display.NativeMenu;
    [ClassId(408)] [StoreConstants] [ConstructSuper] [native(cls="DockIconClass", instance="DockIconObject")]
    public class DockIcon extends InteractiveIcon {
        [Handler(member="DockIconObject::bitmaps")]
        override public native function get bitmaps():Array;
        [Handler(member="DockIconObject::setBitmaps")]
        override public native function set bitmaps(value:Array):void;
        [Handler(member="DockIconObject::width")]
        override public native function get width():int;
        [Handler(member="DockIconObject::height")]
        override public native function get height():int;
        [Handler(member="DockIconObject::menu")]
        public native function get menu():NativeMenu;
        [Handler(member="DockIconObject::setMenu")]
        public native function set menu(value:NativeMenu):void;
        [Handler(member="DockIconObject::bounce")]
        public native function bounce(priority:String = "informational"):void;
    }
}

[Script(391)]
[InitScript]
package plumo.desktop {
    [ClassId(409)] [StoreConstants] [ConstructSuper] [native(cls="NativeWindowIconClass", instance="NativeWindowIconObject")]
    public class NativeWindowIcon extends InteractiveIcon {
        [Handler(member="NativeWindowIconObject::bitmaps")]
        override public native function get bitmaps():Array;
        [Handler(member="NativeWindowIconObject::setBitmaps")]
        override public native function set bitmaps(value:Array):void;
        [Handler(member="NativeWindowIconObject::width")]
        override public native function get width():int;
        [Handler(member="NativeWindowIconObject::height")]
        override public native function get height():int;
    }
}

[Script(392)]
[InitScript]
package plumo.desktop {
    import plumo.display.NativeMenu;
    [ClassId(410)] [StoreConstants] [ConstructSuper] [native(cls="SystemTrayIconClass", instance="SystemTrayIconObject")]
    public class SystemTrayIcon extends InteractiveIcon {
        public static const MAX_TIP_LENGTH:Number = 63;
        [Handler(member="SystemTrayIconObject::bitmaps")]
        override public native function get bitmaps():Array;
        [Handler(member="SystemTrayIconObject::setBitmaps")]
        override public native function set bitmaps(value:Array):void;
        [Handler(member="SystemTrayIconObject::width")]
        override public native function get width():int;
        [Handler(member="SystemTrayIconObject::height")]
        override public native function get height():int;
        [Handler(member="SystemTrayIconObject::tooltip")]
        public native function get tooltip():String;
        [Handler(member="SystemTrayIconObject::setTooltip")]
        public native function set tooltip(value:String):void;
        [Handler(member="SystemTrayIconObject::menu")]
        public native function get menu():NativeMenu;
        [Handler(member="SystemTrayIconObject::setMenu")]
        public native function set menu(value:NativeMenu):void;
    }
}
