// Player block, scripts 276, 277 and 387: the SQL events. SQLEvent and
// SQLUpdateEvent print through Event's toString; native code reads the
// SQLUpdateEvent type constants by name and constructs it with "Sbbsn".
// SQLErrorEvent takes its text and id from its SQLError, read by name.
// Every script number here is chosen: no reference table gives one.
[NoBody]
[Script(276)]
[InitScript]
package plumo.events {
    [ClassId(282)] [StoreConstants]
    public class SQLEvent extends Event {
        public static const ANALYZE:String = "analyze";
        public static const ATTACH:String = "attach";
        public static const BEGIN:String = "begin";
        public static const CANCEL:String = "cancel";
        public static const COMPACT:String = "compact";
        public static const CLOSE:String = "close";
        public static const COMMIT:String = "commit";
        public static const DEANALYZE:String = "deanalyze";
        public static const DETACH:String = "detach";
        public static const OPEN:String = "open";
        public static const REENCRYPT:String = "reencrypt";
        public static const ROLLBACK:String = "rollback";
        public static const RESULT:String = "result";
        public static const RELEASE_SAVEPOINT:String = "releaseSavepoint";
        public static const ROLLBACK_TO_SAVEPOINT:String = "rollbackToSavepoint";
        public static const SCHEMA:String = "schema";
        public static const SET_SAVEPOINT:String = "setSavepoint";

        [Body] public function SQLEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false);
        [Body] override public function clone():Event;
    }
}

[Script(277)]
[InitScript]
package plumo.events {
    // _kind is declared and never read or written.
    [ClassId(283)] [StoreConstants]
    public class SQLUpdateEvent extends Event {
        public static const UPDATE:String = "update";
        public static const INSERT:String = "insert";
        public static const DELETE:String = "delete";

        private var _kind:String;
        private var _rowID:Number;
        private var _table:String;

        [Body] public function SQLUpdateEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                       table:String = null, rowID:Number = 0);
        [Body] override public function clone():Event;
        [GetSlot("_table")] public function get table():String;
        [GetSlot("_rowID")] public function get rowID():Number;
    }
}

[Script(387)]
[InitScript]
package plumo.events {
    import plumo.errors.SQLError;

    [ClassId(403)] [StoreConstants]
    public class SQLErrorEvent extends ErrorEvent {
        [Name("message")] [Name("errorID")]
        [String("SQLErrorEvent")] [String("error")]

        public static const ERROR:String = "error";

        private var _error:SQLError;

        [Body] public function SQLErrorEvent(type:String, bubbles:Boolean = false, cancelable:Boolean = false,
                                      error:SQLError = null);
        [Body] override public function clone():Event;
        [Body] override public function toString():String;
        [GetSlot("_error")] public function get error():SQLError;
    }
}
