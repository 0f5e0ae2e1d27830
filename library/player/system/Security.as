// Player block, script 84: the security class. Its constants name the
// sandbox types; its members are natives but for the bridge-function
// factory: the function it makes reaches the target and both top levels
// through its activation, whose Object slots start null.
[NoBody]
[Script(84)]
[InitScript]
package plumo.system {
    [ClassId(90)] [StoreConstants] [ConstructSuper] [native(cls="SecurityClass")]
    public final class Security {
        public static const REMOTE:String = "remote";
        public static const LOCAL_WITH_FILE:String = "localWithFile";
        public static const LOCAL_WITH_NETWORK:String = "localWithNetwork";
        public static const LOCAL_TRUSTED:String = "localTrusted";
        public static const APPLICATION:String = "application";

        [Handler(member="SecurityClass::allowDomain")]
        public static native function allowDomain(...domains):void;
        [Handler(member="SecurityClass::allowInsecureDomain")]
        public static native function allowInsecureDomain(...domains):void;
        [Handler(member="SecurityClass::loadPolicyFile")]
        public static native function loadPolicyFile(url:String):void;
        [Handler(member="SecurityClass::exactSettings")]
        public static native function get exactSettings():Boolean;
        [Handler(member="SecurityClass::setExactSettings")]
        public static native function set exactSettings(value:Boolean):void;
        [Handler(member="SecurityClass::disableAVM1Loading")]
        public static native function get disableAVM1Loading():Boolean;
        [Handler(member="SecurityClass::setDisableAVM1Loading")]
        public static native function set disableAVM1Loading(value:Boolean):void;
        [Handler(member="SecurityClass::showSettings")]
        public static native function showSettings(panel:String = "default"):void;
        [Handler(member="SecurityClass::sandboxType")]
        public static native function get sandboxType():String;
        [Handler(member="SecurityClass::duplicateSandboxBridgeInputArguments")]
        internal static native function duplicateSandboxBridgeInputArguments(toplevel:Object, args:Array):Array;
        [Handler(member="SecurityClass::duplicateSandboxBridgeOutputArgument")]
        internal static native function duplicateSandboxBridgeOutputArgument(toplevel:Object, arg:*):*;
        [NeedActivation] [Body]
        private static function createSandboxBridgeProxyFunction(targetFunc:Function, targetObj:Object,
                                                                 srcToplevel:Object, destToplevel:Object):Function {
            internal var targetFunc:Function;
            internal var targetObj:Object = null;
            internal var srcToplevel:Object = null;
            internal var destToplevel:Object = null;
        }
        // The bridge function: copies the arguments in, calls the target
        // through the builtin apply, copies the result out.
        [Name(id="as3Apply", name="namespace(\"urn:plumo:as3:builtin\")::apply")]
        [Body] [Closure] function (...rest):*;
    }
}
