// Player block, scripts 148 and 347: a SQL statement and the record of one
// batch of its result rows. The statement keeps its text (carriage returns
// made line feeds, completed with ";" before a run), its parameter object
// and whether the engine statement prepared for an earlier text must go;
// its natives run it on its connection.
[NoBody]
[Script(148)]
[InitScript]
package plumo.data {
    [ClassId(157)] [StoreConstants]
    public class SQLResult {
        private var _rowID:Number;
        private var _rowsAffected:uint;
        private var _data:Array;
        private var _complete:Boolean;
        [Body] public function SQLResult(data:Array = null, rowsAffected:Number = 0, complete:Boolean = true,
                                  rowID:Number = 0);
        [GetSlot("_complete")] public function get complete():Boolean;
        [GetSlot("_data")] public function get data():Array;
        [Body] public function get rowsAffected():Number;
        [GetSlot("_rowID")] public function get lastInsertRowID():Number;
    }
}

[Script(347)]
[InitScript]
package plumo.data {
    import plumo.events.EventDispatcher;
    import plumo.net.Responder;
    [String(id="kStatementNext", value="SQLStatement.next")]
    [String(id="kStatementCarriageReturn", value="\r")]
    [String(id="kStatementLineFeed", value="\n")]
    [String(id="kStatementEnd", value=";")]
    [String("application")]
    [Name("sandboxType")] [Name("throwError")] [Name("connected")] [Name("replace")] [Name("length")]

    [ClassId(364)] [StoreConstants] [native(cls="SQLStatementClass", instance="SQLStatementObject")]
    public class SQLStatement extends EventDispatcher {
        private var _sql:String = "";
        private var _params:Object;
        private var _finalize:Boolean = false;

        [Body] public function SQLStatement();
        [Body] public function get executing():Boolean;
        [Body] public function get parameters():Object;
        [Body] public function get text():String;
        [Body] public function set text(value:String):void;
        [Body] public function clearParameters():void;
        [Body] public function cancel():void;
        [Body] public function execute(prefetch:int = -1, responder:Responder = null):void;
        [Body] public function next(prefetch:int = -1, responder:Responder = null):void;
        [Body] private function checkReady():void;
        [Body] private function checkAllowed():void;
        [Body] private function checkComplete():void;

        // The native side.
        [Handler(member="SQLStatementObject::sqlConnection")]
        public native function get sqlConnection():SQLConnection;
        [Handler(member="SQLStatementObject::setSqlConnection")]
        public native function set sqlConnection(value:SQLConnection):void;
        [Handler(member="SQLStatementObject::itemClass")]
        public native function get itemClass():Class;
        [Handler(member="SQLStatementObject::setItemClass")]
        public native function set itemClass(value:Class):void;
        [Handler(member="SQLStatementObject::getResult")]
        public native function getResult():SQLResult;
        [Handler(member="SQLStatementObject::prepared")]
        private native function get prepared():Boolean;
        [Handler(member="SQLStatementObject::isExecuting")]
        private native function isExecuting():Boolean;
        [Handler(member="SQLStatementObject::isSQLComplete")]
        private native function isSQLComplete(sql:String):Boolean;
        [Handler(member="SQLStatementObject::internalExecute")]
        private native function internalExecute(sql:String, parameters:Object, finalize:Boolean, prefetch:int,
                                                responder:Responder):void;
        [Handler(member="SQLStatementObject::internalNext")]
        private native function internalNext(prefetch:int, responder:Responder):void;
        [Handler(member="SQLStatementObject::internalCancel")]
        private native function internalCancel():void;
    }
}
