// The style manager, the focus manager and the three focus interfaces; one
// script a class. Members beyond the class initializers are not declared
// yet.
[InitScript]
package pz.managers {
    [StoreConstants] [NoBody]
    public interface IFocusManager {
    }
}

[Script] [InitScript]
package pz.managers {
    [StoreConstants] [NoBody]
    public interface IFocusManagerComponent {
    }
}

[Script] [InitScript]
package pz.managers {
    [StoreConstants] [NoBody]
    public interface IFocusManagerGroup {
    }
}

[Script] [InitScript]
package pz.managers {
    [StoreConstants(temporary)]
    public class StyleManager {
        [NoBody] public function StyleManager();
    }
}

[Script] [InitScript]
package pz.managers {
    [StoreConstants(temporary)]
    public class FocusManager implements IFocusManager {
        [NoBody] public function FocusManager();
    }
}
