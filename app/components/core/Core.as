// The component base, its invalidation names and the avatar clip of
// the component symbols; one script a class, each defined by its script's
// initializer on first lookup. The component base's members are declared in
// their order.
[InitScript]
package pz.core {
    import plumo.display.DisplayObject;
    import plumo.display.InteractiveObject;
    import plumo.display.Sprite;
    import plumo.events.Event;
    import plumo.events.FocusEvent;
    import plumo.events.KeyboardEvent;
    import plumo.text.TextField;
    import plumo.utils.Dictionary;
    import pz.managers.IFocusManager;
    import pz.managers.IFocusManagerComponent;

    [Name("addEventListener")] [Name("removeEventListener")] [Name("dispatchEvent")] [Name("stage")]
    [Name("invalidate")] [Name("parent")] [Name("rotation")] [Name("numChildren")] [Name("removeChildAt")]
    [Name("tabEnabled")] [Name("focusRect")] [Name("focus")] [Name("type")] [Name("target")]
    [Name("showFocusIndicator")] [Name("contains")] [Name("removeChild")] [Name("addChildAt")]
    [Name(id="plumoDisplayObject", name="public(\"plumo.display\")::DisplayObject")]
    [Name(id="plumoSprite", name="public(\"plumo.display\")::Sprite")]
    [Name(id="plumoIME", name="public(\"plumo.system\")::IME")] [Name("enabled")] [Name("conversionMode")]
    [String(id="imeUnknown", value="UNKNOWN")] [String(id="imeRefused", value="IME mode not supported: ")]
    [Name("Object")]
    [Name(id="plumoGetQualifiedClassName", name="public(\"plumo.utils\")::getQualifiedClassName")]
    [Name(id="plumoTextFormat", name="public(\"plumo.text\")::TextFormat")]
    [Name(id="plumoDictionary", name="public(\"plumo.utils\")::Dictionary")]
    [Name(id="pzComponentEvent", name="public(\"pz.events\")::ComponentEvent")]
    [String("all")] [String("size")] [String("styles")] [String("state")] [String("_sans")] [String("left")]
    [String(id="addedToStageType", value="addedToStage")] [String(id="renderType", value="render")]
    [String(id="enterFrameType", value="enterFrame")] [String(id="focusInType", value="focusIn")]
    [String(id="focusOutType", value="focusOut")] [String(id="keyDownType", value="keyDown")]
    [String(id="keyUpType", value="keyUp")] [String(id="resizeType", value="resize")]
    [String(id="moveType", value="move")] [String(id="showType", value="show")]
    [String(id="hideType", value="hide")] [String(id="previewHostName", value="pz.preview::PreviewHost")]
    [String("focusRectSkin")] [String("focusRectPadding")] [String("textFormat")]
    [String("disabledTextFormat")] [String("defaultTextFormat")] [String("defaultDisabledTextFormat")]
    public class UIComponent extends Sprite {
        public const version:String = "1.0.0.0";
        public var focusTarget:IFocusManagerComponent;
        protected var isLivePreview:Boolean = false;
        private var tempText:TextField;
        protected var instanceStyles:Object;
        protected var sharedStyles:Object;
        protected var callLaterMethods:Dictionary;
        protected var invalidateFlag:Boolean = false;
        protected var _enabled:Boolean = true;
        protected var invalidHash:Object;
        protected var uiFocusRect:DisplayObject;
        protected var isFocused:Boolean = false;
        private var _focusEnabled:Boolean = true;
        private var _mouseFocusEnabled:Boolean = true;
        protected var _width:Number = NaN;
        protected var _height:Number = NaN;
        protected var _x:Number = NaN;
        protected var _y:Number = NaN;
        protected var startWidth:Number = NaN;
        protected var startHeight:Number = NaN;
        protected var _imeMode:String = null;
        protected var _oldIMEMode:String = null;
        protected var errorCaught:Boolean = false;
        protected var _inspector:Boolean = false;

        public static var inCallLaterPhase:Boolean = false;
        private static var defaultStyles:Object;
        private static var focusManagers:Dictionary;
        private static var focusManagerUsers:Dictionary;
        public static var createAccessibilityImplementation:Function;

        public function UIComponent();
        [GetSlot("_inspector")] public function get componentInspectorSetting():Boolean;
        public function set componentInspectorSetting(value:Boolean):void;
        protected function beforeComponentParameters():void;
        protected function afterComponentParameters():void;
        [GetSlot("_enabled")] public function get enabled():Boolean;
        public function set enabled(value:Boolean):void;
        public function setSize(width:Number, height:Number):void;
        [GetSlot("_width")] override public function get width():Number;
        override public function set width(value:Number):void;
        [GetSlot("_height")] override public function get height():Number;
        override public function set height(value:Number):void;
        public function setStyle(style:String, value:Object):void;
        public function clearStyle(style:String):void;
        public function getStyle(style:String):Object;
        public function move(x:Number, y:Number):void;
        override public function get x():Number;
        override public function set x(value:Number):void;
        override public function get y():Number;
        override public function set y(value:Number):void;
        override public function get scaleX():Number;
        override public function set scaleX(value:Number):void;
        override public function get scaleY():Number;
        override public function set scaleY(value:Number):void;
        protected function getScaleY():Number;
        protected function setScaleY(value:Number):void;
        protected function getScaleX():Number;
        protected function setScaleX(value:Number):void;
        override public function get visible():Boolean;
        override public function set visible(value:Boolean):void;
        public function validateNow():void;
        public function invalidate(property:String = "all", callLater:Boolean = true):void;
        public function setSharedStyle(name:String, style:Object):void;
        [GetSlot("_focusEnabled")] public function get focusEnabled():Boolean;
        [SetSlot("_focusEnabled")] public function set focusEnabled(value:Boolean):void;
        [GetSlot("_mouseFocusEnabled")] public function get mouseFocusEnabled():Boolean;
        [SetSlot("_mouseFocusEnabled")] public function set mouseFocusEnabled(value:Boolean):void;
        public function get focusManager():IFocusManager;
        public function set focusManager(f:IFocusManager):void;
        public function drawFocus(focused:Boolean):void;
        public function setFocus():void;
        public function getFocus():InteractiveObject;
        protected function setIMEMode(enabled:Boolean);
        public function drawNow():void;
        protected function configUI():void;
        protected function checkLivePreview():Boolean;
        protected function isInvalid(property:String, ...properties):Boolean;
        protected function validate():void;
        protected function draw():void;
        protected function getDisplayObjectInstance(skin:Object):DisplayObject;
        protected function getStyleValue(name:String):Object;
        protected function copyStylesToChild(child:UIComponent, styleMap:Object):void;
        protected function callLater(fn:Function):void;
        private function callLaterDispatcher(event:Event):void;
        private function initializeFocusManager():void;
        private function addedHandler(event:Event):void;
        private function removedHandler(event:Event):void;
        protected function createFocusManager():void;
        protected function isOurFocus(target:DisplayObject):Boolean;
        protected function focusInHandler(event:FocusEvent):void;
        protected function focusOutHandler(event:FocusEvent):void;
        protected function keyDownHandler(event:KeyboardEvent):void;
        protected function keyUpHandler(event:KeyboardEvent):void;
        protected function hookAccessibility(event:Event):void;
        protected function initializeAccessibility():void;
        public static final function getStyleDefinition():Object;
        public static final function mergeStyles(...list):Object;
    }
}

[Script] [InitScript]
package pz.core {
    [StoreConstants] [ConstructSuper]
    public class InvalidationType {
        public static const ALL:String = "all";
        public static const SIZE:String = "size";
        public static const STYLES:String = "styles";
        public static const RENDERER_STYLES:String = "rendererStyles";
        public static const STATE:String = "state";
        public static const DATA:String = "data";
        public static const SCROLL:String = "scroll";
        public static const SELECTED:String = "selected";
        public function InvalidationType();
    }
}

[Script] [InitScript]
package pz.core {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ComponentShim extends MovieClip {
        public function ComponentShim();
    }
}
