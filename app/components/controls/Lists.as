// The list controls, their cell renderers and list data records; one
// script a class. The renderer interface, the list data records and the
// cell renderer are declared in full (bodies in
// bodies/CellRendererBodies.cpp), and so are the selectable list (bodies in
// bodies/SelectableListBodies.cpp), the tile list (bodies/TileListBodies.cpp
// and bodies/TileListKeyBodies.cpp) and the image cell
// (bodies/ImageCellBodies.cpp).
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
    import plumo.display.Shape;
    import plumo.events.IOErrorEvent;
    import pz.containers.UILoader;

    // The loader's members, the band's drawing and the cell's styles.
    [Name("autoLoad")] [Name("scaleContent")] [Name("source")] [Name("move")] [Name("textWidth")]
    [Name("alpha")] [Name("contains")]
    [String("imagePadding")] [String("textOverlayAlpha")]
    public class ImageCell extends CellRenderer implements ICellRenderer {
        protected var textOverlay:Shape;
        protected var loader:UILoader;
        private static var defaultStyles:Object;

        public function ImageCell();
        public static final function getStyleDefinition():Object;
        override public function get listData():ListData;
        override public function set listData(value:ListData):void;
        public function get source():Object;
        public function set source(value:Object):void;
        override protected function configUI():void;
        override protected function draw():void;
        override protected function drawLayout():void;
        protected function handleErrorEvent(event:IOErrorEvent):void;
    }
}

[Script] [InitScript]
package pz.controls {
    import plumo.display.Sprite;
    import plumo.events.Event;
    import plumo.events.KeyboardEvent;
    import plumo.events.MouseEvent;
    import plumo.utils.Dictionary;
    import pz.containers.BaseScrollPane;
    import pz.controls.listClasses.CellRenderer;
    import pz.controls.listClasses.ICellRenderer;
    import pz.data.DataProvider;
    import pz.events.DataChangeEvent;
    import pz.managers.IFocusManagerComponent;

    // The members of the renderers, events and containers the bodies reach
    // by name, the list's event types, the invalidation kinds and its styles.
    [Name("scrollRect")] [Name("currentTarget")] [Name("shiftKey")] [Name("ctrlKey")] [Name("keyCode")]
    [Name("stopPropagation")] [Name("mouseChildren")] [Name("items")] [Name("setStyle")] [Name("drawNow")]
    [Name("listData")] [Name("data")] [Name("selected")] [Name("index")] [Name("row")] [Name("column")]
    [Name("toUpperCase")] [Name("charAt")] [Name("sort")] [Name("sortOn")] [Name("addChild")]
    [Name("removeChild")] [Name(id="as3IndexOf", name="AS3::indexOf")]
    [Name(id="pzListEvent", name="public(\"pz.events\")::ListEvent")]
    [String(id="itemClickType", value="itemClick")] [String(id="itemDoubleClickType", value="itemDoubleClick")]
    [String(id="itemRollOverType", value="itemRollOver")] [String(id="itemRollOutType", value="itemRollOut")]
    [String(id="selectedKind", value="selected")] [String(id="dataKind", value="data")]
    [String(id="rendererStylesKind", value="rendererStyles")] [String("List_skin")] [String("cellRenderer")]
    [String(id="labelKey", value="label")]
    public class SelectableList extends BaseScrollPane implements IFocusManagerComponent {
        protected var listHolder:Sprite;
        protected var list:Sprite;
        protected var _dataProvider:DataProvider;
        protected var activeCellRenderers:Array;
        protected var availableCellRenderers:Array;
        protected var renderedItems:Dictionary;
        protected var invalidItems:Dictionary;
        protected var _horizontalScrollPosition:Number = NaN;
        protected var _verticalScrollPosition:Number = NaN;
        protected var _allowMultipleSelection:Boolean = false;
        protected var _selectable:Boolean = true;
        protected var _selectedIndices:Array;
        protected var caretIndex:int = -1;
        protected var lastCaretIndex:int = -1;
        protected var preChangeItems:Array;
        protected var rendererStyles:Object;
        protected var updatedRendererStyles:Object;
        private static var defaultStyles:Object;
        public static var createAccessibilityImplementation:Function;

        public function SelectableList();
        public static final function getStyleDefinition():Object;
        override protected function configUI():void;
        override public function set enabled(value:Boolean):void;
        [GetSlot("_dataProvider")] public function get dataProvider():DataProvider;
        public function set dataProvider(value:DataProvider):void;
        override public function get maxHorizontalScrollPosition():Number;
        public function set maxHorizontalScrollPosition(value:Number):void;
        public function get length():uint;
        [GetSlot("_allowMultipleSelection")] public function get allowMultipleSelection():Boolean;
        public function set allowMultipleSelection(value:Boolean):void;
        [GetSlot("_selectable")] public function get selectable():Boolean;
        public function set selectable(value:Boolean):void;
        public function get selectedIndex():int;
        public function set selectedIndex(value:int):void;
        public function get selectedIndices():Array;
        public function set selectedIndices(value:Array):void;
        public function get selectedItem():Object;
        public function set selectedItem(value:Object):void;
        public function get selectedItems():Array;
        public function set selectedItems(value:Array):void;
        public function get rowCount():uint;
        public function clearSelection():void;
        public function itemToCellRenderer(item:Object):ICellRenderer;
        public function addItem(item:Object):void;
        public function addItemAt(item:Object, index:uint):void;
        public function removeAll():void;
        public function getItemAt(index:uint):Object;
        public function removeItem(item:Object):Object;
        public function removeItemAt(index:uint):Object;
        public function replaceItemAt(item:Object, index:uint):Object;
        public function invalidateList():void;
        public function invalidateItem(item:Object):void;
        public function invalidateItemAt(index:uint):void;
        public function sortItems(...sortArgs):*;
        public function sortItemsOn(field:String, options:Object = null):*;
        public function isItemSelected(item:Object):Boolean;
        public function scrollToSelected():void;
        public function scrollToIndex(index:int):void;
        public function getNextIndexAtLetter(firstLetter:String, startIndex:int = -1):int;
        public function itemToLabel(item:Object):String;
        public function setRendererStyle(name:String, style:Object, column:uint = 0):void;
        public function getRendererStyle(name:String, column:int = -1):Object;
        public function clearRendererStyle(name:String, column:int = -1):void;
        protected function handleCellRendererMouseEvent(event:MouseEvent):void;
        protected function handleCellRendererClick(event:MouseEvent):void;
        protected function handleCellRendererChange(event:Event):void;
        protected function handleCellRendererDoubleClick(event:MouseEvent):void;
        override protected function setHorizontalScrollPosition(scroll:Number, fireEvent:Boolean = false):void;
        override protected function setVerticalScrollPosition(scroll:Number, fireEvent:Boolean = false):void;
        override protected function draw():void;
        override protected function drawLayout():void;
        protected function drawList():void;
        protected function updateRendererStyles():void;
        protected function _invalidateList():void;
        protected function handleDataChange(event:DataChangeEvent):void;
        protected function onPreChange(event:DataChangeEvent):void;
        override protected function keyDownHandler(event:KeyboardEvent):void;
        protected function moveSelectionHorizontally(code:uint, shiftKey:Boolean, ctrlKey:Boolean):void;
        protected function moveSelectionVertically(code:uint, shiftKey:Boolean, ctrlKey:Boolean):void;
        override protected function initializeAccessibility():void;
    }
}

[Script] [InitScript]
package pz.controls {
    import plumo.events.KeyboardEvent;
    import pz.controls.listClasses.ImageCell;
    import pz.controls.listClasses.TileListData;
    import pz.data.DataProvider;
    import pz.managers.IFocusManagerComponent;

    // The members of the holder, the renderers and the events the drawing
    // reaches by name, and the list's policies and styles.
    [Name("cacheAsBitmap")] [Name("doubleClickEnabled")] [Name("y")] [Name("x")] [Name("setSize")]
    [String(id="doubleClickType", value="doubleClick")] [String(id="policyOff", value="off")]
    [String(id="scrollKind", value="scroll")] [String("TileList_skin")] [String("focusRectSkin")]
    [String("focusRectPadding")] [String(id="iconKey", value="icon")] [String(id="sourceKey", value="source")]
    [String(id="emptyText", value="")]
    public class TileList extends SelectableList implements IFocusManagerComponent {
        protected var _rowHeight:Number = 50;
        protected var _columnWidth:Number = 50;
        protected var _scrollDirection:String;
        protected var _scrollPolicy:String;
        protected var _cellRenderer:Object;
        protected var oldLength:uint = 0;
        protected var _labelField:String;
        protected var _labelFunction:Function;
        protected var _iconField:String;
        protected var _iconFunction:Function;
        protected var _sourceField:String;
        protected var _sourceFunction:Function;
        protected var __rowCount:uint = 0;
        protected var __columnCount:uint = 0;
        private static var defaultStyles:Object;
        public static var createAccessibilityImplementation:Function;

        public function TileList();
        public static final function getStyleDefinition():Object;
        [GetSlot("_rowHeight")] public function get rowHeight():Number;
        public function set rowHeight(value:Number):void;
        [GetSlot("_columnWidth")] public function get columnWidth():Number;
        public function set columnWidth(value:Number):void;
        override public function get rowCount():uint;
        public function set rowCount(value:uint):void;
        public function get columnCount():uint;
        public function set columnCount(value:uint):void;
        [GetSlot("_scrollDirection")] public function get direction():String;
        public function set direction(value:String):void;
        [GetSlot("_scrollPolicy")] public function get scrollPolicy():String;
        public function set scrollPolicy(value:String):void;
        override public function get horizontalScrollPolicy():String;
        override public function set horizontalScrollPolicy(value:String):void;
        override public function get verticalScrollPolicy():String;
        override public function set verticalScrollPolicy(value:String):void;
        override public function get maxHorizontalScrollPosition():Number;
        override public function set maxHorizontalScrollPosition(value:Number):void;
        public function get innerWidth():Number;
        public function get innerHeight():Number;
        override public function get dataProvider():DataProvider;
        override public function set dataProvider(value:DataProvider):void;
        [GetSlot("_labelField")] public function get labelField():String;
        public function set labelField(value:String):void;
        [GetSlot("_labelFunction")] public function get labelFunction():Function;
        public function set labelFunction(value:Function):void;
        [GetSlot("_iconField")] public function get iconField():String;
        public function set iconField(value:String):void;
        [GetSlot("_iconFunction")] public function get iconFunction():Function;
        public function set iconFunction(value:Function):void;
        [GetSlot("_sourceField")] public function get sourceField():String;
        public function set sourceField(value:String):void;
        [GetSlot("_sourceFunction")] public function get sourceFunction():Function;
        public function set sourceFunction(value:Function):void;
        override public function itemToLabel(item:Object):String;
        override public function scrollToIndex(index:int):void;
        override protected function configUI():void;
        override protected function draw():void;
        override protected function drawLayout():void;
        override protected function drawList():void;
        protected function calculateAvailableHeight():Number;
        override protected function setHorizontalScrollPosition(scroll:Number, fireEvent:Boolean = false):void;
        override protected function setVerticalScrollPosition(scroll:Number, fireEvent:Boolean = false):void;
        override protected function initializeAccessibility():void;
        override protected function keyDownHandler(event:KeyboardEvent):void;
        override protected function moveSelectionHorizontally(code:uint, shiftKey:Boolean, ctrlKey:Boolean):void;
        override protected function moveSelectionVertically(code:uint, shiftKey:Boolean, ctrlKey:Boolean):void;
        protected function doKeySelection(index:uint, shiftKey:Boolean, ctrlKey:Boolean):void;
    }
}
