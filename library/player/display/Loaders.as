// Player block: the loader, its loader information and the classic movie.
// Loading, unloading and the descriptive properties are native; the compiled
// members turn a LoaderContext into the arguments of the native loads, refuse
// the child-list methods a loader does not implement (IllegalOperationError
// 2069; LoaderInfo.dispatchEvent 2118), create the uncaught-error dispatchers
// on first read, copy the loader parameters and carry the call bridge of the
// classic movie (which this platform never makes available: error 2014).
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(322)]
[InitScript]
package plumo.display {
    import plumo.events.Event;
    import plumo.events.EventDispatcher;
    import plumo.events.UncaughtErrorEvents;
    import plumo.system.ApplicationDomain;
    import plumo.utils.ByteArray;

    [ClassId(338)] [StoreConstants] [ConstructSuper]
    [native(cls="LoaderInfoClass", pending)]
    public class LoaderInfo extends EventDispatcher {
        public function LoaderInfo();
        public function get parameters():Object;
        override public function dispatchEvent(event:Event):Boolean;
        public function get uncaughtErrorEvents():UncaughtErrorEvents;
        public native function get loaderURL():String;
        public native function get url():String;
        public native function get contentType():String;
        public native function get isURLInaccessible():Boolean;
        public native function get sameDomain():Boolean;
        public native function get childAllowsParent():Boolean;
        public native function get parentAllowsChild():Boolean;
        public native function get bytesLoaded():uint;
        public native function get bytesTotal():uint;
        public native function get swfVersion():uint;
        public native function get actionScriptVersion():uint;
        public native function get width():int;
        public native function get height():int;
        public native function get frameRate():Number;
        public native function get applicationDomain():ApplicationDomain;
        public native function get sharedEvents():EventDispatcher;
        public native function get loader():Loader;
        public native function get content():DisplayObject;
        public native function get bytes():ByteArray;
        public native function get parentSandboxBridge():Object;
        public native function set parentSandboxBridge(door:Object):void;
        public native function get childSandboxBridge():Object;
        public native function set childSandboxBridge(door:Object):void;
        private native function _getArgs():Object;
        private native function _getUncaughtErrorEvents():UncaughtErrorEvents;
        private native function _setUncaughtErrorEvents(value:UncaughtErrorEvents):void;
        public static final native function getLoaderInfoByDefinition(object:Object):LoaderInfo;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(369)]
[InitScript]
package plumo.display {
    import plumo.utils.ByteArray;

    // The bridge's byte arrays and their members, by name.
    [Name("objectEncoding")] [Name("AMF0")] [Name("writeObject")]
    [Name("readObject")] [Name("length")] [Name("position")] [Name("apply")]

    [ClassId(387)] [StoreConstants] [ConstructSuper(temporary)]
    [native(cls="AVM1MovieClass", pending)]
    public class AVM1Movie extends DisplayObject {
        private var callbackTable:Object;
        public function AVM1Movie();
        public function call(functionName:String, ...rest):*;
        private function _callAS3(functionName:String, data:ByteArray):void;
        public function addCallback(functionName:String, closure:Function):void;
        private native function get _interopAvailable():Boolean;
        private native function _callAS2(functionName:String, data:ByteArray):void;
        private native function _setCallAS3(closure:Function):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(394)]
[InitScript]
package plumo.display {
    import plumo.events.UncaughtErrorEvents;
    import plumo.net.URLRequest;
    import plumo.system.ApplicationDomain;
    import plumo.system.LoaderContext;
    import plumo.system.SecurityDomain;
    import plumo.utils.ByteArray;

    // The context members the loads read and complete, by name.
    [Name("Error")] [Name("throwError")] [Name("currentDomain")] [Name("applicationDomain")]
    [Name("checkPolicyFile")] [Name("securityDomain")] [Name("allowLoadBytesCodeExecution")]

    [ClassId(412)] [StoreConstants] [ConstructSuper]
    [native(cls="LoaderClass", pending)]
    public class Loader extends DisplayObjectContainer {
        public function Loader();
        public function load(request:URLRequest, context:LoaderContext = null):void;
        private function _buildLoaderContext(context:LoaderContext):LoaderContext;
        public function loadBytes(bytes:ByteArray, context:LoaderContext = null):void;
        public function unload():void;
        public function unloadAndStop(gc:Boolean = true):void;
        override public function addChild(child:DisplayObject):DisplayObject;
        override public function addChildAt(child:DisplayObject, index:int):DisplayObject;
        override public function removeChild(child:DisplayObject):DisplayObject;
        override public function removeChildAt(index:int):DisplayObject;
        override public function setChildIndex(child:DisplayObject, index:int):void;
        public function get uncaughtErrorEvents():UncaughtErrorEvents;
        private native function _getJPEGLoaderContextdeblockingfilter(context:Object):Number;
        private native function _load(request:URLRequest, checkPolicyFile:Boolean, applicationDomain:ApplicationDomain,
                                      securityDomain:SecurityDomain, deblockingFilter:Number):void;
        private native function _loadBytes(bytes:ByteArray, checkPolicyFile:Boolean,
                                           applicationDomain:ApplicationDomain, securityDomain:SecurityDomain,
                                           deblockingFilter:Number, allowCodeExecution:Boolean):void;
        public native function close():void;
        private native function _unload(halt:Boolean, gc:Boolean):void;
        public native function get content():DisplayObject;
        public native function get contentLoaderInfo():LoaderInfo;
        private native function _getUncaughtErrorEvents():UncaughtErrorEvents;
        private native function _setUncaughtErrorEvents(value:UncaughtErrorEvents):void;
    }
}
