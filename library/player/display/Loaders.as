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
    [native(cls="LoaderInfoClass", instance="LoaderInfoObject")]
    public class LoaderInfo extends EventDispatcher {
        public function LoaderInfo();
        [Body] public function get parameters():Object;
        [Body] override public function dispatchEvent(event:Event):Boolean;
        [Body] public function get uncaughtErrorEvents():UncaughtErrorEvents;
        [Handler(member="LoaderInfoObject::loaderURL")]
        public native function get loaderURL():String;
        [Handler(member="LoaderInfoObject::url")]
        public native function get url():String;
        [Handler(member="LoaderInfoObject::contentType")]
        public native function get contentType():String;
        [Handler(member="LoaderInfoObject::isURLInaccessible")]
        public native function get isURLInaccessible():Boolean;
        [Handler(member="LoaderInfoObject::sameDomain")]
        public native function get sameDomain():Boolean;
        [Handler(member="LoaderInfoObject::childAllowsParent")]
        public native function get childAllowsParent():Boolean;
        [Handler(member="LoaderInfoObject::parentAllowsChild")]
        public native function get parentAllowsChild():Boolean;
        [Handler(member="LoaderInfoObject::bytesLoaded")]
        public native function get bytesLoaded():uint;
        [Handler(member="LoaderInfoObject::bytesTotal")]
        public native function get bytesTotal():uint;
        [Handler(member="LoaderInfoObject::swfVersion")]
        public native function get swfVersion():uint;
        [Handler(member="LoaderInfoObject::actionScriptVersion")]
        public native function get actionScriptVersion():uint;
        [Handler(member="LoaderInfoObject::width")]
        public native function get width():int;
        [Handler(member="LoaderInfoObject::height")]
        public native function get height():int;
        [Handler(member="LoaderInfoObject::frameRate")]
        public native function get frameRate():Number;
        [Handler(member="LoaderInfoObject::applicationDomain")]
        public native function get applicationDomain():ApplicationDomain;
        [Handler(member="LoaderInfoObject::sharedEvents")]
        public native function get sharedEvents():EventDispatcher;
        [Handler(member="LoaderInfoObject::loader")]
        public native function get loader():Loader;
        [Handler(member="LoaderInfoObject::content")]
        public native function get content():DisplayObject;
        [Handler(member="LoaderInfoObject::bytes")]
        public native function get bytes():ByteArray;
        [Handler(member="LoaderInfoObject::parentSandboxBridge")]
        public native function get parentSandboxBridge():Object;
        [Handler(member="LoaderInfoObject::setParentSandboxBridge")]
        public native function set parentSandboxBridge(door:Object):void;
        [Handler(member="LoaderInfoObject::childSandboxBridge")]
        public native function get childSandboxBridge():Object;
        [Handler(member="LoaderInfoObject::setChildSandboxBridge")]
        public native function set childSandboxBridge(door:Object):void;
        [Handler(member="LoaderInfoObject::getArgs")]
        private native function _getArgs():Object;
        [Handler(member="LoaderInfoObject::getUncaughtErrorEvents")]
        private native function _getUncaughtErrorEvents():UncaughtErrorEvents;
        [Handler(member="LoaderInfoObject::setUncaughtErrorEvents")]
        private native function _setUncaughtErrorEvents(value:UncaughtErrorEvents):void;
        [Handler(member="LoaderInfoClass::getLoaderInfoByDefinition")]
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

    [ClassId(387)] [StoreConstants]
    [native(cls="AVM1MovieClass", instance="AVM1MovieObject")]
    public class AVM1Movie extends DisplayObject {
        private var callbackTable:Object;
        [Body] public function AVM1Movie();
        [Body] public function call(functionName:String, ...rest):*;
        [Body] private function _callAS3(functionName:String, data:ByteArray):void;
        [Body] public function addCallback(functionName:String, closure:Function):void;
        [Handler(member="AVM1MovieObject::interopAvailable")]
        private native function get _interopAvailable():Boolean;
        [Handler(member="AVM1MovieObject::callAS2")]
        private native function _callAS2(functionName:String, data:ByteArray):void;
        [Handler(member="AVM1MovieObject::setCallAS3")]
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
    [native(cls="LoaderClass", instance="LoaderObject")]
    public class Loader extends DisplayObjectContainer {
        public function Loader();
        [Body] public function load(request:URLRequest, context:LoaderContext = null):void;
        [Body] private function _buildLoaderContext(context:LoaderContext):LoaderContext;
        [Body] public function loadBytes(bytes:ByteArray, context:LoaderContext = null):void;
        [Body] public function unload():void;
        [Body] public function unloadAndStop(gc:Boolean = true):void;
        [Body] override public function addChild(child:DisplayObject):DisplayObject;
        [Body] override public function addChildAt(child:DisplayObject, index:int):DisplayObject;
        [Body] override public function removeChild(child:DisplayObject):DisplayObject;
        [Body] override public function removeChildAt(index:int):DisplayObject;
        [Body] override public function setChildIndex(child:DisplayObject, index:int):void;
        [Body] public function get uncaughtErrorEvents():UncaughtErrorEvents;
        [Handler(member="LoaderObject::jpegDeblockingFilter")]
        private native function _getJPEGLoaderContextdeblockingfilter(context:Object):Number;
        [Handler(member="LoaderObject::load")]
        private native function _load(request:URLRequest, checkPolicyFile:Boolean, applicationDomain:ApplicationDomain,
                                      securityDomain:SecurityDomain, deblockingFilter:Number):void;
        [Handler(member="LoaderObject::loadBytes")]
        private native function _loadBytes(bytes:ByteArray, checkPolicyFile:Boolean,
                                           applicationDomain:ApplicationDomain, securityDomain:SecurityDomain,
                                           deblockingFilter:Number, allowCodeExecution:Boolean):void;
        [Handler(member="LoaderObject::close")]
        public native function close():void;
        [Handler(member="LoaderObject::unload")]
        private native function _unload(halt:Boolean, gc:Boolean):void;
        [Handler(member="LoaderObject::content")]
        public native function get content():DisplayObject;
        [Handler(member="LoaderObject::contentLoaderInfo")]
        public native function get contentLoaderInfo():LoaderInfo;
        [Handler(member="LoaderObject::getUncaughtErrorEvents")]
        private native function _getUncaughtErrorEvents():UncaughtErrorEvents;
        [Handler(member="LoaderObject::setUncaughtErrorEvents")]
        private native function _setUncaughtErrorEvents(value:UncaughtErrorEvents):void;
    }
}
