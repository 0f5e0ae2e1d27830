// The list controls, their cell renderers and list data records; one
// script a class. Members beyond the constructors and class initializers
// are not declared yet; the issue named beside a class initializer's mark
// writes its default styles.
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

    [StoreConstants(temporary)]  // issue 219: the real one, with its default styles
    public class CellRenderer extends LabelButton implements ICellRenderer {
        [NoBody] public function CellRenderer();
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
