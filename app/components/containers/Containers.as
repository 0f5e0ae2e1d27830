// The scroll pane base and the loader component; one script a class. The
// scroll pane base is declared in full (bodies in
// bodies/BaseScrollPaneBodies.cpp); the loader's members beyond its
// constructor and class initializer are not declared yet, and the issue
// named beside its class initializer's mark writes its default styles.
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
    import pz.core.UIComponent;

    [StoreConstants(temporary)]  // issue 217: the real one, with its default styles
    public class UILoader extends UIComponent {
        [NoBody] public function UILoader();
    }
}
