// Player block: the shader classes and their constants. Nearly everything is
// native; the compiled members are the constructors of Shader, ShaderData and
// ShaderJob, the byteCode setter of Shader (a new ShaderData each time) and
// the trivial constructors of ShaderParameter and ShaderInput.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(179)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(188)] [StoreConstants] [ConstructSuper]
    public final class ShaderParameterType {
        public static const FLOAT:String = "float";
        public static const FLOAT2:String = "float2";
        public static const FLOAT3:String = "float3";
        public static const FLOAT4:String = "float4";
        public static const INT:String = "int";
        public static const INT2:String = "int2";
        public static const INT3:String = "int3";
        public static const INT4:String = "int4";
        public static const BOOL:String = "bool";
        public static const BOOL2:String = "bool2";
        public static const BOOL3:String = "bool3";
        public static const BOOL4:String = "bool4";
        public static const MATRIX2X2:String = "matrix2x2";
        public static const MATRIX3X3:String = "matrix3x3";
        public static const MATRIX4X4:String = "matrix4x4";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(97)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(103)] [StoreConstants] [ConstructSuper]
    public final class ShaderPrecision {
        public static const FULL:String = "full";
        public static const FAST:String = "fast";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(188)]
[InitScript]
package plumo.display {
    import plumo.utils.ByteArray;

    // The constructor assigns byteCode, the setter data, by name.
    [Name("byteCode")] [Name("data")]

    [ClassId(218)] [StoreConstants]
    [native(cls="ShaderClass", instance="ShaderObject")]
    public class Shader {
        [Body] public function Shader(code:ByteArray = null);
        [Body] public function set byteCode(code:ByteArray):void;
        [Handler(member="ShaderObject::dataValue")]
        public native function get data():ShaderData;
        [Handler(member="ShaderObject::setDataValue")]
        public native function set data(p:ShaderData):void;
        [Handler(member="ShaderObject::precisionHint")]
        public native function get precisionHint():String;
        [Handler(member="ShaderObject::setPrecisionHint")]
        public native function set precisionHint(p:String):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(189)]
[InitScript]
package plumo.display {
    [ClassId(219)] [StoreConstants] [ConstructSuper]
    [native(cls="ShaderParameterClass", instance="ShaderParameterObject")]
    public final dynamic class ShaderParameter {
        public function ShaderParameter();
        [Handler(member="ShaderParameterObject::value")]
        public native function get value():Array;
        [Handler(member="ShaderParameterObject::setValue")]
        public native function set value(v:Array):void;
        [Handler(member="ShaderParameterObject::type")]
        public native function get type():String;
        [Handler(member="ShaderParameterObject::index")]
        public native function get index():int;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(190)]
[InitScript]
package plumo.display {
    [ClassId(221)] [StoreConstants] [ConstructSuper]
    [native(cls="ShaderInputClass", instance="ShaderInputObject")]
    public final dynamic class ShaderInput {
        public function ShaderInput();
        [Handler(member="ShaderInputObject::input")]
        public native function get input():Object;
        [Handler(member="ShaderInputObject::setInput")]
        public native function set input(input:Object):void;
        [Handler(member="ShaderInputObject::width")]
        public native function get width():int;
        [Handler(member="ShaderInputObject::setWidth")]
        public native function set width(value:int):void;
        [Handler(member="ShaderInputObject::height")]
        public native function get height():int;
        [Handler(member="ShaderInputObject::setHeight")]
        public native function set height(value:int):void;
        [Handler(member="ShaderInputObject::channels")]
        public native function get channels():int;
        [Handler(member="ShaderInputObject::index")]
        public native function get index():int;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(191)]
[InitScript]
package plumo.display {
    import plumo.utils.ByteArray;

    [ClassId(222)] [StoreConstants]
    [native(cls="ShaderDataClass", instance="ShaderDataObject")]
    public final dynamic class ShaderData {
        [Body] public function ShaderData(byteCode:ByteArray);
        [Handler(member="ShaderDataObject::setByteCode")]
        private native function _setByteCode(code:ByteArray):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(349)]
[InitScript]
package plumo.display {
    import plumo.events.EventDispatcher;

    // The constructor assigns the job's properties by name.
    [Name("shader")] [Name("target")] [Name("width")] [Name("height")]

    [ClassId(368)] [StoreConstants]
    [native(cls="ShaderJobClass", instance="ShaderJobObject")]
    public class ShaderJob extends EventDispatcher {
        [Body] public function ShaderJob(shader:Shader = null, target:Object = null, width:int = 0, height:int = 0);
        [Handler(member="ShaderJobObject::start")]
        public native function start(waitForCompletion:Boolean = false):void;
        [Handler(member="ShaderJobObject::cancel")]
        public native function cancel():void;
        [Handler(member="ShaderJobObject::shader")]
        public native function get shader():Shader;
        [Handler(member="ShaderJobObject::setShader")]
        public native function set shader(s:Shader):void;
        [Handler(member="ShaderJobObject::target")]
        public native function get target():Object;
        [Handler(member="ShaderJobObject::setTarget")]
        public native function set target(s:Object):void;
        [Handler(member="ShaderJobObject::width")]
        public native function get width():int;
        [Handler(member="ShaderJobObject::setWidth")]
        public native function set width(v:int):void;
        [Handler(member="ShaderJobObject::height")]
        public native function get height():int;
        [Handler(member="ShaderJobObject::setHeight")]
        public native function set height(v:int):void;
        [Handler(member="ShaderJobObject::progress")]
        public native function get progress():Number;
    }
}
