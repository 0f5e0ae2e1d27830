// The list controls, their cell renderers and list data records; one
// script a class. The renderer interface, the list data records and the
// cell renderer are declared in full (bodies in
// bodies/CellRendererBodies.cpp); the other classes' members beyond the
// constructors and class initializers are not declared yet, and the issue
// named beside a class initializer's mark writes its default styles.
[InitScript]
package pz.controls.listClasses {
    // What a list requires of an item renderer; an interface's methods and
    // initializer never run, so they have no bodies.
    [StoreConstants] [NoBody]
    public interface ICellRenderer {
        function set y(value:Number):void;
        function set x(value:Number):void;
        function setSize(width:Number, height:Number):void;
        function get listData():ListData;
        function set listData(value:ListData):void;
        function get data():Object;
        function set data(value:Object):void;
        function get selected():Boolean;
        function set selected(value:Boolean):void;
        function setMouseState(state:String):void;
    }
}

[Script] [InitScript]
package pz.controls.listClasses {
    import pz.core.UIComponent;

    // A read-only record: the constructor alone writes the slots.
    [StoreConstants]
    public class ListData {
        protected var _icon:Object = null;
        protected var _label:String;
        protected var _owner:UIComponent;
        protected var _index:uint;
        protected var _row:uint;
        protected var _column:uint;

        public function ListData(label:String, icon:Object, owner:UIComponent, index:uint, row:uint,
                                 col:uint = 0);
        [GetSlot("_label")] public function get label():String;
        [GetSlot("_icon")] public function get icon():Object;
        [GetSlot("_owner")] public function get owner():UIComponent;
        [GetSlot("_index")] public function get index():uint;
        [GetSlot("_row")] public function get row():uint;
        [GetSlot("_column")] public function get column():uint;
    }
}

[Script] [InitScript]
package pz.controls.listClasses {
    import pz.core.UIComponent;

    [StoreConstants]
    public class TileListData extends ListData {
        protected var _source:Object;

        public function TileListData(label:String, icon:Object, source:Object, owner:UIComponent,
                                     index:uint, row:uint, col:uint = 0);
        [GetSlot("_source")] public function get source():Object;
    }
}

[Script] [InitScript]
package pz.controls.listClasses {
    import plumo.events.MouseEvent;
    import pz.controls.LabelButton;

    // The default skins' class names, the members of the layout and the
    // arithmetic helpers it calls by name.
    [String("CellRenderer_upSkin")] [String("CellRenderer_downSkin")] [String("CellRenderer_overSkin")]
    [String("CellRenderer_disabledSkin")] [String("CellRenderer_selectedDisabledSkin")]
    [String("CellRenderer_selectedUpSkin")] [String("CellRenderer_selectedDownSkin")]
    [String("CellRenderer_selectedOverSkin")]
    [Name("textHeight")] [Name("visible")] [Name("label")] [Name("icon")]
    public class CellRenderer extends LabelButton implements ICellRenderer {
        protected var _listData:ListData;
        protected var _data:Object;
        private static var defaultStyles:Object;

        public function CellRenderer();
        public static final function getStyleDefinition():Object;
        override public function setSize(width:Number, height:Number):void;
        [GetSlot("_listData")] public function get listData():ListData;
        public function set listData(value:ListData):void;
        [GetSlot("_data")] public function get data():Object;
        [SetSlot("_data")] public function set data(value:Object):void;
        override public function get selected():Boolean;
        override public function set selected(value:Boolean):void;
        override protected function toggleSelected(event:MouseEvent):void;
        override protected function drawLayout():void;
    }
}

[Script] [InitScript]
package pz.controls.listClasses {
    [StoreConstants(temporary)]  // issue 220: the real one, with its default styles
    public class ImageCell extends CellRenderer implements ICellRenderer {
        [NoBody] public function ImageCell();
    }
}

[Script] [InitScript]
package pz.controls {
    import pz.containers.BaseScrollPane;
    import pz.managers.IFocusManagerComponent;

    [StoreConstants(temporary)]  // issue 219: the real one, with its default styles
    public class SelectableList extends BaseScrollPane implements IFocusManagerComponent {
        [NoBody] public function SelectableList();
    }
}

[Script] [InitScript]
package pz.controls {
    import pz.managers.IFocusManagerComponent;

    [StoreConstants(temporary)]  // issue 220: the real one, with its default styles
    public class TileList extends SelectableList implements IFocusManagerComponent {
        [NoBody] public function TileList();
    }
}
