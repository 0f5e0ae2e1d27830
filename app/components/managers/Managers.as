// The style manager, the focus manager and the three focus interfaces; one
// script a class. The style manager's members are declared; the focus
// manager's members beyond its class initializer are not yet.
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
    import plumo.utils.Dictionary;
    import pz.core.UIComponent;

    [Name(id="plumoGetQualifiedSuperclassName", name="public(\"plumo.utils\")::getQualifiedSuperclassName")]
    [Name(id="plumoGetDefinitionByName", name="public(\"plumo.utils\")::getDefinitionByName")]
    [Name("getStyleDefinition")] [Name("setSharedStyle")] [Name("loaderInfo")] [Name("applicationDomain")]
    [Name("getDefinition")] [Name("Error")] [Name("Class")]
    [StoreConstants]
    public class StyleManager {
        private static var _instance:StyleManager = null;
        private var styleToClassesHash:Object;
        private var classToInstancesDict:Dictionary;
        private var classToStylesDict:Dictionary;
        private var classToDefaultStylesDict:Dictionary;
        private var globalStyles:Object;

        public function StyleManager();
        private static function getInstance();
        public static function registerInstance(instance:UIComponent):void;
        private static function setSharedStyles(instance:UIComponent):void;
        private static function getSharedStyle(instance:UIComponent, name:String):Object;
        public static function getComponentStyle(component:Object, name:String):Object;
        public static function clearComponentStyle(component:Object, name:String):void;
        public static function setComponentStyle(component:Object, name:String, style:Object):void;
        private static function getClassDef(component:Object):Class;
        private static function invalidateStyle(name:String):void;
        private static function invalidateComponentStyle(componentClass:Class, name:String):void;
        public static function setStyle(name:String, style:Object):void;
        public static function clearStyle(name:String):void;
        public static function getStyle(name:String):Object;
    }
}

[Script] [InitScript]
package pz.managers {
    [StoreConstants(temporary)]
    public class FocusManager implements IFocusManager {
        [NoBody] public function FocusManager();
    }
}
