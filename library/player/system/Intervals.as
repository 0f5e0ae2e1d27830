// Player block, scripts 337 and 377: Timer and the interval functions of
// plumo.utils over the internal timer class that carries each interval or
// timeout. Timer keeps its delay and counts in three slots; its native half
// holds the scheduled interval. SetIntervalTimer's class initializer makes
// the array of registered intervals (a compiled body not written yet, so a
// temporary one keeps the class creatable).
[NoBody]
[Script(337)]
[InitScript]
package plumo.utils {
    import plumo.events.EventDispatcher;
    [ClassId(354)] [StoreConstants] [native(cls="TimerClass", instance="TimerObject")]
    public class Timer extends EventDispatcher {
        private var m_delay:Number;
        private var m_repeatCount:int;
        private var m_iteration:int;

        public function Timer(delay:Number, repeatCount:int = 0);
        public function get delay():Number;
        public function set delay(value:Number):void;
        public function get repeatCount():int;
        public function set repeatCount(value:int):void;
        public function get currentCount():int;
        [Handler(member="TimerObject::running")]
        public native function get running():Boolean;
        public function start():void;
        [Handler(member="TimerObject::stop")]
        public native function stop():void;
        public function reset():void;
        private function tick():void;
        [Handler(member="TimerObject::start")]
        private native function _start(delay:Number, closure:Function):void;
        [Handler(member="TimerObject::timerDispatch")]
        private native function _timerDispatch():void;
    }
}

[Script(377)]
[InitScript]
package plumo.utils {
    import plumo.events.Event;
    // The call of an interval's function and the bookkeeping of the ids.
    [Name(id="as3Apply", name="namespace(\"urn:plumo:as3:builtin\")::apply")] [Name(id="as3Push", name="namespace(\"urn:plumo:as3:builtin\")::push")] [Name("length")]
    [ClassId(395)] [StoreConstants(temporary)]
    internal final class SetIntervalTimer extends Timer {
        internal var id:uint;
        private var closure:Function;
        private var rest:Array;
        private static var intervals:Array;

        function SetIntervalTimer(closure:Function, delay:Number, repeats:Boolean, rest:Array);
        private function onTimer(event:Event):void;
        internal static function clearInterval(id:uint):void;
    }

    public function setInterval(closure:Function, delay:Number, ...rest):uint;
    public function setTimeout(closure:Function, delay:Number, ...rest):uint;
    public function clearInterval(id:uint):void;
    public function clearTimeout(id:uint):void;
}
