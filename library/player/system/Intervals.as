// Player block, script 377: the interval functions of plumo.utils over the
// internal timer class that carries each interval or timeout.
[NoBody]
[Script(377)]
[InitScript]
package plumo.utils {
    [ClassId(395)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    internal final class SetIntervalTimer extends Timer {}

    public function setInterval(closure:Function, delay:Number, ...rest):uint;
    public function setTimeout(closure:Function, delay:Number, ...rest):uint;
    public function clearInterval(id:uint):void;
    public function clearTimeout(id:uint):void;
}
