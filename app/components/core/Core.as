// The component base, its invalidation names and the placeholder clip of
// the component symbols; one script a class, each defined by its script's
// initializer on first lookup. Members beyond the constructors and class
// initializers are not declared yet; a class initializer marked temporary
// stands in for one that also fills the class's default styles.
[InitScript]
package pz.core {
    import plumo.display.Sprite;

    [StoreConstants(temporary)] [ConstructSuper(temporary)]
    public class UIComponent extends Sprite {
        public function UIComponent();
    }
}

[Script] [InitScript]
package pz.core {
    [StoreConstants]
    public class InvalidationType {
        public static const ALL:String = "all";
        public static const SIZE:String = "size";
        public static const STYLES:String = "styles";
        public static const RENDERER_STYLES:String = "rendererStyles";
        public static const STATE:String = "state";
        public static const DATA:String = "data";
        public static const SCROLL:String = "scroll";
        public static const SELECTED:String = "selected";
        [NoBody] public function InvalidationType();
    }
}

[Script] [InitScript]
package pz.core {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ComponentShim extends MovieClip {
        public function ComponentShim();
    }
}
