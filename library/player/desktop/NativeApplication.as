// Player block, script 342: the application object. Of its members only
// the two with activations are declared yet: the element function that the
// timer handler made by addEventListener passes to forEach (its untyped
// element starts undefined), and onNetworkChange, whose constant DELAY
// holds 2000 from the moment its activation exists.
[NoBody]
[Script(342)]
[InitScript]
package plumo.desktop {
    import plumo.events.EventDispatcher;
    [ClassId(359)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    [native(cls="ApplicationClass", pending)]
    public final class NativeApplication extends EventDispatcher {
        [NeedActivation] [Closure] function (item:*, index:int, array:Array):void {
            internal var item:* = undefined;
            internal var index:int;
            internal var array:Array;
        }
        [NeedActivation] private function onNetworkChange():void {
            internal const DELAY:Number = 2000;
        }
    }
}
