// The component set's event classes: ComponentEvent and ScrollEvent
// (complete, bodies in bodies/ComponentEventBodies.cpp and
// bodies/ScrollEventBodies.cpp), and the data and list events with the
// change types (complete, bodies in bodies/DataEventBodies.cpp); one script
// a class.
[InitScript]
package pz.events {
    import plumo.events.Event;

    // The base event's members that the bodies call by name, and the
    // strings of toString.
    [Name("type")] [Name("bubbles")] [Name("cancelable")] [Name("formatToString")]
    [String("ComponentEvent")] [String("type")] [String("bubbles")] [String("cancelable")]
    [StoreConstants]
    public class ComponentEvent extends Event {
        public static const BUTTON_DOWN:String = "buttonDown";
        public static const LABEL_CHANGE:String = "labelChange";
        public static const HIDE:String = "hide";
        public static const SHOW:String = "show";
        public static const RESIZE:String = "resize";
        public static const MOVE:String = "move";
        public static const ENTER:String = "enter";
        public function ComponentEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false);
        override public function clone():Event;
        override public function toString():String;
    }
}

[Script] [InitScript]
package pz.events {
    import plumo.events.Event;

    // The event type and the strings of toString.
    [String(id="scrollType", value="scroll")] [String("ScrollEvent")] [String("direction")]
    [String("delta")] [String("position")]
    [StoreConstants]
    public class ScrollEvent extends Event {
        public static const SCROLL:String = "scroll";
        private var _direction:String;
        private var _delta:Number;
        private var _position:Number;
        public function ScrollEvent(direction:String, delta:Number, position:Number);
        [GetSlot("_direction")] public function get direction():String;
        [GetSlot("_delta")] public function get delta():Number;
        [GetSlot("_position")] public function get position():Number;
        override public function clone():Event;
        override public function toString():String;
    }
}

[Script] [InitScript]
package pz.events {
    [StoreConstants] [ConstructSuper]
    public class DataChangeType {
        public static const CHANGE:String = "change";
        public static const INVALIDATE:String = "invalidate";
        public static const INVALIDATE_ALL:String = "invalidateAll";
        public static const ADD:String = "add";
        public static const REMOVE:String = "remove";
        public static const REMOVE_ALL:String = "removeAll";
        public static const REPLACE:String = "replace";
        public static const SORT:String = "sort";
        public function DataChangeType();
    }
}

[Script] [InitScript]
package pz.events {
    import plumo.events.Event;

    // The base event's members that the bodies call by name, and the
    // strings of toString.
    [Name("type")] [Name("bubbles")] [Name("cancelable")] [Name("formatToString")]
    [String("DataChangeEvent")] [String(id="changeTypeName", value="changeType")] [String("startIndex")]
    [String("endIndex")]
    [StoreConstants]
    public class DataChangeEvent extends Event {
        public static const DATA_CHANGE:String = "dataChange";
        public static const PRE_DATA_CHANGE:String = "preDataChange";
        protected var _startIndex:uint;
        protected var _endIndex:uint;
        protected var _changeType:String;
        protected var _items:Array;

        public function DataChangeEvent(type:String, changeType:String, items:Array, startIndex:int = -1,
                                        endIndex:int = -1);
        [GetSlot("_changeType")] public function get changeType():String;
        [GetSlot("_items")] public function get items():Array;
        [GetSlot("_startIndex")] public function get startIndex():uint;
        [GetSlot("_endIndex")] public function get endIndex():uint;
        override public function toString():String;
        override public function clone():Event;
    }
}

[Script] [InitScript]
package pz.events {
    import plumo.events.Event;

    [Name("type")] [Name("bubbles")] [Name("cancelable")] [Name("formatToString")]
    [String("type")] [String("bubbles")] [String("cancelable")]
    [String("ListEvent")] [String("columnIndex")] [String("rowIndex")] [String("index")] [String("item")]
    [StoreConstants]
    public class ListEvent extends Event {
        public static const ITEM_ROLL_OUT:String = "itemRollOut";
        public static const ITEM_ROLL_OVER:String = "itemRollOver";
        public static const ITEM_CLICK:String = "itemClick";
        public static const ITEM_DOUBLE_CLICK:String = "itemDoubleClick";
        protected var _rowIndex:int;
        protected var _columnIndex:int;
        protected var _index:int;
        protected var _item:Object;

        public function ListEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                  columnIndex:int = -1, rowIndex:int = -1, index:int = -1, item:Object = null);
        public function get rowIndex():Object;
        [GetSlot("_columnIndex")] public function get columnIndex():int;
        [GetSlot("_index")] public function get index():int;
        [GetSlot("_item")] public function get item():Object;
        override public function toString():String;
        override public function clone():Event;
    }
}
