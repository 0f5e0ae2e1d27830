// The scroll pane base and the loader component; one script a class, each
// declared in full (bodies in bodies/BaseScrollPaneBodies.cpp and
// bodies/UILoaderBodies.cpp).
[InitScript]
package pz.containers {
    import plumo.display.DisplayObject;
    import plumo.display.Shape;
    import plumo.events.MouseEvent;
    import plumo.geom.Rectangle;
    import pz.controls.ScrollBar;
    import pz.core.UIComponent;
    import pz.events.ScrollEvent;

    // The display members the bodies reach by name, the wheel, the
    // policies and the pane's styles.
    [Name("delta")] [Name("alpha")] [Name("graphics")] [Name("beginFill")] [Name("drawRect")] [Name("endFill")]
    [Name(id="plumoShape", name="public(\"plumo.display\")::Shape")]
    [Name(id="plumoRectangle", name="public(\"plumo.geom\")::Rectangle")]
    [String(id="mouseWheelType", value="mouseWheel")] [String(id="policyOn", value="on")]
    [String(id="policyAuto", value="auto")] [String("skin")] [String("contentPadding")] [String("disabledAlpha")]
    [String("ScrollPane_upSkin")]
    public class BaseScrollPane extends UIComponent {
        protected var _verticalScrollBar:ScrollBar;
        protected var _horizontalScrollBar:ScrollBar;
        protected var contentScrollRect:Rectangle;
        protected var disabledOverlay:Shape;
        protected var background:DisplayObject;
        protected var contentWidth:Number = 0;
        protected var contentHeight:Number = 0;
        protected var _horizontalScrollPolicy:String;
        protected var _verticalScrollPolicy:String;
        protected var contentPadding:Number = 0;
        protected var availableWidth:Number = NaN;
        protected var availableHeight:Number = NaN;
        protected var vOffset:Number = 0;
        protected var vScrollBar:Boolean = false;
        protected var hScrollBar:Boolean = false;
        protected var _maxHorizontalScrollPosition:Number = 0;
        protected var _horizontalPageScrollSize:Number = 0;
        protected var _verticalPageScrollSize:Number = 0;
        protected var defaultLineScrollSize:Number = 4;
        protected var useFixedHorizontalScrolling:Boolean = false;
        protected var _useBitmpScrolling:Boolean = false;
        private static var defaultStyles:Object;
        protected static const SCROLL_BAR_STYLES:Object;

        [ConstructSuper] public function BaseScrollPane();
        override public function set enabled(value:Boolean):void;
        [GetSlot("_horizontalScrollPolicy")] public function get horizontalScrollPolicy():String;
        public function set horizontalScrollPolicy(value:String):void;
        [GetSlot("_verticalScrollPolicy")] public function get verticalScrollPolicy():String;
        public function set verticalScrollPolicy(value:String):void;
        public function get horizontalLineScrollSize():Number;
        public function set horizontalLineScrollSize(value:Number):void;
        public function get verticalLineScrollSize():Number;
        public function set verticalLineScrollSize(value:Number):void;
        public function get horizontalScrollPosition():Number;
        public function set horizontalScrollPosition(value:Number):void;
        public function get verticalScrollPosition():Number;
        public function set verticalScrollPosition(value:Number):void;
        public function get maxHorizontalScrollPosition():Number;
        public function get maxVerticalScrollPosition():Number;
        [GetSlot("_useBitmpScrolling")] public function get useBitmapScrolling():Boolean;
        public function set useBitmapScrolling(value:Boolean):void;
        public function get horizontalPageScrollSize():Number;
        public function set horizontalPageScrollSize(value:Number):void;
        public function get verticalPageScrollSize():Number;
        public function set verticalPageScrollSize(value:Number):void;
        [GetSlot("_horizontalScrollBar")] public function get horizontalScrollBar():ScrollBar;
        [GetSlot("_verticalScrollBar")] public function get verticalScrollBar():ScrollBar;
        public static final function getStyleDefinition():Object;
        override protected function configUI():void;
        protected function setContentSize(width:Number, height:Number):void;
        protected function handleScroll(event:ScrollEvent):void;
        protected function handleWheel(event:MouseEvent):void;
        protected function setHorizontalScrollPosition(scroll:Number, fireEvent:Boolean = false):void;
        protected function setVerticalScrollPosition(scroll:Number, fireEvent:Boolean = false):void;
        override protected function draw():void;
        protected function setStyles():void;
        protected function drawBackground():void;
        protected function drawLayout():void;
        protected function drawDisabledOverlay():void;
        protected function calculateAvailableSize():void;
        protected function calculateContentWidth():void;
        protected function updateChildren():void;
    }
}

[Script] [InitScript]
package pz.containers {
    import plumo.display.DisplayObject;
    import plumo.display.Loader;
    import plumo.display.Sprite;
    import plumo.events.Event;
    import plumo.net.URLRequest;
    import plumo.system.LoaderContext;
    import plumo.utils.ByteArray;
    import pz.core.UIComponent;

    // The loader's members the bodies reach by name, the classes they make
    // and the seven load events they forward.
    [Name("contentLoaderInfo")] [Name("bytesLoaded")] [Name("bytesTotal")] [Name("content")] [Name("load")]
    [Name("loadBytes")] [Name("close")] [Name("unload")] [Name("url")] [Name("getChildAt")] [Name("currentDomain")]
    [Name(id="plumoLoader", name="public(\"plumo.display\")::Loader")]
    [Name(id="plumoSprite", name="public(\"plumo.display\")::Sprite")]
    [Name(id="plumoURLRequest", name="public(\"plumo.net\")::URLRequest")]
    [Name(id="plumoLoaderContext", name="public(\"plumo.system\")::LoaderContext")]
    [Name(id="plumoApplicationDomain", name="public(\"plumo.system\")::ApplicationDomain")]
    [String(id="ioErrorType", value="ioError")] [String(id="securityErrorType", value="securityError")]
    [String(id="openType", value="open")] [String(id="progressType", value="progress")]
    [String(id="completeType", value="complete")] [String(id="initType", value="init")]
    [String(id="httpStatusType", value="httpStatus")] [String(id="noText", value="")]
    public class UILoader extends UIComponent {
        protected var _scaleContent:Boolean = true;
        protected var _autoLoad:Boolean = true;
        protected var contentInited:Boolean = false;
        protected var _source:Object = null;
        protected var loader:Loader;
        protected var _maintainAspectRatio:Boolean = true;
        protected var contentClip:Sprite;
        private static var defaultStyles:Object;

        [ConstructSuper] public function UILoader();
        [GetSlot("_source")] public function get source():Object;
        public function set source(value:Object):void;
        [GetSlot("_autoLoad")] public function get autoLoad():Boolean;
        public function set autoLoad(value:Boolean):void;
        [GetSlot("_scaleContent")] public function get scaleContent():Boolean;
        public function set scaleContent(value:Boolean):void;
        [GetSlot("_maintainAspectRatio")] public function get maintainAspectRatio():Boolean;
        public function set maintainAspectRatio(value:Boolean):void;
        public function get bytesLoaded():uint;
        public function get bytesTotal():uint;
        public function get percentLoaded():Number;
        public function get content():DisplayObject;
        public function load(request:URLRequest = null, context:LoaderContext = null):void;
        public function loadBytes(bytes:ByteArray, context:LoaderContext = null):void;
        public function unload():void;
        public function close():void;
        override public function setSize(width:Number, height:Number):void;
        public static final function getStyleDefinition():Object;
        protected function _unload(throwError:Boolean = false):void;
        protected function initLoader():void;
        protected function handleComplete(event:Event):void;
        protected function passEvent(event:Event):void;
        protected function handleError(event:Event):void;
        protected function handleInit(event:Event):void;
        protected function clearLoadEvents():void;
        override protected function draw():void;
        protected function drawLayout():void;
        protected function sizeContent(target:DisplayObject, contentWidth:Number, contentHeight:Number,
                                       targetWidth:Number, targetHeight:Number):void;
        override protected function configUI():void;
    }
}
