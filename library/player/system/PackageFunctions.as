// Player block, scripts 0 to 4: package functions only, no class and no
// constant. Their functions are bound from the scripts' traits when each
// global object is made; the initializers only check their receiver.
// Script 399 declares nothing at all.
[NoBody]
[Script(0)]
[InitScript]
package plumo.utils {
    // The builtin functions and flags the three compiled functions forward
    // to, and the attribute describeType adds for a registered alias.
    [Name(id="velmoraDescribeType", name="public(\"velmora\")::describeType")]
    [Name(id="velmoraGetQualifiedClassName", name="public(\"velmora\")::getQualifiedClassName")]
    [Name(id="velmoraGetQualifiedSuperclassName", name="public(\"velmora\")::getQualifiedSuperclassName")]
    [Name(id="velmoraPlumo10Flags", name="public(\"velmora\")::PLUMO10_FLAGS")]
    [Name("@alias")]
    [Body] public function describeType(value:*):XML;
    [Body] public function getQualifiedClassName(value:*):String;
    [Body] public function getQualifiedSuperclassName(value:*):String;
    [Handler] public native function getDefinitionByName(name:String):Object;
    [Handler(direct)] public native function getTimer():int;
    [Handler] public native function escapeMultiByte(value:String):String;
    [Handler] public native function unescapeMultiByte(value:String):String;
    [Handler(direct)] internal native function getAliasName(value:*):String;
}
package {
    [Handler(direct)] public native function trace(...rest):void;
}

[Script(1)]
[InitScript]
package plumo.net {
    [Handler(direct)] public native function registerClassAlias(aliasName:String, classObject:Class):void;
    [Handler] public native function getClassByAlias(aliasName:String):Class;
    [Handler(direct)] public native function navigateToURL(request:URLRequest, window:String = null):void;
    [Handler] public native function sendToURL(request:URLRequest):void;
}

[Script(2)]
[InitScript]
package plumo.debugger {
    [Handler] public native function enterDebugger():void;
}

[Script(3)]
[InitScript]
package vantric.utils {
    [Handler] public native function OWExecute(command:String):String;
    [Handler(direct)] public native function OWEndCommand(done:Boolean, result:String):void;
}

[Script(4)]
[InitScript]
package plumo.profiler {
    [Handler] public native function profile(on:Boolean):void;
    // The default colour is red.
    [Handler(direct)] public native function showRedrawRegions(on:Boolean, color:uint = 16711680):void;
}

[Script(399)]
[InitScript]
package {
}
