// Player block, scripts 23 to 25, 104 and 105: the accessibility facade
// (natives that refuse on this platform), the base implementation whose
// queries answer empty values (two throw until overridden), the property
// record and the two text interfaces.
[NoBody]
[Script(23)]
[InitScript]
package plumo.accessibility {
    import plumo.display.DisplayObject;
    [ClassId(26)] [StoreConstants] [ConstructSuper] [native(cls="AccessibilityClass")]
    public final class Accessibility {
        [Handler(member="AccessibilityClass::active")]
        public static native function get active():Boolean;
        [Handler(member="AccessibilityClass::sendEvent")]
        public static native function sendEvent(source:DisplayObject, childID:uint, eventType:uint,
                                                nonHTML:Boolean = false):void;
        [Handler(member="AccessibilityClass::updateProperties")]
        public static native function updateProperties():void;
    }
}

[Script(24)]
[InitScript]
package plumo.accessibility {
    import plumo.geom.Rectangle;
    [ClassId(27)] [StoreConstants]
    public class AccessibilityImplementation {
        public var stub:Boolean = false;
        public var errno:uint = 0;
        [Body] public function AccessibilityImplementation();
        [Body] public function get_accRole(childID:uint):uint;
        [Body] public function get_accState(childID:uint):uint;
        [Body] public function get_accName(childID:uint):String;
        [Body] public function get_accValue(childID:uint):String;
        [Body] public function get_accDefaultAction(childID:uint):String;
        [Body] public function accDoDefaultAction(childID:uint):void;
        [Body] public function isLabeledBy(labelBounds:Rectangle):Boolean;
        [Body] public function getChildIDArray():Array;
        [Body] public function accLocation(childID:uint):*;
        [Body] public function get_accSelection():Array;
        [Body] public function get_accFocus():uint;
        [Body] public function accSelect(operation:uint, childID:uint):void;
    }
}

[Script(25)]
[InitScript]
package plumo.accessibility {
    [ClassId(28)] [StoreConstants]
    public class AccessibilityProperties {
        public var name:String = "";
        public var description:String = "";
        public var shortcut:String = "";
        public var silent:Boolean = false;
        public var forceSimple:Boolean = false;
        public var noAutoLabeling:Boolean = false;
        [Body] public function AccessibilityProperties();
    }
}

[Script(104)]
[InitScript]
package plumo.accessibility {
    [ClassId(110)] [StoreConstants]
    public interface ISearchableText {
        function get searchText():String;
    }
}

[Script(105)]
[InitScript]
package plumo.accessibility {
    [ClassId(111)] [StoreConstants]
    public interface ISimpleTextSelection {
        function get selectionAnchorIndex():int;
        function get selectionActiveIndex():int;
    }
}
