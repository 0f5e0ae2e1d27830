// The buttons, the radio button and its group, the scroll bar and the
// constant classes; one script a class, the base buttons found by
// definition lookup from the scripts that extend them. The three buttons
// are declared in full (bodies in bodies/ButtonBodies.cpp); the other
// classes' members beyond the constructors and class initializers are not
// declared yet, and the issue named beside a class initializer's mark
// writes its default styles.
[InitScript]
package pz.controls {
    import plumo.display.DisplayObject;
    import plumo.events.Event;
    import plumo.events.MouseEvent;
    import plumo.events.TimerEvent;
    import plumo.utils.Timer;
    import pz.core.UIComponent;

    // The members the bodies reach by name, the four pointer events, the
    // timer and the parts of the skin names.
    [Name("buttonMode")] [Name("mouseChildren")] [Name("useHandCursor")] [Name("mouseEnabled")]
    [Name("delay")] [Name("start")] [Name("reset")] [Name("currentCount")]
    [Name(id="plumoTimer", name="public(\"plumo.utils\")::Timer")]
    [String(id="rollOverType", value="rollOver")] [String(id="mouseDownType", value="mouseDown")]
    [String(id="mouseUpType", value="mouseUp")] [String(id="rollOutType", value="rollOut")]
    [String(id="removedFromStageType", value="removedFromStage")] [String(id="timerType", value="timer")]
    [String(id="buttonDownType", value="buttonDown")] [String("up")] [String("over")] [String("down")]
    [String("disabled")] [String(id="selectedPrefix", value="selected")] [String(id="skinSuffix", value="Skin")]
    [String("upSkin")] [String("downSkin")] [String("overSkin")] [String("disabledSkin")]
    [String("selectedDisabledSkin")] [String("selectedUpSkin")] [String("selectedDownSkin")]
    [String("selectedOverSkin")] [String("repeatDelay")] [String("repeatInterval")]
    [String("Button_upSkin")] [String("Button_downSkin")] [String("Button_overSkin")]
    [String("Button_disabledSkin")] [String("Button_selectedDisabledSkin")] [String("Button_selectedUpSkin")]
    [String("Button_selectedDownSkin")] [String("Button_selectedOverSkin")]
    public class BaseButton extends UIComponent {
        protected var background:DisplayObject;
        protected var mouseState:String;
        protected var _selected:Boolean = false;
        protected var _autoRepeat:Boolean = false;
        protected var pressTimer:Timer;
        private var _mouseStateLocked:Boolean = false;
        private var unlockedMouseState:String;
        private static var defaultStyles:Object;

        public function BaseButton();
        override public function get enabled():Boolean;
        override public function set enabled(value:Boolean):void;
        [GetSlot("_selected")] public function get selected():Boolean;
        public function set selected(value:Boolean):void;
        [GetSlot("_autoRepeat")] public function get autoRepeat():Boolean;
        [SetSlot("_autoRepeat")] public function set autoRepeat(value:Boolean):void;
        public function set mouseStateLocked(value:Boolean):void;
        public function setMouseState(state:String):void;
        protected function setupMouseEvents():void;
        protected function mouseEventHandler(event:MouseEvent):void;
        protected function startPress():void;
        protected function buttonDown(event:TimerEvent):void;
        protected function endPress():void;
        private function removedFromStageHandler(event:Event):void;
        override protected function draw():void;
        protected function drawBackground():void;
        protected function drawLayout():void;
        public static final function getStyleDefinition():Object;
    }
}

[Script] [InitScript]
package pz.controls {
    import plumo.display.DisplayObject;
    import plumo.events.KeyboardEvent;
    import plumo.events.MouseEvent;
    import plumo.text.TextField;
    import pz.managers.IFocusManagerComponent;

    // The label's field, the events the button sends and the style names.
    [Name("text")] [Name("addChild")] [Name("setTextFormat")] [Name("defaultTextFormat")] [Name("embedFonts")]
    [Name("textWidth")] [Name("textHeight")] [Name("keyCode")]
    [Name(id="plumoTextField", name="public(\"plumo.text\")::TextField")]
    [Name(id="plumoMouseEvent", name="public(\"plumo.events\")::MouseEvent")]
    [Name(id="plumoEvent", name="public(\"plumo.events\")::Event")]
    [String(id="dynamicType", value="dynamic")] [String(id="labelChangeType", value="labelChange")]
    [String(id="clickType", value="click")] [String(id="changeType", value="change")]
    [String(id="iconSuffix", value="Icon")] [String("icon")] [String("upIcon")] [String("downIcon")]
    [String("overIcon")] [String("disabledIcon")] [String("selectedDisabledIcon")] [String("selectedUpIcon")]
    [String("selectedDownIcon")] [String("selectedOverIcon")] [String("textPadding")] [String("embedFonts")]
    [String("top")] [String("bottom")] [String("center")]
    public class LabelButton extends BaseButton implements IFocusManagerComponent {
        public var textField:TextField;
        protected var _labelPlacement:String = "right";
        protected var _toggle:Boolean = false;
        protected var icon:DisplayObject;
        protected var oldMouseState:String;
        protected var _label:String = "Label";
        protected var mode:String = "center";
        private static var defaultStyles:Object;
        public static var createAccessibilityImplementation:Function;

        [ConstructSuper] public function LabelButton();
        [GetSlot("_label")] public function get label():String;
        public function set label(value:String):void;
        [GetSlot("_labelPlacement")] public function get labelPlacement():String;
        public function set labelPlacement(value:String):void;
        [GetSlot("_toggle")] public function get toggle():Boolean;
        public function set toggle(value:Boolean):void;
        override public function get selected():Boolean;
        override public function set selected(value:Boolean):void;
        protected function toggleSelected(event:MouseEvent):void;
        override protected function configUI():void;
        override protected function draw():void;
        protected function drawIcon():void;
        protected function drawTextFormat():void;
        protected function setEmbedFont();
        override protected function drawLayout():void;
        override protected function keyDownHandler(event:KeyboardEvent):void;
        override protected function keyUpHandler(event:KeyboardEvent):void;
        override protected function initializeAccessibility():void;
        public static final function getStyleDefinition():Object;
    }
}

[Script] [InitScript]
package pz.controls {
    import plumo.display.DisplayObject;
    import pz.managers.IFocusManagerComponent;

    [Name("setChildIndex")] [String("emphasizedSkin")] [String("emphasizedPadding")]
    [String("Button_emphasizedSkin")]
    public class Button extends LabelButton implements IFocusManagerComponent {
        protected var _emphasized:Boolean = false;
        protected var emphasizedBorder:DisplayObject;
        private static var defaultStyles:Object;
        public static var createAccessibilityImplementation:Function;

        [ConstructSuper] public function Button();
        [GetSlot("_emphasized")] public function get emphasized():Boolean;
        public function set emphasized(value:Boolean):void;
        override protected function draw():void;
        protected function drawEmphasized():void;
        override public function drawFocus(focused:Boolean):void;
        override protected function initializeAccessibility():void;
        public static final function getStyleDefinition():Object;
    }
}

[Script] [InitScript]
package pz.controls {
    [StoreConstants] [ConstructSuper]
    public class ButtonLabelPlacement {
        public static const BOTTOM:String = "bottom";
        public static const TOP:String = "top";
        public static const LEFT:String = "left";
        public static const RIGHT:String = "right";
        public function ButtonLabelPlacement();
    }
}

[Script] [InitScript]
package pz.controls {
    import pz.managers.IFocusManagerGroup;

    [StoreConstants(temporary)]  // issue 216: the real one, with its default styles
    public class RadioButton extends LabelButton implements IFocusManagerGroup {
        [NoBody] public function RadioButton();
    }
}

[Script] [InitScript]
package pz.controls {
    import plumo.events.EventDispatcher;

    [StoreConstants(temporary)]  // issue 216: the real one, with its default styles
    public class RadioButtonGroup extends EventDispatcher {
        [NoBody] public function RadioButtonGroup(name:String);
    }
}

[Script] [InitScript]
package pz.controls {
    import pz.core.UIComponent;

    [StoreConstants(temporary)]  // issue 217: the real one, with its default styles
    public class ScrollBar extends UIComponent {
        [NoBody] public function ScrollBar();
    }
}

[Script] [InitScript]
package pz.controls {
    [StoreConstants] [ConstructSuper]
    public class ScrollBarDirection {
        public static const VERTICAL:String = "vertical";
        public static const HORIZONTAL:String = "horizontal";
        public function ScrollBarDirection();
    }
}

[Script] [InitScript]
package pz.controls {
    [StoreConstants] [ConstructSuper]
    public class ScrollPolicy {
        public static const ON:String = "on";
        public static const AUTO:String = "auto";
        public static const OFF:String = "off";
        public function ScrollPolicy();
    }
}
