// Player block, script 137: the sampler's records and package functions.
// setSamplerCallback keeps its function and the wrapper it makes in its
// activation, so the wrapper can reach the function later; the wrapper
// starts undefined.
[NoBody]
[Script(137)]
[InitScript]
package plumo.sampler {
    [ClassId(143)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    [native(cls="StackFrameClass", pending)]
    public final class StackFrame {}
    [ClassId(144)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    [native(cls="SampleClass", pending)]
    public class Sample {}
    [ClassId(145)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    [native(cls="NewObjectSampleClass", pending)]
    public final class NewObjectSample extends Sample {}
    [ClassId(146)] [StoreConstants(temporary)] [ConstructSuper(temporary)]
    [native(cls="DeleteObjectSampleClass", pending)]
    public final class DeleteObjectSample extends Sample {}

    public native function clearSamples():void;
    public native function startSampling():void;
    public native function stopSampling():void;
    public native function pauseSampling():void;
    public native function sampleInternalAllocs(b:Boolean):void;
    [NeedActivation] public function setSamplerCallback(f:Function):void {
        internal var f:Function;
        internal var wrapper:* = undefined;
    }
    internal native function _setSamplerCallback(f:Function):void;
    public native function getSize(o:*):Number;
    public native function getMemberNames(o:Object, instanceNames:Boolean = false):Object;
    public native function getSamples():Object;
    public native function getSampleCount():Number;
    public function getInvocationCount(obj:Object, qname:QName):Number;
    public function getSetterInvocationCount(obj:Object, qname:QName):Number;
    public function getGetterInvocationCount(obj:Object, qname:QName):Number;
    internal native function _getInvocationCount(obj:Object, qname:QName, type:uint):Number;
    public native function isGetterSetter(obj:Object, qname:QName):Boolean;
    public native function getLexicalScopes(obj:Function):Array;
    public native function getSavedThis(obj:Function):Object;
}
