// The buttons, the radio button and its group, the scroll bar and the
// constant classes; one script a class, the base buttons found by
// definition lookup from the scripts that extend them. Members beyond the
// constructors and class initializers are not declared yet; the issue named
// beside a class initializer's mark writes its default styles.
[InitScript]
package pz.controls {
    import pz.core.UIComponent;

    [StoreConstants(temporary)] [ConstructSuper(temporary)]  // issue 214: the real one, with its default styles and constructor
    public class BaseButton extends UIComponent {
        public function BaseButton();
    }
}

[Script] [InitScript]
package pz.controls {
    import pz.managers.IFocusManagerComponent;

    [StoreConstants(temporary)] [ConstructSuper(temporary)]  // issue 214: the real one, with its default styles and constructor
    public class LabelButton extends BaseButton implements IFocusManagerComponent {
        public function LabelButton();
    }
}

[Script] [InitScript]
package pz.controls {
    import pz.managers.IFocusManagerComponent;

    [StoreConstants(temporary)] [ConstructSuper(temporary)]  // issue 214: the real one, with its default styles and constructor
    public class Button extends LabelButton implements IFocusManagerComponent {
        public function Button();
    }
}

[Script] [InitScript]
package pz.controls {
    [StoreConstants] [ConstructSuper]
    public class ButtonLabelPlacement {
        public static const BOTTOM:String = "bottom";
        public static const TOP:String = "top";
        public static const LEFT:String = "left";
        public static const RIGHT:String = "right";
        public function ButtonLabelPlacement();
    }
}

[Script] [InitScript]
package pz.controls {
    import pz.managers.IFocusManagerGroup;

    [StoreConstants(temporary)]  // issue 216: the real one, with its default styles
    public class RadioButton extends LabelButton implements IFocusManagerGroup {
        [NoBody] public function RadioButton();
    }
}

[Script] [InitScript]
package pz.controls {
    import plumo.events.EventDispatcher;

    [StoreConstants(temporary)]  // issue 216: the real one, with its default styles
    public class RadioButtonGroup extends EventDispatcher {
        [NoBody] public function RadioButtonGroup(name:String);
    }
}

[Script] [InitScript]
package pz.controls {
    import pz.core.UIComponent;

    [StoreConstants(temporary)]  // issue 217: the real one, with its default styles
    public class ScrollBar extends UIComponent {
        [NoBody] public function ScrollBar();
    }
}

[Script] [InitScript]
package pz.controls {
    [StoreConstants] [ConstructSuper]
    public class ScrollBarDirection {
        public static const VERTICAL:String = "vertical";
        public static const HORIZONTAL:String = "horizontal";
        public function ScrollBarDirection();
    }
}

[Script] [InitScript]
package pz.controls {
    [StoreConstants] [ConstructSuper]
    public class ScrollPolicy {
        public static const ON:String = "on";
        public static const AUTO:String = "auto";
        public static const OFF:String = "off";
        public function ScrollPolicy();
    }
}
