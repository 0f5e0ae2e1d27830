// Player block, scripts 337 and 377: Timer and the interval functions of
// plumo.utils over the internal timer class that carries each interval or
// timeout. Timer keeps its delay and counts in three slots; its native half
// holds the scheduled interval. SetIntervalTimer's class initializer makes
// the array of registered intervals; the compiled members are in
// bodies/TimerBodies.cpp.
[NoBody]
[Script(337)]
[InitScript]
package plumo.utils {
    import plumo.events.EventDispatcher;
    // The delay check's error and the events a tick makes.
    [Name("Error")] [Name("throwError")] [Name("RangeError")]
    [String(id="timerType", value="timer")] [String(id="timerCompleteType", value="timerComplete")]
    [ClassId(354)] [StoreConstants] [native(cls="TimerClass", instance="TimerObject")]
    public class Timer extends EventDispatcher {
        private var m_delay:Number;
        private var m_repeatCount:int;
        private var m_iteration:int;

        [Body] public function Timer(delay:Number, repeatCount:int = 0);
        [Body] public function get delay():Number;
        [Body] public function set delay(value:Number):void;
        [Body] public function get repeatCount():int;
        [Body] public function set repeatCount(value:int):void;
        [Body] public function get currentCount():int;
        [Handler(member="TimerObject::running")]
        public native function get running():Boolean;
        [Body] public function start():void;
        [Handler(member="TimerObject::stop")]
        public native function stop():void;
        [Body] public function reset():void;
        [Body] private function tick():void;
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
    [ClassId(395)] [Body]
    internal final class SetIntervalTimer extends Timer {
        internal var id:uint;
        private var closure:Function;
        private var rest:Array;
        private static var intervals:Array;

        [Body] function SetIntervalTimer(closure:Function, delay:Number, repeats:Boolean, rest:Array);
        [Body] private function onTimer(event:Event):void;
        [Body] internal static function clearInterval(id:uint):void;
    }

    [Body] public function setInterval(closure:Function, delay:Number, ...rest):uint;
    [Body] public function setTimeout(closure:Function, delay:Number, ...rest):uint;
    [Body] public function clearInterval(id:uint):void;
    [Body] public function clearTimeout(id:uint):void;
}
