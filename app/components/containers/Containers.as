// The scroll pane base and the loader component; one script a class.
// Members beyond the constructors and class initializers are not declared
// yet; the temporary class initializers stand in for ones that also fill
// the default styles.
[InitScript]
package pz.containers {
    import pz.core.UIComponent;

    // The real class initializer with its default styles: issue 217.
    [StoreConstants(temporary)]
    public class BaseScrollPane extends UIComponent {
        [NoBody] public function BaseScrollPane();
    }
}

[Script] [InitScript]
package pz.containers {
    import pz.core.UIComponent;

    // The real class initializer with its default styles: issue 217.
    [StoreConstants(temporary)]
    public class UILoader extends UIComponent {
        [NoBody] public function UILoader();
    }
}
