// The list data model: the data provider and the two dynamic item records;
// one script a class. Members beyond the constructors are not declared yet.
[InitScript]
package pz.data {
    import plumo.events.EventDispatcher;

    [StoreConstants]
    public class DataProvider extends EventDispatcher {
        [NoBody] public function DataProvider(value:Object = null);
    }
}

[Script] [InitScript]
package pz.data {
    [StoreConstants]
    public dynamic class SimpleCollectionItem {
        [NoBody] public function SimpleCollectionItem();
    }
}

[Script] [InitScript]
package pz.data {
    [StoreConstants]
    public dynamic class TileListCollectionItem {
        [NoBody] public function TileListCollectionItem();
    }
}
