// The list data model: the data provider and the two dynamic item records;
// one script a class, bodies in bodies/DataProviderBodies.cpp and
// bodies/CollectionItemBodies.cpp.
[InitScript]
package pz.data {
    import plumo.events.EventDispatcher;

    // The errors, the dispatch and the Array's join the bodies reach by
    // name, the event and change types they send, the texts of the two
    // errors and of toString, and the keys of a wrapped item.
    [Name("RangeError")] [Name("TypeError")] [Name("dispatchEvent")] [Name(id="as3Join", name="AS3::join")]
    [String(id="dataChangeType", value="dataChange")] [String(id="preDataChangeType", value="preDataChange")]
    [String(id="addChange", value="add")] [String(id="removeChange", value="remove")]
    [String(id="removeAllChange", value="removeAll")] [String(id="replaceChange", value="replace")]
    [String(id="sortChange", value="sort")] [String(id="invalidateChange", value="invalidate")]
    [String(id="invalidateAllChange", value="invalidateAll")]
    [String(id="rangeOpen", value="DataProvider index (")]
    [String(id="rangeMiddle", value=") is not in acceptable range (0 - ")] [String(id="rangeClose", value=")")]
    [String(id="conversionOpen", value="Error: Type Coercion failed: cannot convert ")]
    [String(id="conversionClose", value=" to Array or DataProvider.")]
    [String(id="providerOpen", value="DataProvider [")] [String(id="itemJoin", value=" , ")]
    [String(id="providerClose", value="]")] [String("label")] [String("data")]
    [StoreConstants]
    public class DataProvider extends EventDispatcher {
        protected var data:Array;

        public function DataProvider(value:Object = null);
        public function get length():uint;
        public function invalidateItemAt(index:int):void;
        public function invalidateItem(item:Object):void;
        public function invalidate():void;
        public function addItemAt(item:Object, index:uint):void;
        public function addItem(item:Object):void;
        public function addItemsAt(items:Object, index:uint):void;
        public function addItems(items:Object):void;
        public function concat(items:Object):void;
        public function merge(newData:Object):void;
        public function getItemAt(index:uint):Object;
        public function getItemIndex(item:Object):int;
        public function removeItemAt(index:uint):Object;
        public function removeItem(item:Object):Object;
        public function removeAll():void;
        public function replaceItem(newItem:Object, oldItem:Object):Object;
        public function replaceItemAt(newItem:Object, index:uint):Object;
        public function sort(...sortArgs):*;
        public function sortOn(fieldName:Object, options:Object = null):*;
        public function clone():DataProvider;
        public function toArray():Array;
        override public function toString():String;
        protected function getDataFromObject(value:Object):Array;
        protected function checkIndex(index:int, maximum:int):void;
        protected function dispatchChangeEvent(changeType:String, items:Array, startIndex:int, endIndex:int):void;
        protected function dispatchPreChangeEvent(changeType:String, items:Array, startIndex:int,
                                                  endIndex:int):void;
    }
}

[Script] [InitScript]
package pz.data {
    // The two records' texts.
    [String(id="simpleItemOpen", value="[SimpleCollectionItem: ")]
    [String(id="tileItemOpen", value="[TileListCollectionItem: ")]
    [String(id="itemComma", value=",")] [String(id="itemClose", value="]")]
    [StoreConstants] [ConstructSuper]
    public dynamic class SimpleCollectionItem {
        public var label:String;
        public var data:String;
        public function SimpleCollectionItem();
        public function toString():String;
    }
}

[Script] [InitScript]
package pz.data {
    [StoreConstants] [ConstructSuper]
    public dynamic class TileListCollectionItem {
        public var label:String;
        public var source:String;
        public function TileListCollectionItem();
        public function toString():String;
    }
}
