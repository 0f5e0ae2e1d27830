// Player block, script 323 (number chosen: no reference table gives one):
// the local connection. The feature is not offered here: every operation
// keeps its signature and does nothing, and the one value the stub keeps,
// client, lives by name in stubProperties, null until the constructor makes
// it a new empty Object.
[NoBody]
[Script(323)]
[InitScript]
package plumo.net {
    import plumo.events.EventDispatcher;
    [String(id="kStubClientProperty", value="client")]
    [Name(id="stubPropertyName", kind="multinamelate")]

    [ClassId(339)] [StoreConstants]
    [native(cls="LocalConnectionClass", instance="LocalConnectionObject")]
    public class LocalConnection extends EventDispatcher {
        private var stubProperties:Object = null;

        [Body] public function LocalConnection();
        [Body] private function initStubProperties():void;
        [Body] private function setStubProperty(name:String, value:*):*;
        [Body] private function getStubProperty(name:String):*;
        [Body] public function close():void;
        [Body] public function connect(connectionName:String):void;
        [Body] public function get domain():String;
        [Body] public function send(connectionName:String, methodName:String, ...rest):void;
        [Body] public function get client():Object;
        [Body] public function set client(client:Object):void;
        [Body] [ApiVersion(665)] public function get isPerUser():Boolean;
        [Body] [ApiVersion(665)] public function set isPerUser(newValue:Boolean):void;
        [Body] public function allowDomain(...rest):void;
        [Body] public function allowInsecureDomain(...rest):void;
        [Body] [ApiVersion(667)] public static function get isSupported():Boolean;
    }
}
