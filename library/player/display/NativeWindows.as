// Player block: native windows, their creation options, screens and the
// window constants. This platform has no windows besides the application's
// own: every compiled member of NativeWindow but the constructor is a fixed
// stub (false, null or 0, or nothing). NativeWindowInitOptions and Screen are
// native classes whose compiled members are their constructors.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(67)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(73)] [StoreConstants] [ConstructSuper]
    public final class NativeWindowDisplayState {
        public static const NORMAL:String = "normal";
        public static const MAXIMIZED:String = "maximized";
        public static const MINIMIZED:String = "minimized";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(68)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(74)] [StoreConstants] [ConstructSuper]
    public final class NativeWindowResize {
        public static const TOP:String = "T";
        public static const LEFT:String = "L";
        public static const BOTTOM:String = "B";
        public static const RIGHT:String = "R";
        public static const TOP_LEFT:String = "TL";
        public static const TOP_RIGHT:String = "TR";
        public static const BOTTOM_LEFT:String = "BL";
        public static const BOTTOM_RIGHT:String = "BR";
        public static const NONE:String = "";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(69)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(75)] [StoreConstants] [ConstructSuper]
    public final class NativeWindowSystemChrome {
        public static const NONE:String = "none";
        public static const STANDARD:String = "standard";
        public static const ALTERNATE:String = "alternate";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(141)]
[InitScript]
package plumo.display {
    // The options the constructor sets through the native setters, by name.
    [Name("systemChrome")] [Name("transparent")] [Name("resizable")] [Name("maximizable")] [Name("minimizable")]
    [String("standard")]

    [ClassId(151)] [StoreConstants]
    [native(cls="NativeWindowInitOptionsClass", instance="NativeWindowInitOptionsObject")]
    public class NativeWindowInitOptions {
        [Body] public function NativeWindowInitOptions();
        [Handler(member="NativeWindowInitOptionsObject::systemChrome")]
        public native function get systemChrome():String;
        [Handler(member="NativeWindowInitOptionsObject::setSystemChrome")]
        public native function set systemChrome(value:String):void;
        [Handler(member="NativeWindowInitOptionsObject::transparent")]
        public native function get transparent():Boolean;
        [Handler(member="NativeWindowInitOptionsObject::setTransparent")]
        public native function set transparent(value:Boolean):void;
        [Handler(member="NativeWindowInitOptionsObject::type")]
        public native function get type():String;
        [Handler(member="NativeWindowInitOptionsObject::setType")]
        public native function set type(value:String):void;
        [Handler(member="NativeWindowInitOptionsObject::minimizable")]
        public native function get minimizable():Boolean;
        [Handler(member="NativeWindowInitOptionsObject::setMinimizable")]
        public native function set minimizable(value:Boolean):void;
        [Handler(member="NativeWindowInitOptionsObject::maximizable")]
        public native function get maximizable():Boolean;
        [Handler(member="NativeWindowInitOptionsObject::setMaximizable")]
        public native function set maximizable(value:Boolean):void;
        [Handler(member="NativeWindowInitOptionsObject::resizable")]
        public native function get resizable():Boolean;
        [Handler(member="NativeWindowInitOptionsObject::setResizable")]
        public native function set resizable(value:Boolean):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(142)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(152)] [StoreConstants] [ConstructSuper]
    public final class NativeWindowType {
        public static const NORMAL:String = "normal";
        public static const LIGHTWEIGHT:String = "lightweight";
        public static const UTILITY:String = "utility";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(340)]
[InitScript]
package plumo.display {
    import plumo.events.EventDispatcher;
    import plumo.geom.Point;
    import plumo.geom.Rectangle;

    [ClassId(357)] [StoreConstants]
    [native(cls="NativeWindowClass", instance="WindowObject")]
    public class NativeWindow extends EventDispatcher {
        [Body] public function NativeWindow(initOptions:NativeWindowInitOptions);
        [Handler(member="WindowObject::init")]
        private native function _init(initOptions:NativeWindowInitOptions, isMainWindow:Boolean):void;
        [Body] public static final function get isSupported():Boolean;
        [Body] public static final function get supportsMenu():Boolean;
        [Body] public static final function get supportsNotification():Boolean;
        [Body] public static final function get supportsTransparency():Boolean;
        [Body] public static final function get systemMinSize():Point;
        [Body] public static final function get systemMaxSize():Point;
        [Body] public function get stage():Stage;
        [Body] public function get title():String;
        [Body] public function set title(value:String):void;
        [Body] public function get displayState():String;
        [Body] public function get systemChrome():String;
        [Body] public function get type():String;
        [Body] public function get bounds():Rectangle;
        [Body] public function set bounds(rect:Rectangle):void;
        [Body] public function get minSize():Point;
        [Body] public function set minSize(size:Point):void;
        [Body] public function get maxSize():Point;
        [Body] public function set maxSize(size:Point):void;
        [Body] public function get menu():NativeMenu;
        [Body] public function set menu(value:NativeMenu):void;
        [Body] public function get closed():Boolean;
        [Body] public function get visible():Boolean;
        [Body] public function set visible(value:Boolean):void;
        [Body] public function get transparent():Boolean;
        [Body] public function get minimizable():Boolean;
        [Body] public function get maximizable():Boolean;
        [Body] public function get resizable():Boolean;
        [Body] public function get alwaysInFront():Boolean;
        [Body] public function set alwaysInFront(value:Boolean):void;
        [Body] public function get active():Boolean;
        [Body] public function get width():Number;
        [Body] public function set width(value:Number):void;
        [Body] public function get height():Number;
        [Body] public function set height(value:Number):void;
        [Body] public function get x():Number;
        [Body] public function set x(value:Number):void;
        [Body] public function get y():Number;
        [Body] public function set y(value:Number):void;
        [Body] public function startMove():Boolean;
        [Body] public function orderToFront():Boolean;
        [Body] public function orderToBack():Boolean;
        [Body] public function startResize(edgeOrCorner:String = "BR"):Boolean;
        [Body] public function orderInFrontOf(window:NativeWindow):Boolean;
        [Body] public function orderInBackOf(window:NativeWindow):Boolean;
        [Body] public function globalToScreen(globalPoint:Point):Point;
        [Body] public function minimize():void;
        [Body] public function maximize():void;
        [Body] public function restore():void;
        [Body] public function close():void;
        [Body] public function activate():void;
        [Body] public function notifyUser(type:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(344)]
[InitScript]
package plumo.display {
    import plumo.events.EventDispatcher;
    import plumo.geom.Rectangle;

    [ClassId(361)] [StoreConstants] [ConstructSuper]
    [native(cls="ScreenClass", instance="ScreenObject")]
    public final class Screen extends EventDispatcher {
        public function Screen();
        [Handler(member="ScreenObject::bounds")]
        public native function get bounds():Rectangle;
        [Handler(member="ScreenObject::visibleBounds")]
        public native function get visibleBounds():Rectangle;
        [Handler(member="ScreenObject::colorDepth")]
        public native function get colorDepth():int;
        [Handler(member="ScreenClass::screens")]
        public static final native function get screens():Array;
        [Handler(member="ScreenClass::mainScreen")]
        public static final native function get mainScreen():Screen;
        [Handler(member="ScreenClass::getScreensForRectangle")]
        public static final native function getScreensForRectangle(rect:Rectangle):Array;
    }
}
