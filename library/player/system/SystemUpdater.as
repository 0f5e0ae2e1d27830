// Player block, scripts 329 and 330: the product manager of vantric.utils
// and the system updater that drives an update through a private one,
// listening to six of its event types; the update and product operations
// are natives. ProductManager's download checks and joins the path first.
[Script(329)]
[InitScript]
package vantric.utils {
    import plumo.events.EventDispatcher;
    // The characters a download's folder and file names may hold.
    [String(id="productPathCharacters", value="abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-_")]
    [Name(id="as3IndexOf", name="namespace(\"urn:plumo:as3:builtin\")::indexOf")] [Name(id="as3CharAt", name="namespace(\"urn:plumo:as3:builtin\")::charAt")]
    [Name("length")]
    [ClassId(345)] [StoreConstants] [native(cls="ProductManagerClass", instance="ProductManagerObject")]
    public final class ProductManager extends EventDispatcher {
        public function ProductManager(name:String = null, shared:Boolean = false);
        [Handler(member="ProductManagerObject::ctor")]
        [CppName("ProductManager_nativeCtor")] private native function ctor(name:String, shared:Boolean):void;
        [Handler(member="ProductManagerObject::running")]
        public native function get running():Boolean;
        [Handler(member="ProductManagerObject::installed")]
        public native function get installed():Boolean;
        [Handler(member="ProductManagerObject::installedVersion")]
        public native function get installedVersion():String;
        [Handler(member="ProductManagerObject::launch")]
        public native function launch(parameters:String = null):Boolean;
        public function download(caller:String = null, fileName:String = null, pathElements:Array = null):Boolean;
        [Handler(member="ProductManagerObject::doDownload")]
        private native function doDownload(caller:String, path:String):Boolean;
        private function validate(text:String):String;
        [Handler(member="ProductManagerObject::doSelfUpgrade")]
        public native function doSelfUpgrade(os:String):Boolean;
    }
}

[Script(330)]
[InitScript]
package plumo.system {
    import plumo.events.Event;
    import plumo.events.EventDispatcher;
    import vantric.utils.ProductManager;
    // The product manager's event types the updater listens to.
    [String(id="pmCancel", value="cancel")] [String(id="pmComplete", value="complete")]
    [String(id="pmNetworkError", value="networkError")] [String(id="pmDiskError", value="diskError")]
    [String(id="pmVerifyError", value="verifyError")] [String(id="pmError", value="error")]
    [Name("IO_ERROR")]
    [ClassId(346)] [StoreConstants] [native(cls="SystemUpdaterClass", instance="EventDispatcherObject")]
    public class SystemUpdater extends EventDispatcher {
        private var _pm:ProductManager;
        public function SystemUpdater();
        // Its protected region keeps the argument in an activation.
        [NeedActivation] public function update(type:String):void {
            internal var type:String;
        }
        public function cancel():void;
        private function onProductManagerEvent(event:Event):void;
        [Handler(direct)] private native function _update(type:String, pm:ProductManager):Boolean;
        [Handler(direct)] private native function _cancel(canceled:Boolean, pm:ProductManager):void;
    }
    [ClassId(347)] [StoreConstants] [ConstructSuper]
    public class SystemUpdaterType {
        public static const SYSTEM:String = "system";
        public static const DRM:String = "drm";
    }
}
