// Fixture block "componentprobes" over the application block: subclasses
// of its components that the played tests of what holds what make and
// drop (ComponentHoldPlayTest), a component class without default styles
// (ComponentBasePlayTest) and a focus component that is no component of
// the set (FocusManagerPlayTest). The movie carries this block's stub after
// the application's, so these classes extend the application's own.
[Script] [InitScript]
package fx.probes {
    import pz.controls.RadioButtonGroup;

    // A group told from the registry's plain ones by its class.
    [StoreConstants]
    public class ProbeGroup extends RadioButtonGroup {
        public function ProbeGroup(name:String);
    }
}

[Script] [InitScript]
package fx.probes {
    import pz.controls.SelectableList;
    import pz.events.DataChangeEvent;

    // A list whose provider's changes are counted in changes, over every
    // probe list, instead of redrawn: a count that moves shows a list alive.
    [StoreConstants] [ConstructSuper]
    public class ProbeList extends SelectableList {
        public static var changes:int = 0;
        public function ProbeList();
        override protected function handleDataChange(event:DataChangeEvent):void;
    }
}

[Script] [InitScript]
package fx.probes {
    import pz.core.UIComponent;

    // A component whose class gives no default style table.
    [StoreConstants] [ConstructSuper]
    public class ProbeStyleless extends UIComponent {
        public function ProbeStyleless();
        public static function getStyleDefinition():Object;
    }
}

[Script] [InitScript]
package fx.probes {
    import plumo.display.Sprite;
    import pz.managers.IFocusManagerComponent;

    // A sprite that takes focus without being a component of the set:
    // focus and mouse focus enabled, its focus calls doing nothing.
    [StoreConstants] [ConstructSuper]
    public class ProbeFocusSprite extends Sprite implements IFocusManagerComponent {
        public function ProbeFocusSprite();
        public function get focusEnabled():Boolean;
        public function set focusEnabled(value:Boolean):void;
        public function get mouseFocusEnabled():Boolean;
        public function setFocus():void;
        public function drawFocus(focused:Boolean):void;
    }
}
