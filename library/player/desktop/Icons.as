// Player block, scripts 154, 345, 379 and 390 to 392: the application's
// icons and the attention requests of a dock icon. Icon keeps an Array of
// bitmaps; InteractiveIcon is made only by the runtime and leaves its
// images and size to its three platform-backed subclasses, whose members
// are native.
[NoBody]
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
    [ClassId(362)] [StoreConstants] [ConstructSuper] [native(cls="IconClass", pending)]
    public class Icon extends EventDispatcher {
        private var _bitmaps:Array = null;
        public function get bitmaps():Array;
        public function set bitmaps(value:Array):void;
    }
}

[Script(379)]
[InitScript]
package plumo.desktop {
    [Name("nativeConstructionOnly")] [Name("throwError")]
    [ClassId(397)] [StoreConstants] [ConstructSuper(temporary)] [native(cls="InteractiveIconClass", pending)]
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
    [ClassId(408)] [StoreConstants] [ConstructSuper] [native(cls="DockIconClass", pending)]
    public class DockIcon extends InteractiveIcon {
        override public native function get bitmaps():Array;
        override public native function set bitmaps(value:Array):void;
        override public native function get width():int;
        override public native function get height():int;
        public native function get menu():NativeMenu;
        public native function set menu(value:NativeMenu):void;
        public native function bounce(priority:String = "informational"):void;
    }
}

[Script(391)]
[InitScript]
package plumo.desktop {
    [ClassId(409)] [StoreConstants] [ConstructSuper] [native(cls="NativeWindowIconClass", pending)]
    public class NativeWindowIcon extends InteractiveIcon {
        override public native function get bitmaps():Array;
        override public native function set bitmaps(value:Array):void;
        override public native function get width():int;
        override public native function get height():int;
    }
}

[Script(392)]
[InitScript]
package plumo.desktop {
    import plumo.display.NativeMenu;
    [ClassId(410)] [StoreConstants] [ConstructSuper] [native(cls="SystemTrayIconClass", pending)]
    public class SystemTrayIcon extends InteractiveIcon {
        public static const MAX_TIP_LENGTH:Number = 63;
        override public native function get bitmaps():Array;
        override public native function set bitmaps(value:Array):void;
        override public native function get width():int;
        override public native function get height():int;
        public native function get tooltip():String;
        public native function set tooltip(value:String):void;
        public native function get menu():NativeMenu;
        public native function set menu(value:NativeMenu):void;
    }
}
