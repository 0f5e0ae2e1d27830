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

    [ClassId(339)] [StoreConstants]
    [native(cls="LocalConnectionClass", instance="LocalConnectionObject")]
    public class LocalConnection extends EventDispatcher {
        private var stubProperties:Object = null;

        [ConstructSuper(temporary)] public function LocalConnection();
        private function initStubProperties():void;
        private function setStubProperty(name:String, value:*):*;
        private function getStubProperty(name:String):*;
        public function close():void;
        public function connect(connectionName:String):void;
        public function get domain():String;
        public function send(connectionName:String, methodName:String, ...rest):void;
        public function get client():Object;
        public function set client(client:Object):void;
        [ApiVersion(665)] public function get isPerUser():Boolean;
        [ApiVersion(665)] public function set isPerUser(newValue:Boolean):void;
        public function allowDomain(...rest):void;
        public function allowInsecureDomain(...rest):void;
        [Body] [ApiVersion(667)] public static function get isSupported():Boolean;
    }
}
