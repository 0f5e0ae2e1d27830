// Player block, script 335 (number chosen: a free number between its
// numbered neighbours): the style sheet. It keeps each style object in
// _css and the TextFormat made from it in the native _styles map; parsing
// CSS, colours and font lists and refreshing the text fields are natives.
// Its constructor sets _css before the base constructor runs.
[NoBody]
[Script(335)]
[InitScript]
package plumo.text {
    import plumo.events.EventDispatcher;

    // The style properties transform reads, and the values it compares.
    [String("textAlign")]
    [String("fontSize")]
    [String("textDecoration")]
    [String("marginLeft")]
    [String("marginRight")]
    [String("leading")]
    [String("kerning")]
    [String("letterSpacing")]
    [String("fontFamily")]
    [String("display")]
    [String("fontWeight")]
    [String("fontStyle")]
    [String("textIndent")]
    [String("color")]
    [String("underline")]
    [String("object")]
    [String(id="styleTrue", value="true")]
    [String(id="styleFalse", value="false")]
    [String(id="styleNone", value="none")]
    [String(id="styleBold", value="bold")]
    [String(id="styleNormal", value="normal")]
    [String(id="styleItalic", value="italic")]
    // The global number readers transform calls.
    [Name("parseInt")] [Name("parseFloat")]

    [ClassId(352)] [StoreConstants] [native(cls="StyleSheetClass", instance="StyleSheetObject")]
    public dynamic class StyleSheet extends EventDispatcher {
        private var _css:Object;

        [Body] public function StyleSheet();
        [Body] public function getStyle(styleName:String):Object;
        [Body] public function setStyle(styleName:String, styleObject:Object):void;
        [Body] public function clear():void;
        [Body] public function get styleNames():Array;
        [Body] public function transform(formatObject:Object):TextFormat;
        [Body] public function parseCSS(CSSText:String):void;
        [Handler(member="StyleSheetObject::styles")]
        private native function get _styles():Object;
        [Handler(member="StyleSheetObject::setStyles")]
        private native function set _styles(styles:Object):void;
        [Body] private function doTransform(n:String):void;
        [Body] private function _copy(o:Object):Object;
        [Handler(member="StyleSheetObject::update")]
        private native function _update():void;
        [Handler(member="StyleSheetObject::parseCSSInternal")]
        private native function _parseCSSInternal(cssText:String):Object;
        [Handler(member="StyleSheetObject::parseCSSFontFamily")]
        private native function _parseCSSFontFamily(fontFamily:String):String;
        [Handler(member="StyleSheetObject::parseColor")]
        private native function _parseColor(color:String):uint;
    }
}
