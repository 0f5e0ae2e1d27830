// The list controls, their cell renderers and list data records; one
// script a class. Members beyond the constructors and class initializers
// are not declared yet; the temporary class initializers stand in for ones
// that also fill the default styles.
[InitScript]
package pz.controls.listClasses {
    [StoreConstants] [NoBody]
    public interface ICellRenderer {
    }
}

[Script] [InitScript]
package pz.controls.listClasses {
    [StoreConstants]
    public class ListData {
        [NoBody] public function ListData(label:String, icon:Object, owner:Object, index:uint, row:uint,
                                          col:uint = 0);
    }
}

[Script] [InitScript]
package pz.controls.listClasses {
    [StoreConstants]
    public class TileListData extends ListData {
        [NoBody] public function TileListData(label:String, icon:Object, source:Object, owner:Object,
                                              index:uint, row:uint, col:uint = 0);
    }
}

[Script] [InitScript]
package pz.controls.listClasses {
    import pz.controls.LabelButton;

    // The real class initializer with its default styles: issue 219.
    [StoreConstants(temporary)]
    public class CellRenderer extends LabelButton implements ICellRenderer {
        [NoBody] public function CellRenderer();
    }
}

[Script] [InitScript]
package pz.controls.listClasses {
    // The real class initializer with its default styles: issue 220.
    [StoreConstants(temporary)]
    public class ImageCell extends CellRenderer implements ICellRenderer {
        [NoBody] public function ImageCell();
    }
}

[Script] [InitScript]
package pz.controls {
    import pz.containers.BaseScrollPane;
    import pz.managers.IFocusManagerComponent;

    // The real class initializer with its default styles: issue 219.
    [StoreConstants(temporary)]
    public class SelectableList extends BaseScrollPane implements IFocusManagerComponent {
        [NoBody] public function SelectableList();
    }
}

[Script] [InitScript]
package pz.controls {
    import pz.managers.IFocusManagerComponent;

    // The real class initializer with its default styles: issue 220.
    [StoreConstants(temporary)]
    public class TileList extends SelectableList implements IFocusManagerComponent {
        [NoBody] public function TileList();
    }
}
