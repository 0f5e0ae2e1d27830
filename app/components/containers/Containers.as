// The scroll pane base and the loader component; one script a class.
// Members beyond the constructors and class initializers are not declared
// yet; each class initializer marked temporary is replaced, with the
// default styles, by the issue named beside it.
[InitScript]
package pz.containers {
    import pz.core.UIComponent;

    [StoreConstants(temporary)]  // issue 217: the real one, with its default styles
    public class BaseScrollPane extends UIComponent {
        [NoBody] public function BaseScrollPane();
    }
}

[Script] [InitScript]
package pz.containers {
    import pz.core.UIComponent;

    [StoreConstants(temporary)]  // issue 217: the real one, with its default styles
    public class UILoader extends UIComponent {
        [NoBody] public function UILoader();
    }
}
