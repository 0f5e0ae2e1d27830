// Player block: the justifiers of the text engine. TextJustifier is the
// abstract base (its constructor refuses its own class by qualified name)
// with the locale factory; SpaceJustifier and EastAsianJustifier keep their
// settings in their natives and compile their constructors and clone.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(186)]
[InitScript]
package plumo.text.engine {
    // The qualified name the constructor compares, the class it names, and
    // the locale prefixes the factory gives an East Asian justifier.
    [String("plumo.text.engine::TextJustifier")]
    [String("TextJustifier")]
    [String("zh")]
    [String("ja")]
    [String("ko")]

    [ClassId(212)] [StoreConstants] [native(cls="TextJustifierClass", instance="TextJustifierObject")]
    [ApiVersion(662)]
    public class TextJustifier {
        [Body]
        public function TextJustifier(locale:String, lineJustification:String);
        [Handler(member="TextJustifierObject::locale")]
        public native function get locale():String;
        [Handler(member="TextJustifierObject::setLocale")]
        private native function setLocale(value:String):void;
        [Handler(member="TextJustifierObject::lineJustification")]
        public native function get lineJustification():String;
        [Handler(member="TextJustifierObject::setLineJustification")]
        public native function set lineJustification(value:String):void;
        [Body] public function clone():TextJustifier;
        [Body] public static final function getJustifierForLocale(locale:String):TextJustifier;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(297)]
[InitScript]
package plumo.text.engine {
    [ClassId(321)] [StoreConstants] [native(cls="SpaceJustifierClass", instance="SpaceJustifierObject")]
    [ApiVersion(662)]
    public final class SpaceJustifier extends TextJustifier {
        [Body]
        public function SpaceJustifier(locale:String = "en", lineJustification:String = "unjustified",
                                       letterSpacing:Boolean = false);
        [Handler(member="SpaceJustifierObject::letterSpacing")]
        public native function get letterSpacing():Boolean;
        [Handler(member="SpaceJustifierObject::setLetterSpacing")]
        public native function set letterSpacing(value:Boolean):void;
        [Handler(member="SpaceJustifierObject::minimumSpacing")]
        [ApiVersion(667)] public native function get minimumSpacing():Number;
        [Handler(member="SpaceJustifierObject::setMinimumSpacing")]
        [ApiVersion(667)] public native function set minimumSpacing(value:Number):void;
        [Handler(member="SpaceJustifierObject::optimumSpacing")]
        [ApiVersion(667)] public native function get optimumSpacing():Number;
        [Handler(member="SpaceJustifierObject::setOptimumSpacing")]
        [ApiVersion(667)] public native function set optimumSpacing(value:Number):void;
        [Handler(member="SpaceJustifierObject::maximumSpacing")]
        [ApiVersion(667)] public native function get maximumSpacing():Number;
        [Handler(member="SpaceJustifierObject::setMaximumSpacing")]
        [ApiVersion(667)] public native function set maximumSpacing(value:Number):void;
        [Body] override public function clone():TextJustifier;
        [Handler(member="SpaceJustifierObject::cloneSpacing")]
        private native function cloneSpacing(source:SpaceJustifier):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(298)]
[InitScript]
package plumo.text.engine {
    [ClassId(322)] [StoreConstants] [native(cls="EastAsianJustifierClass", instance="EastAsianJustifierObject")]
    [ApiVersion(662)]
    public final class EastAsianJustifier extends TextJustifier {
        [Body]
        public function EastAsianJustifier(locale:String = "ja", lineJustification:String = "allButLast",
                                           justificationStyle:String = "pushInKinsoku");
        [Handler(member="EastAsianJustifierObject::justificationStyle")]
        public native function get justificationStyle():String;
        [Handler(member="EastAsianJustifierObject::setJustificationStyle")]
        public native function set justificationStyle(value:String):void;
        [Body] override public function clone():TextJustifier;
    }
}
