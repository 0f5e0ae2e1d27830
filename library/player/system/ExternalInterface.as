// Player block, script 41: the external interface. Every member is static;
// eight are natives that reach the container (none on this platform). The
// encoders and decoders of the XML value format and the JavaScript encoding
// are compiled. addCallback keeps the name, the function and the wrapper it
// makes in its activation, so the wrapper can call _callIn later; _callIn's
// activation holds the call's values and its untyped result starts
// undefined.
[Script(41)]
[InitScript]
package plumo.external {
    // The texts of the value format, the request message and the JavaScript
    // encoding that the compiled encoders and decoders write and compare.
    [String(id="eiString", value="string")] [String(id="eiNumber", value="number")]
    [String(id="eiTrue", value="true")] [String(id="eiFalse", value="false")]
    [String(id="eiNull", value="null")] [String(id="eiUndefined", value="undefined")]
    [String(id="eiDate", value="date")] [String(id="eiArray", value="array")]
    [String(id="eiObject", value="object")] [String(id="eiClass", value="class")]
    [String(id="eiException", value="exception")] [String(id="eiProperty", value="property")]
    [String(id="eiBoolean", value="boolean")] [String(id="eiJavascript", value="javascript")]
    [String(id="eiNullElement", value="<null/>")] [String(id="eiUndefinedElement", value="<undefined/>")]
    [String(id="eiTrueElement", value="<true/>")] [String(id="eiFalseElement", value="<false/>")]
    [String(id="eiInvokeStart", value="<invoke name=\"")]
    [String(id="eiInvokeReturnType", value="\" returntype=\"xml\">")]
    [String(id="eiInvokeEnd", value="</invoke>")]
    [String(id="eiArgumentsStart", value="<arguments>")] [String(id="eiArgumentsEnd", value="</arguments>")]
    [String(id="eiPropertyStart", value="<property id=\"")] [String(id="eiPropertyEnd", value="</property>")]
    [String(id="eiCallPrefix", value="__plumo__toXML(")]
    [String(id="eiAddCallbackPrefix", value="__plumo__addCallback(document.getElementById(\"")]
    [String(id="eiSetReturnValue", value="\").SetReturnValue(")]
    [String(id="eiOpen", value="<")] [String(id="eiClose", value=">")] [String(id="eiEndOpen", value="</")]
    [String(id="eiPropertyIdClose", value="\">")]
    [String(id="eiTryOpen", value="try { ")] [String(id="eiParenOpen", value="(")] [String(id="eiComma", value=",")]
    [String(id="eiCallClose", value=")) ")] [String(id="eiParenClose", value=")")]
    [String(id="eiCatchOpen", value="; } catch (e) { ")] [String(id="eiCatchClose", value=" }")]
    [String(id="eiGetElement", value="document.getElementById(\"")]
    [String(id="eiHostException", value="\").SetReturnValue(\"<exception>\" + e + \"</exception>\");")]
    [String(id="eiHostUndefined", value="\").SetReturnValue(\"<undefined/>\");")]
    [String(id="eiPageException", value="\"<exception>\" + e + \"</exception>\";")]
    [String(id="eiPageUndefined", value="\"<undefined/>\";")]
    [String(id="eiAddCallbackName", value="\"), \"")] [String(id="eiAddCallbackEnd", value="\");")]
    [String(id="eiThrow", value="throw ")] [String(id="eiNewDate", value="new Date (")]
    [String(id="eiArrayOpen", value="[")] [String(id="eiArrayClose", value="]")]
    [String(id="eiObjectOpen", value="({")] [String(id="eiObjectClose", value="})")] [String(id="eiColon", value=":")]
    // The names they reach on builtin values: the XML setting and the
    // element, attribute and list operations, Array and Function calls in
    // the builtin namespace, dynamic tests.
    [Name("ignoreWhitespace")] [Name("version")] [Name("arguments")] [Name("@returntype")] [Name("@id")]
    [Name("time")] [Name("length")] [Name("hasOwnProperty")]
    [Name("XML")] [Name("Date")] [Name("property")]
    [Name(id="as3Apply", name="namespace(\"urn:plumo:as3:builtin\")::apply")]
    [Name(id="as3Push", name="namespace(\"urn:plumo:as3:builtin\")::push")]
    [Name(id="as3Split", name="namespace(\"urn:plumo:as3:builtin\")::split")]
    [Name(id="as3XmlName", name="namespace(\"urn:plumo:as3:builtin\")::name")]
    [Name(id="as3Children", name="namespace(\"urn:plumo:as3:builtin\")::children")]
    [ClassId(46)] [StoreConstants] [ConstructSuper]
    [native(cls="ExternalInterfaceClass")]
    public final class ExternalInterface {
        public static var marshallExceptions:Boolean = false;

        [Handler(member="ExternalInterfaceClass::available")]
        public static native function get available():Boolean;
        [Handler(member="ExternalInterfaceClass::objectID")]
        public static native function get objectID():String;
        [NeedActivation] public static function addCallback(functionName:String, closure:Function):void {
            internal var functionName:String;
            internal var closure:Function;
            internal var wrapperClosure:Function;
        }
        // The wrapper addCallback registers under the name.
        [Closure] function (request:String, args:Array):String;
        public static function call(functionName:String, ...rest):*;

        [Handler(member="ExternalInterfaceClass::activeX")]
        private static native function get activeX():Boolean;
        [Handler(member="ExternalInterfaceClass::_initJS")]
        private static native function _initJS():void;
        [Handler(member="ExternalInterfaceClass::_evalJS")]
        private static native function _evalJS(expression:String):String;
        [Handler(member="ExternalInterfaceClass::_callOut")]
        private static native function _callOut(request:String):String;
        [Handler(member="ExternalInterfaceClass::_addCallback")]
        private static native function _addCallback(functionName:String, closure:Function):void;
        [Handler(member="ExternalInterfaceClass::_getPropNames")]
        private static native function _getPropNames(obj:Object):Array;
        [NeedActivation] private static function _callIn(closure:Function, request:String, args:Array):String {
            internal var closure:Function;
            internal var request:String;
            internal var args:Array;
            internal var arguments:Array;
            internal var oldIgnoreWhitespace:Boolean;
            internal var xml:XML;
            internal var result:* = undefined;
        }
        private static function _toXML(value:*):String;
        private static function _arrayToXML(value:Array):String;
        private static function _objectToXML(value:*):String;
        private static function _argumentsToXML(args:Array):String;
        private static function _escapeXML(s:String):String;
        private static function _toAS(obj:Object):*;
        private static function _arrayToAS(obj:Object):*;
        private static function _objectToAS(obj:Object):*;
        private static function _argumentsToAS(obj:*):Array;
        private static function _toJS(value:*):String;
        private static function _arrayToJS(value:Array):String;
        private static function _objectToJS(value:*):String;
    }
}
