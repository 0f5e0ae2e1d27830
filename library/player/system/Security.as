// Player block, script 84: the security class. Of its members only the
// bridge-function factory is declared yet: the function it makes reaches
// the target and both top levels through its activation, whose Object
// slots start null.
[NoBody]
[Script(84)]
[InitScript]
package plumo.system {
    [ClassId(90)] [StoreConstants(temporary)] [ConstructSuper(temporary)] [native(cls="SecurityClass", pending)]
    public final class Security {
        [NeedActivation]
        private static function createSandboxBridgeProxyFunction(targetFunc:Function, targetObj:Object,
                                                                 srcToplevel:Object, destToplevel:Object):Function {
            internal var targetFunc:Function;
            internal var targetObj:Object = null;
            internal var srcToplevel:Object = null;
            internal var destToplevel:Object = null;
        }
    }
}
