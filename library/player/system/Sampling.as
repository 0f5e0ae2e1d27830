// Player block, scripts 137 and 138: the sampler's records and package
// functions, and the trace levels. The sampler's natives make the records
// (player/classes/sampler SampleClasses.h) and fill their constant slots;
// each record's constructor sets its Number slots to NaN.
// setSamplerCallback keeps its function and the wrapper it makes in its
// activation, so the wrapper can reach the function later; the wrapper
// starts undefined.
[Script(137)]
[InitScript]
package plumo.sampler {
    // The parts of a frame's text: name(), then [file:line] with a file.
    [String(id="stackFrameCall", value="()")] [String(id="stackFrameOpen", value="[")]
    [String(id="stackFrameColon", value=":")] [String(id="stackFrameClose", value="]")]
    [ClassId(143)] [StoreConstants] [native(cls="StackFrameClass", instance="StackFrameObject")]
    public final class StackFrame {
        public const name:String = null;
        public const file:String = null;
        public const line:uint = 0;
        public const scriptID:Number = NaN;
        public function StackFrame();
        public function toString():String;
    }
    [ClassId(144)] [StoreConstants] [native(cls="SampleClass", instance="SampleObject")]
    public class Sample {
        public const time:Number = NaN;
        public const stack:Array = null;
        public function Sample();
    }
    [ClassId(145)] [StoreConstants] [native(cls="NewObjectSampleClass", instance="NewObjectSampleObject")]
    public final class NewObjectSample extends Sample {
        public const id:Number = NaN;
        public const type:Class = null;
        public function NewObjectSample();
        [Handler(member="NewObjectSampleObject::object")] public native function get object():*;
        [Handler(member="NewObjectSampleObject::size")] public native function get size():Number;
    }
    [ClassId(146)] [StoreConstants] [native(cls="DeleteObjectSampleClass", instance="DeleteObjectSampleObject")]
    public final class DeleteObjectSample extends Sample {
        public const id:Number = NaN;
        public const size:Number = NaN;
        public function DeleteObjectSample();
    }

    [Handler] public native function clearSamples():void;
    [Handler] public native function startSampling():void;
    [Handler] public native function stopSampling():void;
    [Handler] public native function pauseSampling():void;
    [Handler] public native function sampleInternalAllocs(b:Boolean):void;
    [NeedActivation] public function setSamplerCallback(f:Function):void {
        internal var f:Function;
        internal var wrapper:* = undefined;
    }
    // The wrapper setSamplerCallback hands to the sampler: true when the
    // callback completed, false when it threw; its protected region keeps
    // the flag in an activation.
    [NeedActivation] [Closure] function ():Boolean {
        internal var result:Boolean;
    }
    [Handler] internal native function _setSamplerCallback(f:Function):void;
    [Handler(direct)] public native function getSize(o:*):Number;
    [Handler] public native function getMemberNames(o:Object, instanceNames:Boolean = false):Object;
    [Handler] public native function getSamples():Object;
    [Handler(direct)] public native function getSampleCount():Number;
    public function getInvocationCount(obj:Object, qname:QName):Number;
    public function getSetterInvocationCount(obj:Object, qname:QName):Number;
    public function getGetterInvocationCount(obj:Object, qname:QName):Number;
    [Handler(direct)] internal native function _getInvocationCount(obj:Object, qname:QName, type:uint):Number;
    [Handler(direct)] public native function isGetterSetter(obj:Object, qname:QName):Boolean;
    [Handler] public native function getLexicalScopes(obj:Function):Array;
    [Handler] public native function getSavedThis(obj:Function):Object;
}

[Script(138)]
[InitScript]
package plumo.trace {
    [ClassId(147)] [StoreConstants] [ConstructSuper] [native(cls="TraceClass")]
    public class Trace {
        public static const OFF:int = 0;
        public static const METHODS:int = 1;
        public static const METHODS_WITH_ARGS:int = 2;
        public static const METHODS_AND_LINES:int = 3;
        public static const METHODS_AND_LINES_WITH_ARGS:int = 4;
        public static const FILE:* = 1;
        public static const LISTENER:* = 2;
        [Handler(member="TraceClass::setLevel")]
        public static native function setLevel(level:int, target:int = 2):*;
        [Handler(member="TraceClass::getLevel")]
        public static native function getLevel(target:int = 2):int;
        [Handler(member="TraceClass::setListener")]
        public static native function setListener(f:Function):*;
        [Handler(member="TraceClass::getListener")]
        public static native function getListener():Function;
    }
}
