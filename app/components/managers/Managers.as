// The style manager, the focus manager and the three focus interfaces; one
// script a class. The style manager and the focus manager are declared
// whole (their bodies in bodies/StyleManagerBodies.cpp and
// bodies/FocusManagerBodies.cpp); an interface's methods and initializer
// never run, so they have no bodies.
[InitScript]
package pz.managers {
    import plumo.display.InteractiveObject;
    import pz.controls.Button;

    [StoreConstants] [NoBody]
    public interface IFocusManager {
        function get defaultButton():Button;
        function set defaultButton(value:Button):void;
        function get defaultButtonEnabled():Boolean;
        function set defaultButtonEnabled(value:Boolean):void;
        function get nextTabIndex():int;
        function get showFocusIndicator():Boolean;
        function set showFocusIndicator(value:Boolean):void;
        function getFocus():InteractiveObject;
        function setFocus(o:InteractiveObject):void;
        function showFocus():void;
        function hideFocus():void;
        function activate():void;
        function deactivate():void;
        function findFocusManagerComponent(o:InteractiveObject):InteractiveObject;
        function getNextFocusManagerComponent(backward:Boolean = false):InteractiveObject;
    }
}

[Script] [InitScript]
package pz.managers {
    [StoreConstants] [NoBody]
    public interface IFocusManagerComponent {
        function get focusEnabled():Boolean;
        function set focusEnabled(value:Boolean):void;
        function get mouseFocusEnabled():Boolean;
        function get tabEnabled():Boolean;
        function get tabIndex():int;
        function setFocus():void;
        function drawFocus(focused:Boolean):void;
    }
}

[Script] [InitScript]
package pz.managers {
    [StoreConstants] [NoBody]
    public interface IFocusManagerGroup {
        function get groupName():String;
        function set groupName(value:String):void;
        function get selected():Boolean;
        function set selected(value:Boolean):void;
    }
}

[Script] [InitScript]
package pz.managers {
    import plumo.utils.Dictionary;
    import pz.core.UIComponent;

    [Name(id="plumoGetQualifiedSuperclassName", name="public(\"plumo.utils\")::getQualifiedSuperclassName")]
    [Name(id="plumoGetDefinitionByName", name="public(\"plumo.utils\")::getDefinitionByName")]
    [Name("getStyleDefinition")] [Name("setSharedStyle")] [Name("loaderInfo")] [Name("applicationDomain")]
    [Name("getDefinition")] [Name("Error")] [Name("Class")]
    [StoreConstants]
    public class StyleManager {
        private static var _instance:StyleManager = null;
        private var styleToClassesHash:Object;
        private var classToInstancesDict:Dictionary;
        private var classToStylesDict:Dictionary;
        private var classToDefaultStylesDict:Dictionary;
        private var globalStyles:Object;

        public function StyleManager();
        private static function getInstance();
        public static function registerInstance(instance:UIComponent):void;
        private static function setSharedStyles(instance:UIComponent):void;
        private static function getSharedStyle(instance:UIComponent, name:String):Object;
        public static function getComponentStyle(component:Object, name:String):Object;
        public static function clearComponentStyle(component:Object, name:String):void;
        public static function setComponentStyle(component:Object, name:String, style:Object):void;
        private static function getClassDef(component:Object):Class;
        private static function invalidateStyle(name:String):void;
        private static function invalidateComponentStyle(componentClass:Class, name:String):void;
        public static function setStyle(name:String, style:Object):void;
        public static function clearStyle(name:String):void;
        public static function getStyle(name:String):Object;
    }
}

[Script] [InitScript]
package pz.managers {
    import plumo.display.DisplayObject;
    import plumo.display.DisplayObjectContainer;
    import plumo.display.InteractiveObject;
    import plumo.display.SimpleButton;
    import plumo.display.Stage;
    import plumo.events.Event;
    import plumo.events.FocusEvent;
    import plumo.events.KeyboardEvent;
    import plumo.events.MouseEvent;
    import plumo.text.TextField;
    import plumo.text.TextFieldType;
    import plumo.ui.Keyboard;
    import plumo.utils.Dictionary;
    import pz.controls.Button;
    import pz.core.UIComponent;

    // Names and strings the compiled bodies use: the classes tested with
    // `is`, the members read by name and the event types listened to.
    [Name(id="FocusManager_DisplayObjectContainer", kind="multiname", name="DisplayObjectContainer")]
    [Name(id="FocusManager_InteractiveObject", kind="multiname", name="InteractiveObject")]
    [Name(id="FocusManager_SimpleButton", kind="multiname", name="SimpleButton")]
    [Name(id="FocusManager_Stage", kind="multiname", name="Stage")]
    [Name(id="FocusManager_TextField", kind="multiname", name="TextField")]
    [Name(id="FocusManager_TextFieldType", kind="multiname", name="TextFieldType")]
    [Name(id="FocusManager_Keyboard", kind="multiname", name="Keyboard")]
    [Name(id="FocusManager_Dictionary", kind="multiname", name="Dictionary")]
    [Name(id="FocusManager_MouseEvent", kind="multiname", name="MouseEvent")]
    [Name(id="FocusManager_Button", kind="multiname", name="Button")]
    [Name(id="FocusManager_UIComponent", kind="multiname", name="UIComponent")]
    [Name(id="FocusManager_IFocusManagerComponent", kind="multiname", name="IFocusManagerComponent")]
    [Name(id="FocusManager_IFocusManagerGroup", kind="multiname", name="IFocusManagerGroup")]
    [Name(id="FocusManager_Array", kind="multiname", name="Array")]
    [Name(id="FocusManager_SecurityError", kind="multiname", name="SecurityError")]
    [Name(id="FocusManager_keyed", kind="multinamelate")]
    [Name("length")] [Name("sendDefaultButtonEvent")] [Name("activate")] [Name("showFocusIndicator")]
    [String(id="FocusManager_empty", value="")]
    [Name("addEventListener")] [Name("removeEventListener")] [Name("dispatchEvent")] [Name("stage")]
    [Name("parent")] [Name("focus")] [Name("numChildren")] [Name("getChildAt")] [Name("getChildIndex")]
    [Name("contains")] [Name("tabEnabled")] [Name("tabIndex")] [Name("tabChildren")] [Name("focusRect")]
    [Name("focusEnabled")] [Name("mouseFocusEnabled")] [Name("setFocus")] [Name("drawFocus")]
    [Name("enabled")] [Name("visible")] [Name("type")] [Name("selectable")] [Name("groupName")]
    [Name("selected")] [Name("emphasized")] [Name("target")] [Name("currentTarget")] [Name("keyCode")]
    [Name("shiftKey")] [Name("relatedObject")] [Name("isDefaultPrevented")] [Name("preventDefault")]
    [Name("DYNAMIC")] [Name("TAB")] [Name("ENTER")] [Name("CLICK")]
    [String("added")] [String("removed")] [String("mouseFocusChange")] [String("keyFocusChange")]
    [String("focusIn")] [String("focusOut")] [String("activate")] [String("deactivate")]
    [String("mouseDown")] [String("keyDown")] [String("tabEnabledChange")] [String("tabIndexChange")]
    [String("tabChildrenChange")] [String("ACTIVATE")] [String("MOUSEDOWN")] [String("KEY")]

    [StoreConstants]
    public class FocusManager implements IFocusManager {
        private var _form:DisplayObjectContainer;
        private var focusableObjects:Dictionary;
        private var focusableCandidates:Array;
        private var activated:Boolean = false;
        private var calculateCandidates:Boolean = true;
        private var lastFocus:InteractiveObject;
        private var _showFocusIndicator:Boolean = true;
        private var lastAction:String;
        private var defButton:Button;
        private var _defaultButton:Button;
        private var _defaultButtonEnabled:Boolean = true;

        public function FocusManager(container:DisplayObjectContainer);
        public function get form():DisplayObjectContainer;
        public function set form(value:DisplayObjectContainer):void;
        public function get showFocusIndicator():Boolean;
        public function set showFocusIndicator(value:Boolean):void;
        public function showFocus():void;
        public function hideFocus():void;
        public function getFocus():InteractiveObject;
        public function setFocus(o:InteractiveObject):void;
        public function findFocusManagerComponent(o:InteractiveObject):InteractiveObject;
        public function activate():void;
        public function deactivate():void;
        public function get defaultButton():Button;
        public function set defaultButton(value:Button):void;
        public function get defaultButtonEnabled():Boolean;
        public function set defaultButtonEnabled(value:Boolean):void;
        public function get nextTabIndex():int;
        public function sendDefaultButtonEvent():void;
        public function getNextFocusManagerComponent(backward:Boolean = false):InteractiveObject;

        private function addFocusables(o:DisplayObject, skipTopLevel:Boolean = false):void;
        private function removeFocusables(o:DisplayObject):void;
        private function isTabVisible(o:DisplayObject):Boolean;
        private function isValidFocusCandidate(o:DisplayObject, groupName:String):Boolean;
        private function isEnabledAndVisible(o:DisplayObject):Boolean;
        private function getTopLevelFocusTarget(o:InteractiveObject):InteractiveObject;
        private function addedHandler(event:Event):void;
        private function removedHandler(event:Event):void;
        private function tabEnabledChangeHandler(event:Event):void;
        private function tabIndexChangeHandler(event:Event):void;
        private function tabChildrenChangeHandler(event:Event):void;
        private function activateHandler(event:Event):void;
        private function deactivateHandler(event:Event):void;
        private function focusInHandler(event:FocusEvent):void;
        private function focusOutHandler(event:FocusEvent):void;
        private function mouseDownHandler(event:MouseEvent):void;
        private function keyDownHandler(event:KeyboardEvent):void;
        private function keyFocusChangeHandler(event:FocusEvent):void;
        private function mouseFocusChangeHandler(event:FocusEvent):void;
        private function setFocusToNextObject(event:FocusEvent):void;
        private function hasFocusableObjects():Boolean;
        private function getIndexOfFocusedObject(o:DisplayObject):int;
        private function getIndexOfNextObject(i:int, backward:Boolean, bounded:Boolean, groupName:String):int;
        private function sortFocusableObjects():void;
        private function sortFocusableObjectsTabIndex():void;
        private function sortByDepth(a:InteractiveObject, b:InteractiveObject):Number;
        private function sortByTabIndex(a:InteractiveObject, b:InteractiveObject):int;
        private function getChildIndex(container:DisplayObjectContainer, o:DisplayObject):int;
    }
}
