// Player block, scripts 17 and 238 to 240: the dispatcher interface, the
// two package-internal weak listener wrappers and EventDispatcher. The
// listener tables and the event flow are native; the compiled half is the
// constructor, toString, dispatchEvent (which sends a clone of an event
// that already has a target) and dispatchHttpStatusEvent, which native
// URL-loading code calls by name and which keeps its locals in an
// activation because its header parser is a closure over them.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(17)]
[InitScript]
package plumo.events {
    [ClassId(21)] [StoreConstants]
    public interface IEventDispatcher {
        function addEventListener(type:String, listener:Function, useCapture:Boolean = false, priority:int = 0,
                                  useWeakReference:Boolean = false):void;
        function removeEventListener(type:String, listener:Function, useCapture:Boolean = false):void;
        function dispatchEvent(event:Event):Boolean;
        function hasEventListener(type:String):Boolean;
        function willTrigger(type:String):Boolean;
    }
}

[Script(238)]
[InitScript]
package plumo.events {
    // Holds a method and its receiver weakly; the native part is filled by
    // the listener tables.
    [ClassId(250)] [StoreConstants] [ConstructSuper] [native(cls="WeakMethodClosureClass", instance="WeakMethodClosure")]
    internal class WeakMethodClosure {
        [Handler(member="WeakMethodClosure::savedThis")]
        private native function get savedThis():Object;
    }
}

[Script(239)]
[InitScript]
package plumo.events {
    [ClassId(251)] [StoreConstants] [ConstructSuper] [native(cls="WeakFunctionClosureClass", instance="WeakFunctionClosure")]
    internal class WeakFunctionClosure {}
}

[Script(240)]
[InitScript]
package plumo.events {
    use namespace AS3;

    [ClassId(252)] [StoreConstants]
    [native(cls="EventDispatcherClass", instance="EventDispatcherObject")]
    public class EventDispatcher implements IEventDispatcher {
        // The names and strings the compiled bodies use: Object.prototype's
        // toString called on the dispatcher, the header lines split on CR LF
        // and cut at their first colon, and the headers that the event
        // collects as URLRequestHeader records.
        [Name("Object")] [Name("prototype")] [Name("toString")] [Name("call")] [Name("clone")] [Name("target")]
        [Name(id="as3ForEach", name="AS3::forEach")] [Name(id="as3Push", name="AS3::push")]
        [Name("indexOf")] [Name("slice")] [Name("responseURL")] [Name("responseHeaders")]
        [Name(id="URLRequestHeader", name="public(\"plumo.net\")::URLRequestHeader")]
        [String(id="crlf", value="\r\n")] [String(id="colon", value=":")]

        [Body] public function EventDispatcher(target:IEventDispatcher = null);
        [Handler(member="EventDispatcherObject::ctor")]
        [CppName("EventDispatcher_private_ctor")] private native function ctor(target:IEventDispatcher):void;
        [Body] public function toString():String;
        [Handler(member="EventDispatcherObject::scriptAddEventListener")]
        public native function addEventListener(type:String, listener:Function, useCapture:Boolean = false,
                                                priority:int = 0, useWeakReference:Boolean = false):void;
        [Handler(member="EventDispatcherObject::scriptRemoveEventListener")]
        public native function removeEventListener(type:String, listener:Function, useCapture:Boolean = false):void;
        [Body] public function dispatchEvent(event:Event):Boolean;
        [Handler(member="EventDispatcherObject::hasEventListener")]
        public native function hasEventListener(type:String):Boolean;
        [Handler(member="EventDispatcherObject::willTrigger")]
        public native function willTrigger(type:String):Boolean;
        [Handler(member="EventDispatcherObject::dispatchEventFunction")]
        private native function dispatchEventFunction(event:Event):Boolean;
        [Handler(member="EventDispatcherObject::listeners")]
        private native function get listeners():Array;
        [Body] [NeedActivation] private function dispatchHttpStatusEvent(status:uint, responseLocation:String,
                                                                  headers:String):void {
            internal var status:uint;
            internal var responseLocation:String;
            internal var headers:String;
            internal var httpStatusEvent:HTTPStatusEvent = null;
            internal var headerArray:Array;
            internal var parseResponseHeader:Function;
        }
        // The header parser dispatchHttpStatusEvent makes; forEach calls it
        // once per line.
        [Body] [Closure("parseResponseHeader")] function (line:*, index:int, array:Array):void;
        [Body] private static final function trimHeaderValue(value:String):String;
    }
}
