// The scroll pane base and the loader component; one script a class.
// Members beyond the constructors and class initializers are not declared
// yet; the issue named beside a class initializer's mark writes its
// default styles.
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
