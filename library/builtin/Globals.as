// Builtin block, script 5 (first file): the global definitions of the core
// script: the AS3 namespace, the functions of the global object (methods 0 to
// 18, the first of the block), the constants NaN, Infinity and undefined, and
// the type-description templates and flags of the core package `velmora`.
// Script 5 goes on in the files that follow, up to MethodClosure.as.
// Invariant: every slot of this script's global object carries its id.
[Script(5, init=459)]
[Body]
[NoBody]
package velmora {
    [Handler] public native function getQualifiedSuperclassName(value:*):String;                   // #0
    [Handler] public native function getQualifiedClassName(value:*):String;                        // #1
    [Body] public function describeType(value:*, flags:uint):XML;                               // #2
    [Body] internal function describeTraits(x:XML, traits:Object):void;                         // #3
    [Body] internal function finish(e:XML, i:Object):void;                                      // #4
    [Body] internal function describeMetadata(x:XML, metadata:Array):void;                      // #5
    [Body] internal function describeParams(x:XML, parameters:Object):void;                     // #6
    [Handler] internal native function describeTypeJSON(o:*, flags:uint):Object;                  // #7

    // The properties of the records of describeTypeJSON, and the attributes
    // that describeType writes.
    [Name("isDynamic")] [Name("isFinal")] [Name("isStatic")] [Name("traits")] [Name("bases")]
    [Name("interfaces")] [Name("constructor")] [Name("variables")] [Name("accessors")] [Name("methods")]
    [Name("metadata")] [Name("type")] [Name("access")] [Name("uri")] [Name("declaredBy")]
    [Name("returnType")] [Name("parameters")] [Name("optional")] [Name("value")] [Name("key")]
    [Name("@name")] [Name("@base")] [Name("@isDynamic")] [Name("@isFinal")] [Name("@isStatic")]
    [Name("@type")] [Name("@index")] [Name("@optional")] [Name("@access")] [Name("@declaredBy")]
    [Name("@returnType")] [Name("@uri")] [Name("@key")] [Name("@value")]
    [String(id="readonlyAccess", value="readonly")]

    // Templates that describeType copies; script 5's initializer fills them.
    [Slot(21)] internal const extendsXml:XML;
    [Slot(22)] internal const implementsXml:XML;
    [Slot(23)] internal const constructorXml:XML;
    [Slot(24)] internal const constantXml:XML;
    [Slot(25)] internal const variableXml:XML;
    [Slot(26)] internal const accessorXml:XML;
    [Slot(27)] internal const methodXml:XML;
    [Slot(28)] internal const parameterXml:XML;
    [Slot(29)] internal const metadataXml:XML;
    [Slot(30)] internal const argXml:XML;
    [Slot(31)] internal const typeXml:XML;
    [Slot(32)] internal const factoryXml:XML;

    // The flags of describeTypeJSON. PLUMO10_FLAGS has no declared value: the
    // initializer computes it, so it reads 0 until then.
    [Slot(33)] public const HIDE_NSURI_METHODS:uint = 0x0001;
    [Slot(34)] public const INCLUDE_BASES:uint = 0x0002;
    [Slot(35)] public const INCLUDE_INTERFACES:uint = 0x0004;
    [Slot(36)] public const INCLUDE_VARIABLES:uint = 0x0008;
    [Slot(37)] public const INCLUDE_ACCESSORS:uint = 0x0010;
    [Slot(38)] public const INCLUDE_METHODS:uint = 0x0020;
    [Slot(39)] public const INCLUDE_METADATA:uint = 0x0040;
    [Slot(40)] public const INCLUDE_CONSTRUCTOR:uint = 0x0080;
    [Slot(41)] public const INCLUDE_TRAITS:uint = 0x0100;
    [Slot(42)] public const USE_ITRAITS:uint = 0x0200;
    [Slot(43)] public const HIDE_OBJECT:uint = 0x0400;
    [Slot(44)] public const PLUMO10_FLAGS:uint;
}

package {
    // The AS3 namespace of this system; every block that calls the AS3
    // methods of the builtin classes imports it from here.
    [Slot(1)] public namespace AS3 = "urn:plumo:as3:builtin";

    [Handler] public native function isXMLName(str:* = undefined):Boolean;                         // #8
    [Handler] public native function unescape(s:String = "undefined"):String;                      // #9
    [Handler] public native function escape(s:String = "undefined"):String;                        // #10
    [Handler(direct)] public native function parseFloat(str:String = "NaN"):Number;                        // #11
    [Handler(direct)] public native function parseInt(s:String = "NaN", radix:int = 0):Number;             // #12
    [Handler] public native function isFinite(d:Number = undefined):Boolean;                       // #13
    [Handler] public native function isNaN(d:Number = undefined):Boolean;                          // #14
    [Handler] public native function encodeURIComponent(uri:String = "undefined"):String;          // #15
    [Handler] public native function encodeURI(uri:String = "undefined"):String;                   // #16
    [Handler] public native function decodeURIComponent(uri:String = "undefined"):String;          // #17
    [Handler] public native function decodeURI(uri:String = "undefined"):String;                   // #18

    [Slot(13)] public const NaN:Number = NaN;
    [Slot(14)] public const Infinity:Number = Infinity;
    [Slot(15)] public const undefined:* = undefined;
}
