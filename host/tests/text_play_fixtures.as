// Fixture block "textplayfixtures" over the builtin and player blocks, the
// compiled code of the movie TextPlayTest writes: a document class whose
// constructor makes a text field through the player block's TextField and
// TextFormat, and four whose constructors show a text line of a text block,
// the second at half alpha, the last two in the movie's embedded compact
// font, small and large, and one that lays a paragraph of a text, a graphic
// and a text out line by line as a script does (the bodies are in
// TextPlayFixtureBodies.cpp). The document also hears "textInput" events
// on a target it is given, keeping their texts and preventing them when
// asked.
[InitScript]
[NoBody]
package fx.textplay {
    import plumo.display.MovieClip;

    [StoreConstants]
    public class TextDocument extends MovieClip {
        // The texts of the "textInput" events heard, each followed by "|",
        // and whether the listener prevents them.
        public var textInputs:String;
        public var preventTextInput:Boolean;
        [Body] public function TextDocument();
        [Body] public function listenForTextInput(target:Object, prevent:Boolean):void;
        [Body] public function onTextInput(event:Object):void;
    }

    [StoreConstants]
    public class TextLineDocument extends MovieClip {
        [Body] public function TextLineDocument();
    }

    [StoreConstants]
    public class FadedTextLineDocument extends MovieClip {
        [Body] public function FadedTextLineDocument();
    }

    [StoreConstants]
    public class EmbeddedTextLineDocument extends MovieClip {
        [Body] public function EmbeddedTextLineDocument();
    }

    [StoreConstants]
    public class LargeEmbeddedTextLineDocument extends MovieClip {
        [Body] public function LargeEmbeddedTextLineDocument();
    }

    [StoreConstants]
    public class ParagraphDocument extends MovieClip {
        public var block:Object;
        [Body] public function ParagraphDocument();
    }
}
