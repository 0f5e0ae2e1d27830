// The document class of the file-dialog movie (app/dialogs), which plumo
// plays with the application block. A file dialog may open only on a user's
// action, so each click on the stage opens the next one, answered by the
// next `--choose-file` answer: the clicks alternate between a save dialog
// and an open (browse) dialog, starting with a save. The first save writes
// a note; each later one writes "copy of " and the text of the file the
// open dialog before it chose, or "cancelled" when that dialog was
// cancelled. The bodies are in FileDialogsBodies.cpp.
[InitScript]
[NoBody]
package dialogs {
    import plumo.display.Sprite;

    [StoreConstants]
    public class FileDialogsDocument extends Sprite {
        public var reference:Object;
        public var nextText:String;
        public var saving:Boolean;
        [Body] public function FileDialogsDocument();
        [Body] public function onClick(event:Object):void;
        [Body] public function onPicked(event:Object):void;
        [Body] public function onPickedLoaded(event:Object):void;
        [Body] public function onBrowseCancelled(event:Object):void;
    }
}
