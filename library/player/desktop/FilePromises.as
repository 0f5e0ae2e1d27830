// Player block, scripts 235 and 236: file promises. IFilePromise is what a
// script's promise implements; the package-internal FilePromiseWrapper is
// what the clipboard hands the native side for each promise: five method
// closures into the promise, and the forwarding of an asynchronous data
// source's events to private natives.
[NoBody]
[Script(235)]
[InitScript]
package plumo.desktop {
    import plumo.events.ErrorEvent;
    import plumo.utils.IDataInput;
    [ClassId(247)] [StoreConstants]
    public interface IFilePromise {
        function get relativePath():String;
        function get isAsync():Boolean;
        function open():IDataInput;
        function close():void;
        function reportError(e:ErrorEvent):void;
    }
}

[Script(236)]
[InitScript]
package plumo.desktop {
    import plumo.events.ErrorEvent;
    import plumo.events.Event;
    import plumo.events.HTTPStatusEvent;
    import plumo.events.IEventDispatcher;
    import plumo.events.IOErrorEvent;
    import plumo.events.ProgressEvent;
    import plumo.events.SecurityErrorEvent;
    import plumo.utils.IDataInput;

    // The event types the wrapper listens to on an asynchronous data source.
    [String("open")] [String("close")] [String("complete")]
    [Name("PROGRESS")] [Name("SOCKET_DATA")] [Name("IO_ERROR")] [Name("SECURITY_ERROR")] [Name("HTTP_STATUS")]
    [Name("HTTP_RESPONSE_STATUS")] [Name("addEventListener")] [Name("removeEventListener")] [Name("type")]
    [Name("bytesLoaded")] [Name("bytesTotal")] [Name("text")] [Name("errorID")] [Name("status")]

    [ClassId(248)] [StoreConstants] [native(cls="FilePromiseWrapperClass", instance="FilePromiseWrapperObject")]
    internal class FilePromiseWrapper {
        private var _filePromise:IFilePromise;
        private var _dataSource:IDataInput;
        [Body] public function FilePromiseWrapper(filePromise:IFilePromise);
        [Body] public function get filePromise():IFilePromise;

        // Called by the native side through the closures.
        [Body] private function open():IDataInput;
        [Body] private function close():void;
        [Body] private function reportError(e:ErrorEvent):void;
        [Body] private function relativePath():String;
        [Body] private function isAsync():Boolean;

        // The data source's events, forwarded to the natives.
        [Body] private function onDataSourceEvent(event:Event):void;
        [Body] private function onDataSourceProgress(event:ProgressEvent):void;
        [Body] private function onDataSourceIOError(event:IOErrorEvent):void;
        [Body] private function onDataSourceSecurityError(event:SecurityErrorEvent):void;
        [Body] private function onHTTPStatus(event:HTTPStatusEvent):void;
        [Body] private function registerEventHandlers(dispatcher:IEventDispatcher):void;
        [Body] private function unregisterEventHandlers(dispatcher:IEventDispatcher):void;

        [Handler(member="FilePromiseWrapperObject::nativeInitMethodClosures")]
        private native function nativeInitMethodClosures(open:Function, close:Function, reportError:Function,
                                                         relativePath:Function, isAsync:Function):void;
        [Handler(member="FilePromiseWrapperObject::nativeOnDataSourceEvent")]
        private native function nativeOnDataSourceEvent(type:String):void;
        [Handler(member="FilePromiseWrapperObject::nativeOnDataSourceProgress")]
        private native function nativeOnDataSourceProgress(bytesLoaded:int, bytesTotal:int):void;
        [Handler(member="FilePromiseWrapperObject::nativeOnDataSourceIOError")]
        private native function nativeOnDataSourceIOError(text:String, errorID:int, event:Event):void;
        [Handler(member="FilePromiseWrapperObject::nativeOnDataSourceSecurityError")]
        private native function nativeOnDataSourceSecurityError(text:String, errorID:int, event:Event):void;
        [Handler(member="FilePromiseWrapperObject::nativeOnHTTPStatus")]
        private native function nativeOnHTTPStatus(status:int, event:Event):void;
    }
}
