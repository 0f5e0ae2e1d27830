// Player block, scripts 46 to 49 and 397: the HTML classes of plumo.html.
// This platform has no HTML engine: HTMLLoader and HTMLHost can be made but
// every member is a fixed answer; the history item, the window options and
// the two capability constant classes work in full.
[Script(46)]
[InitScript]
package plumo.html {
    [ClassId(51)] [StoreConstants] [ConstructSuper]
    public final class HTMLPDFCapability {
        public static const STATUS_OK:int = 0;
        public static const ERROR_INSTALLED_READER_NOT_FOUND:int = 3201;
        public static const ERROR_INSTALLED_READER_TOO_OLD:int = 3202;
        public static const ERROR_PREFERRED_READER_TOO_OLD:int = 3203;
        public static const ERROR_CANNOT_LOAD_READER:int = 3204;
    }
    [ClassId(52)] [StoreConstants] [ConstructSuper]
    public final class HTMLSWFCapability {
        public static const STATUS_OK:int = 0;
        public static const ERROR_INSTALLED_PLAYER_NOT_FOUND:int = 3221;
        public static const ERROR_INSTALLED_PLAYER_TOO_OLD:int = 3222;
    }
}

[Script(47)]
[InitScript]
package plumo.html {
    import plumo.geom.Rectangle;
    // The constructor's argument is not kept.
    [ClassId(53)] [StoreConstants] [ConstructSuper]
    public class HTMLHost {
        public function HTMLHost(defaultBehaviors:Boolean = true);
        public function get htmlLoader():HTMLLoader;
        public function get windowRect():Rectangle;
        public function set windowRect(value:Rectangle):void;
        public function windowFocus():void;
        public function windowBlur():void;
        public function updateLocation(locationURL:String):void;
        public function updateStatus(status:String):void;
        public function updateTitle(title:String):void;
        public function createWindow(windowCreateOptions:HTMLWindowCreateOptions):HTMLLoader;
        public function windowClose():void;
    }
}

[Script(48)]
[InitScript]
package plumo.html {
    [ClassId(54)] [StoreConstants]
    public class HTMLHistoryItem {
        private var _url:String;
        private var _originalUrl:String;
        private var _isPost:Boolean;
        private var _title:String;
        public function HTMLHistoryItem(url:String, originalUrl:String, isPost:Boolean, title:String);
        [GetSlot("_url")] public function get url():String;
        [GetSlot("_originalUrl")] public function get originalUrl():String;
        [GetSlot("_isPost")] public function get isPost():Boolean;
        [GetSlot("_title")] public function get title():String;
    }
}

[Script(49)]
[InitScript]
package plumo.html {
    // The constructor stores the slots' start values before it runs the
    // base constructor.
    [ClassId(55)] [StoreConstants]
    public class HTMLWindowCreateOptions {
        public var x:Number = NaN;
        public var y:Number = NaN;
        public var width:Number = NaN;
        public var height:Number = NaN;
        public var menuBarVisible:Boolean = false;
        public var statusBarVisible:Boolean = false;
        public var toolBarVisible:Boolean = false;
        public var locationBarVisible:Boolean = false;
        public var scrollBarsVisible:Boolean = true;
        public var resizable:Boolean = false;
        public var fullscreen:Boolean = false;
    }
}

[Script(397)]
[InitScript]
package plumo.html {
    import plumo.display.NativeWindowInitOptions;
    import plumo.display.Sprite;
    import plumo.geom.Rectangle;
    import plumo.net.URLRequest;
    import plumo.system.ApplicationDomain;
    [ClassId(416)] [StoreConstants] [ConstructSuper]
    public class HTMLLoader extends Sprite {
        public static function createRootWindow(visible:Boolean = true,
                                                windowInitOptions:NativeWindowInitOptions = null,
                                                scrollBarsVisible:Boolean = true, bounds:Rectangle = null):HTMLLoader;
        public static function get pdfCapability():int;
        public static function get swfCapability():int;
        public static function get isSupported():Boolean;
        public function loadString(htmlContent:String):void;
        public function load(urlRequestToLoad:URLRequest):void;
        public function reload():void;
        public function cancelLoad():void;
        public function historyBack():void;
        public function historyForward():void;
        public function historyGo(steps:int):void;
        public function getHistoryAt(position:uint):HTMLHistoryItem;
        public function get loaded():Boolean;
        public function get location():String;
        public function get contentWidth():Number;
        public function get contentHeight():Number;
        public function get window():Object;
        public function get hasFocusableContent():Boolean;
        public function get historyLength():uint;
        override public function get width():Number;
        override public function set width(value:Number):void;
        override public function get height():Number;
        override public function set height(value:Number):void;
        public function get scrollH():Number;
        public function set scrollH(value:Number):void;
        public function get scrollV():Number;
        public function set scrollV(value:Number):void;
        public function get runtimeApplicationDomain():ApplicationDomain;
        public function set runtimeApplicationDomain(value:ApplicationDomain):void;
        public function get userAgent():String;
        public function set userAgent(value:String):void;
        public function get manageCookies():Boolean;
        public function set manageCookies(value:Boolean):void;
        public function get useCache():Boolean;
        public function set useCache(value:Boolean):void;
        public function get cacheResponse():Boolean;
        public function set cacheResponse(value:Boolean):void;
        public function get idleTimeout():Number;
        public function set idleTimeout(value:Number):void;
        public function get authenticate():Boolean;
        public function set authenticate(value:Boolean):void;
        public function get placeLoadStringContentInApplicationSandbox():Boolean;
        public function set placeLoadStringContentInApplicationSandbox(value:Boolean):void;
        public function get paintsDefaultBackground():Boolean;
        public function set paintsDefaultBackground(value:Boolean):void;
        public function get textEncodingOverride():String;
        public function set textEncodingOverride(value:String):void;
        public function get textEncodingFallback():String;
        public function set textEncodingFallback(value:String):void;
        public function get htmlHost():HTMLHost;
        public function set htmlHost(value:HTMLHost):void;
        public function get navigateInSystemBrowser():Boolean;
        public function set navigateInSystemBrowser(value:Boolean):void;
        public function get historyPosition():uint;
        public function set historyPosition(value:uint):void;
    }
}
