// The buttons, the radio button and its group, the scroll bar and the
// constant classes; one script a class, the base buttons found by
// definition lookup from the scripts that extend them. Every class is
// declared in full: the buttons, the radio button, its group and the
// scroll bar with their bodies in bodies/ (a file a class), the constant
// classes with generated constructors and class initializers.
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
    import plumo.display.Shape;
    import plumo.events.Event;
    import plumo.events.KeyboardEvent;
    import plumo.events.MouseEvent;
    import pz.managers.IFocusManagerGroup;

    // The invisible background's drawing, the key event's members and the
    // icon styles.
    [Name("ctrlKey")] [Name("stopPropagation")] [Name("graphics")] [Name("beginFill")] [Name("drawRect")]
    [Name("endFill")] [Name(id="plumoShape", name="public(\"plumo.display\")::Shape")]
    [String(id="borderMode", value="border")] [String(id="rightPlacement", value="right")]
    [String("RadioButton_upIcon")] [String("RadioButton_downIcon")] [String("RadioButton_overIcon")]
    [String("RadioButton_disabledIcon")] [String("RadioButton_selectedDisabledIcon")]
    [String("RadioButton_selectedUpIcon")] [String("RadioButton_selectedDownIcon")]
    [String("RadioButton_selectedOverIcon")]
    [String(id="toggleRefused", value="Warning: You cannot change a RadioButtons toggle.")]
    public class RadioButton extends LabelButton implements IFocusManagerGroup {
        protected var _value:Object;
        protected var _group:RadioButtonGroup;
        protected var defaultGroupName:String = "RadioButtonGroup";
        private static var defaultStyles:Object;
        public static var createAccessibilityImplementation:Function;

        public function RadioButton();
        override public function get toggle():Boolean;
        override public function set toggle(value:Boolean):void;
        override public function get autoRepeat():Boolean;
        override public function set autoRepeat(value:Boolean):void;
        override public function get selected():Boolean;
        override public function set selected(value:Boolean):void;
        public function get groupName():String;
        public function set groupName(value:String):void;
        [GetSlot("_group")] public function get group():RadioButtonGroup;
        public function set group(value:RadioButtonGroup):void;
        [GetSlot("_value")] public function get value():Object;
        [SetSlot("_value")] public function set value(value:Object):void;
        override public function drawFocus(focused:Boolean):void;
        override protected function configUI():void;
        override protected function draw():void;
        override protected function drawBackground():void;
        override protected function drawLayout():void;
        override protected function initializeAccessibility():void;
        override protected function keyDownHandler(event:KeyboardEvent):void;
        override protected function keyUpHandler(event:KeyboardEvent):void;
        protected function handleChange(event:Event):void;
        protected function handleClick(event:MouseEvent):void;
        private function setPrev(moveSelection:Boolean = true):void;
        private function setNext(moveSelection:Boolean = true):void;
        private function setThis():void;
        public static final function getStyleDefinition():Object;
    }
}

[Script] [InitScript]
package pz.controls {
    import plumo.events.EventDispatcher;

    [Name("radioButtons")]
    [StoreConstants]
    public class RadioButtonGroup extends EventDispatcher {
        protected var _name:String;
        protected var radioButtons:Array;
        protected var _selection:RadioButton;
        private static var groups:Object;
        private static var groupCount:uint = 0;

        public function RadioButtonGroup(name:String);
        [GetSlot("_name")] public function get name():String;
        public function addRadioButton(radioButton:RadioButton):void;
        public function removeRadioButton(radioButton:RadioButton):void;
        [GetSlot("_selection")] public function get selection():RadioButton;
        public function set selection(value:RadioButton):void;
        public function get selectedData():Object;
        public function set selectedData(value:Object):void;
        public function getRadioButtonIndex(radioButton:RadioButton):int;
        public function getRadioButtonAt(index:int):RadioButton;
        public function get numRadioButtons():int;
        public static final function getGroup(name:String):RadioButtonGroup;
        private static final function registerGroup(group:RadioButtonGroup):void;
        private static final function cleanUpGroups():void;
    }
}

[Script] [InitScript]
package pz.controls {
    import plumo.events.Event;
    import plumo.events.MouseEvent;
    import pz.core.UIComponent;
    import pz.events.ComponentEvent;

    // The pointer and event members the bodies reach by name, the pointer
    // events of a drag, the directions and the style names with their
    // default skins.
    [Name("mouseY")] [Name("currentTarget")] [Name("stopImmediatePropagation")] [Name("label")]
    [String(id="mouseMoveType", value="mouseMove")] [String("vertical")] [String("horizontal")]
    [String("upArrowUpSkin")] [String("upArrowOverSkin")] [String("upArrowDownSkin")]
    [String("upArrowDisabledSkin")] [String("downArrowUpSkin")] [String("downArrowOverSkin")]
    [String("downArrowDownSkin")] [String("downArrowDisabledSkin")] [String("trackUpSkin")]
    [String("trackOverSkin")] [String("trackDownSkin")] [String("trackDisabledSkin")]
    [String("thumbUpSkin")] [String("thumbOverSkin")] [String("thumbDownSkin")] [String("thumbDisabledSkin")]
    [String("thumbIcon")] [String("ScrollArrowDown_disabledSkin")] [String("ScrollArrowDown_downSkin")]
    [String("ScrollArrowDown_overSkin")] [String("ScrollArrowDown_upSkin")]
    [String("ScrollArrowUp_disabledSkin")] [String("ScrollArrowUp_downSkin")]
    [String("ScrollArrowUp_overSkin")] [String("ScrollArrowUp_upSkin")] [String("ScrollThumb_upSkin")]
    [String("ScrollThumb_downSkin")] [String("ScrollThumb_overSkin")] [String("ScrollTrack_skin")]
    [String("ScrollBar_thumbIcon")] [String(id="emptyLabel", value="")]
    public class ScrollBar extends UIComponent {
        private var _pageSize:Number = 10;
        private var _pageScrollSize:Number = 0;
        private var _lineScrollSize:Number = 1;
        private var _minScrollPosition:Number = 0;
        private var _maxScrollPosition:Number = 0;
        private var _scrollPosition:Number = 0;
        private var _direction:String = "vertical";
        private var thumbScrollOffset:Number = NaN;
        protected var inDrag:Boolean = false;
        protected var upArrow:BaseButton;
        protected var downArrow:BaseButton;
        protected var thumb:LabelButton;
        protected var track:BaseButton;
        public static const WIDTH:Number = 15;
        private static var defaultStyles:Object;
        protected static const DOWN_ARROW_STYLES:Object;
        protected static const THUMB_STYLES:Object;
        protected static const TRACK_STYLES:Object;
        protected static const UP_ARROW_STYLES:Object;

        public function ScrollBar();
        override public function setSize(width:Number, height:Number):void;
        override public function get width():Number;
        override public function get height():Number;
        override public function get enabled():Boolean;
        override public function set enabled(value:Boolean):void;
        public function setScrollProperties(pageSize:Number, minScrollPosition:Number,
                                            maxScrollPosition:Number, pageScrollSize:Number = 0):void;
        [GetSlot("_scrollPosition")] public function get scrollPosition():Number;
        public function set scrollPosition(value:Number):void;
        [GetSlot("_minScrollPosition")] public function get minScrollPosition():Number;
        public function set minScrollPosition(value:Number):void;
        [GetSlot("_maxScrollPosition")] public function get maxScrollPosition():Number;
        public function set maxScrollPosition(value:Number):void;
        [GetSlot("_pageSize")] public function get pageSize():Number;
        public function set pageSize(value:Number):void;
        public function get pageScrollSize():Number;
        public function set pageScrollSize(value:Number):void;
        [GetSlot("_lineScrollSize")] public function get lineScrollSize():Number;
        public function set lineScrollSize(value:Number):void;
        [GetSlot("_direction")] public function get direction():String;
        public function set direction(value:String):void;
        public function setScrollPosition(newScrollPosition:Number, fireEvent:Boolean = true):void;
        public static final function getStyleDefinition():Object;
        override protected function configUI():void;
        override protected function draw():void;
        protected function setStyles():void;
        protected function updateThumb():void;
        protected function scrollPressHandler(event:ComponentEvent):void;
        protected function thumbPressHandler(event:MouseEvent):void;
        protected function handleThumbDrag(event:MouseEvent):void;
        protected function thumbReleaseHandler(event:MouseEvent):void;
        private function dragRemovedHandler(event:Event):void;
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
