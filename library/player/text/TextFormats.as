// Player block: the classes of plumo.text that describe text rather than
// show it. TextFormat keeps its nineteen properties in its native object;
// Font and TextRenderer are natives behind plain constructors; the records
// (CSMSettings, TextLineMetrics, TextExtent, TextRun) store their
// constructor's arguments; and the constant
// classes name the values the text properties accept. Scripts 112 to 122
// and classes 112 to 124 (but 115 and 118) are numbers chosen in the free
// run between the numbered text classes.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(18)]
[InitScript]
package plumo.text {
    [ClassId(22)] [StoreConstants] [native(cls="CSMSettingsClass", instance="CSMSettingsObject")]
    public final class CSMSettings {
        public var fontSize:Number;
        public var insideCutoff:Number;
        public var outsideCutoff:Number;
        [Body] public function CSMSettings(fontSize:Number, insideCutoff:Number, outsideCutoff:Number);
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(42)]
[InitScript]
package plumo.text {
    [ClassId(47)] [StoreConstants] [ConstructSuper] [native(cls="FontClass", instance="FontObject")]
    public class Font {
        public function Font();
        [Handler(member="FontObject::fontName")]
        public native function get fontName():String;
        [Handler(member="FontObject::fontStyle")]
        public native function get fontStyle():String;
        [Handler(member="FontObject::fontType")]
        public native function get fontType():String;
        [Handler(member="FontObject::hasGlyphs")]
        public native function hasGlyphs(str:String):Boolean;
        [Handler(member="FontClass::enumerateFonts")]
        public static native function enumerateFonts(enumerateDeviceFonts:Boolean = false):Array;
        [Handler(member="FontClass::registerFont")]
        public static native function registerFont(font:Class):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(51)]
[InitScript]
package plumo.text {
    [ClassId(67)] [StoreConstants]
    public class TextLineMetrics {
        public var x:Number;
        public var width:Number;
        public var height:Number;
        public var ascent:Number;
        public var descent:Number;
        public var leading:Number;
        [Body] public function TextLineMetrics(x:Number, width:Number, height:Number, ascent:Number, descent:Number,
                                               leading:Number);
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(106)]
[InitScript]
package plumo.text {
    [ClassId(115)] [StoreConstants] [native(cls="TextFormatClass", instance="TextFormatObject")]
    public class TextFormat {
        [Handler(member="TextFormatObject::align")]
        public native function get align():String;
        [Handler(member="TextFormatObject::setAlign")]
        public native function set align(value:String):void;
        [Handler(member="TextFormatObject::blockIndent")]
        public native function get blockIndent():Object;
        [Handler(member="TextFormatObject::setBlockIndent")]
        public native function set blockIndent(value:Object):void;
        [Handler(member="TextFormatObject::bold")]
        public native function get bold():Object;
        [Handler(member="TextFormatObject::setBold")]
        public native function set bold(value:Object):void;
        [Handler(member="TextFormatObject::bullet")]
        public native function get bullet():Object;
        [Handler(member="TextFormatObject::setBullet")]
        public native function set bullet(value:Object):void;
        [Handler(member="TextFormatObject::color")]
        public native function get color():Object;
        [Handler(member="TextFormatObject::setColor")]
        public native function set color(value:Object):void;
        [Handler(member="TextFormatObject::display")]
        public native function get display():String;
        [Handler(member="TextFormatObject::setDisplay")]
        public native function set display(value:String):void;
        [Handler(member="TextFormatObject::font")]
        public native function get font():String;
        [Handler(member="TextFormatObject::setFont")]
        public native function set font(value:String):void;
        [Handler(member="TextFormatObject::indent")]
        public native function get indent():Object;
        [Handler(member="TextFormatObject::setIndent")]
        public native function set indent(value:Object):void;
        [Handler(member="TextFormatObject::italic")]
        public native function get italic():Object;
        [Handler(member="TextFormatObject::setItalic")]
        public native function set italic(value:Object):void;
        [Handler(member="TextFormatObject::kerning")]
        public native function get kerning():Object;
        [Handler(member="TextFormatObject::setKerning")]
        public native function set kerning(value:Object):void;
        [Handler(member="TextFormatObject::leading")]
        public native function get leading():Object;
        [Handler(member="TextFormatObject::setLeading")]
        public native function set leading(value:Object):void;
        [Handler(member="TextFormatObject::leftMargin")]
        public native function get leftMargin():Object;
        [Handler(member="TextFormatObject::setLeftMargin")]
        public native function set leftMargin(value:Object):void;
        [Handler(member="TextFormatObject::letterSpacing")]
        public native function get letterSpacing():Object;
        [Handler(member="TextFormatObject::setLetterSpacing")]
        public native function set letterSpacing(value:Object):void;
        [Handler(member="TextFormatObject::rightMargin")]
        public native function get rightMargin():Object;
        [Handler(member="TextFormatObject::setRightMargin")]
        public native function set rightMargin(value:Object):void;
        [Handler(member="TextFormatObject::size")]
        public native function get size():Object;
        [Handler(member="TextFormatObject::setSize")]
        public native function set size(value:Object):void;
        [Handler(member="TextFormatObject::tabStops")]
        public native function get tabStops():Array;
        [Handler(member="TextFormatObject::setTabStops")]
        public native function set tabStops(value:Array):void;
        [Handler(member="TextFormatObject::target")]
        public native function get target():String;
        [Handler(member="TextFormatObject::setTarget")]
        public native function set target(value:String):void;
        [Handler(member="TextFormatObject::underline")]
        public native function get underline():Object;
        [Handler(member="TextFormatObject::setUnderline")]
        public native function set underline(value:Object):void;
        [Handler(member="TextFormatObject::url")]
        public native function get url():String;
        [Handler(member="TextFormatObject::setUrl")]
        public native function set url(value:String):void;
        [Body] public function TextFormat(font:String = null, size:Object = null, color:Object = null, bold:Object = null,
                                          italic:Object = null, underline:Object = null, url:String = null,
                                          target:String = null, align:String = null, leftMargin:Object = null,
                                          rightMargin:Object = null, indent:Object = null, leading:Object = null);
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(107)]
[InitScript]
package plumo.text {
    [ClassId(118)] [StoreConstants] [ConstructSuper] [native(cls="TextRendererClass")]
    public final class TextRenderer {
        public function TextRenderer();
        [Handler(member="TextRendererClass::antiAliasType")]
        public static native function get antiAliasType():String;
        [Handler(member="TextRendererClass::setAntiAliasType")]
        public static native function set antiAliasType(value:String):void;
        [Handler(member="TextRendererClass::maxLevel")]
        public static native function get maxLevel():int;
        [Handler(member="TextRendererClass::setMaxLevel")]
        public static native function set maxLevel(value:int):void;
        [Handler(member="TextRendererClass::displayMode")]
        public static native function get displayMode():String;
        [Handler(member="TextRendererClass::setDisplayMode")]
        public static native function set displayMode(value:String):void;
        [Handler(member="TextRendererClass::setAdvancedAntiAliasingTable")]
        public static native function setAdvancedAntiAliasingTable(fontName:String, fontStyle:String,
                                                                   colorType:String, advancedAntiAliasingTable:Array):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(108)]
[InitScript]
package plumo.text {
    [ClassId(125)] [StoreConstants] [ExcludeClass]
    public class TextRun {
        public var beginIndex:int;
        public var endIndex:int;
        public var textFormat:TextFormat;
        [Body] public function TextRun(beginIndex:int, endIndex:int, textFormat:TextFormat);
    }
}

// Class and script numbers chosen: free numbers between the numbered text classes.
[Script(285)]
[InitScript]
package plumo.text {
    [ClassId(112)] [StoreConstants] [ConstructSuper]
    public final class AntiAliasType {
        public static const NORMAL:String = "normal";
        public static const ADVANCED:String = "advanced";
    }
}

[Script(113)]
[InitScript]
package plumo.text {
    [ClassId(113)] [StoreConstants] [ConstructSuper]
    public final class FontStyle {
        public static const REGULAR:String = "regular";
        public static const BOLD:String = "bold";
        public static const ITALIC:String = "italic";
        public static const BOLD_ITALIC:String = "boldItalic";
    }
}

[Script(114)]
[InitScript]
package plumo.text {
    [ClassId(114)] [StoreConstants] [ConstructSuper]
    public final class FontType {
        public static const EMBEDDED:String = "embedded";
        public static const EMBEDDED_CFF:String = "embeddedCFF";
        public static const DEVICE:String = "device";
    }
}

[Script(115)]
[InitScript]
package plumo.text {
    [ClassId(116)] [StoreConstants] [ConstructSuper]
    public final class GridFitType {
        public static const NONE:String = "none";
        public static const PIXEL:String = "pixel";
        public static const SUBPIXEL:String = "subpixel";
    }
}

[Script(116)]
[InitScript]
package plumo.text {
    [ClassId(117)] [StoreConstants] [ConstructSuper]
    public final class TextColorType {
        public static const DARK_COLOR:String = "dark";
        public static const LIGHT_COLOR:String = "light";
    }
}

[Script(117)]
[InitScript]
package plumo.text {
    [ClassId(119)] [StoreConstants] [ConstructSuper]
    public final class TextDisplayMode {
        public static const LCD:String = "lcd";
        public static const CRT:String = "crt";
        public static const DEFAULT:String = "default";
    }
}

[Script(118)]
[InitScript]
package plumo.text {
    [ClassId(120)] [StoreConstants]
    public class TextExtent {
        public var width:Number;
        public var height:Number;
        public var textFieldWidth:Number;
        public var textFieldHeight:Number;
        public var ascent:Number;
        public var descent:Number;
        [Body] public function TextExtent(width:Number, height:Number, textFieldWidth:Number, textFieldHeight:Number,
                                          ascent:Number, descent:Number);
    }
}

[Script(119)]
[InitScript]
package plumo.text {
    [ClassId(121)] [StoreConstants] [ConstructSuper]
    public final class TextFieldAutoSize {
        public static const NONE:String = "none";
        public static const LEFT:String = "left";
        public static const CENTER:String = "center";
        public static const RIGHT:String = "right";
    }
}

[Script(120)]
[InitScript]
package plumo.text {
    [ClassId(122)] [StoreConstants] [ConstructSuper]
    public final class TextFieldType {
        public static const INPUT:String = "input";
        public static const DYNAMIC:String = "dynamic";
    }
}

[Script(121)]
[InitScript]
package plumo.text {
    [ClassId(123)] [StoreConstants] [ConstructSuper]
    public final class TextFormatAlign {
        public static const LEFT:String = "left";
        public static const CENTER:String = "center";
        public static const RIGHT:String = "right";
        public static const JUSTIFY:String = "justify";
    }
}

[Script(122)]
[InitScript]
package plumo.text {
    [ClassId(124)] [StoreConstants] [ConstructSuper] [ExcludeClass]
    public final class TextFormatDisplay {
        public static const INLINE:String = "inline";
        public static const BLOCK:String = "block";
    }
}
