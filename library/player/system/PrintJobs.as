// Player block, scripts 73 to 77 and 328: the printing classes. The option
// records and constant classes behave fully; PrintJob, which has a native
// side but no native member, answers every query with a fixed value and
// throws when a job would start, take a page or be sent.
[Script(73)]
[InitScript]
package plumo.printing {
    [ClassId(79)] [StoreConstants] [ConstructSuper]
    public final class PaperSize {
        public static const LETTER:String = "letter";
        public static const LEGAL:String = "legal";
        public static const EXECUTIVE:String = "executive";
        public static const STATEMENT:String = "statement";
        public static const FOLIO:String = "folio";
        public static const ENV_10:String = "env_10";
        public static const ENV_MONARCH:String = "env_monarch";
        public static const A4:String = "a4";
        public static const A5:String = "a5";
        public static const A6:String = "a6";
        public static const ENV_B5:String = "env_b5";
        public static const JIS_B5:String = "jis_b5";
        public static const ENV_DL:String = "env_dl";
        public static const ENV_C5:String = "env_c5";
        public static const CHOUKEI3GOU:String = "choukei3gou";
        public static const CHOUKEI4GOU:String = "choukei4gou";
        public static const ENV_PERSONAL:String = "env_personal";
    }
}

[Script(74)]
[InitScript]
package plumo.printing {
    [ClassId(80)] [StoreConstants] [ConstructSuper]
    public final class PrintMethod {
        public static const AUTO:String = "auto";
        public static const VECTOR:String = "vector";
        public static const BITMAP:String = "bitmap";
    }
}

[Script(75)]
[InitScript]
package plumo.printing {
    [String(id="printMethodName", value="printMethod")]
    // The accepted print methods, tested in this order.
    [String(id="printMethodAuto", value="auto")] [String(id="printMethodBitmap", value="bitmap")]
    [String(id="printMethodVector", value="vector")]
    [ClassId(81)] [StoreConstants]
    public class PrintJobOptions {
        public var printAsBitmap:Boolean = false;
        private var _printMethod:String = null;
        public var pixelsPerInch:Number = NaN;
        public function PrintJobOptions(printAsBitmap:Boolean = false);
        public function get printMethod():String;
        public function set printMethod(value:String):void;
    }
}

[Script(76)]
[InitScript]
package plumo.printing {
    [ClassId(82)] [StoreConstants] [ConstructSuper]
    public final class PrintJobOrientation {
        public static const LANDSCAPE:String = "landscape";
        public static const PORTRAIT:String = "portrait";
    }
}

[Script(77)]
[InitScript]
package plumo.printing {
    [ClassId(83)] [StoreConstants] [ConstructSuper]
    public final class PrintUIOptions {
        public var minPage:uint = 0;
        public var maxPage:uint = 0;
        public var disablePageRange:Boolean = false;
    }
}

[Script(328)]
[InitScript]
package plumo.printing {
    import plumo.display.Sprite;
    import plumo.events.EventDispatcher;
    import plumo.geom.Rectangle;
    [ClassId(344)] [StoreConstants] [ConstructSuper] [native(cls="PrintJobClass", instance="PrintJobObject")]
    public class PrintJob extends EventDispatcher {
        public static function get isSupported():Boolean;
        public static function get supportsPageSetupDialog():Boolean;
        public static function get active():Boolean;
        public static function get printers():Vector.<String>;
        public function get paperHeight():int;
        public function get paperWidth():int;
        public function get pageHeight():int;
        public function get pageWidth():int;
        public function get orientation():String;
        public function set orientation(value:String):void;
        public function get printer():String;
        public function set printer(value:String):void;
        public function get jobName():String;
        public function set jobName(value:String):void;
        public function get copies():int;
        public function set copies(value:int):void;
        public function get paperArea():Rectangle;
        public function get printableArea():Rectangle;
        public function get maxPixelsPerInch():Number;
        public function get isColor():Boolean;
        public function get firstPage():int;
        public function get lastPage():int;
        public function selectPaperSize(paperSize:String):*;
        public function terminate():*;
        public function showPageSetupDialog():Boolean;
        public function start():Boolean;
        public function start2(uiOptions:PrintUIOptions = null, showPrintDialog:Boolean = true):Boolean;
        public function send():void;
        public function addPage(sprite:Sprite, printArea:Rectangle = null, options:PrintJobOptions = null,
                                frameNum:int = 0):void;
    }
}
