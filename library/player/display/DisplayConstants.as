// Player block: the movie-format and script-language versions that loader
// information reports, the blend modes display objects accept, and the
// colour-correction settings and support levels of the stage.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(27)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(30)] [StoreConstants] [ConstructSuper]
    public final class ActionScriptVersion {
        public static const ACTIONSCRIPT2:uint = 2;
        public static const ACTIONSCRIPT3:uint = 3;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(20)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(24)] [StoreConstants] [ConstructSuper]
    public final class ColorCorrection {
        public static const DEFAULT:String = "default";
        public static const ON:String = "on";
        public static const OFF:String = "off";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(94)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(100)] [StoreConstants] [ConstructSuper]
    public final class BlendMode {
        public static const NORMAL:String = "normal";
        public static const LAYER:String = "layer";
        public static const MULTIPLY:String = "multiply";
        public static const SCREEN:String = "screen";
        public static const LIGHTEN:String = "lighten";
        public static const DARKEN:String = "darken";
        public static const ADD:String = "add";
        public static const SUBTRACT:String = "subtract";
        public static const DIFFERENCE:String = "difference";
        public static const INVERT:String = "invert";
        public static const OVERLAY:String = "overlay";
        public static const HARDLIGHT:String = "hardlight";
        public static const ALPHA:String = "alpha";
        public static const ERASE:String = "erase";
        public static const SHADER:String = "shader";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(128)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(136)] [StoreConstants] [ConstructSuper]
    public final class SWFVersion {
        public static const PLUMO1:uint = 1;
        public static const PLUMO2:uint = 2;
        public static const PLUMO3:uint = 3;
        public static const PLUMO4:uint = 4;
        public static const PLUMO5:uint = 5;
        public static const PLUMO6:uint = 6;
        public static const PLUMO7:uint = 7;
        public static const PLUMO8:uint = 8;
        public static const PLUMO9:uint = 9;
        public static const PLUMO10:uint = 10;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(155)]
[InitScript]
package plumo.display {
    // Class number chosen: a free number of the block.
    [ClassId(164)] [StoreConstants] [ConstructSuper]
    public final class ColorCorrectionSupport {
        public static const UNSUPPORTED:String = "unsupported";
        public static const DEFAULT_ON:String = "defaultOn";
        public static const DEFAULT_OFF:String = "defaultOff";
    }
}
