// Player block, script 346: the handle of one local SQL database. The
// ActionScript half checks the connection's state and each call's
// arguments, builds the transaction and savepoint commands and keeps the
// stack of generated savepoint names; every operation then goes to a
// private native, which reports its outcome as an event, a responder call
// or (synchronous connections) a thrown SQLError.
[NoBody]
[Script(346)]
[InitScript]
package plumo.data {
    import plumo.events.EventDispatcher;
    import plumo.net.Responder;
    import plumo.utils.ByteArray;

    // Texts and names the compiled bodies use.
    [String("application")] [String("default")] [String("main")] [String("deferred")] [String("exclusive")]
    [String("immediate")] [String("index")] [String("table")] [String("trigger")] [String("view")]
    [String("update")] [String("insert")] [String("delete")] [String("newEncryptionKey")]
    [String(id="kSQLBegin", value="begin ")]
    [String(id="kSQLEnd", value=";")]
    [String(id="kSQLSavepoint", value="savepoint ")]
    [String(id="kSQLReleaseSavepoint", value="release savepoint ")]
    [String(id="kSQLRollbackTo", value="rollback to ")]
    [String(id="kSQLQuote", value="\"")]
    [String(id="kSQLDoubledQuote", value="\"\"")]
    [Name("sandboxType")] [Name("throwError")] [Name("hasEventListener")] [Name("length")] [Name("push")]
    [Name("pop")] [Name("split")] [Name("join")]

    [ClassId(363)] [StoreConstants] [native(cls="SQLConnectionClass", instance="SQLConnectionObject")]
    public class SQLConnection extends EventDispatcher {
        private var _allowCommitRollback:Boolean = false;
        private var _savepoints:Array = null;
        private static const SAVEPOINT_PREFIX:String = "$nimbo_sp$";

        [Body] public function SQLConnection();

        // State of the open database.
        [Handler(member="SQLConnectionObject::autoCompact")]
        public native function get autoCompact():Boolean;
        [Handler(member="SQLConnectionObject::cacheSize")]
        public native function get cacheSize():uint;
        [Body] public function set cacheSize(value:uint):void;
        [Body] public function get columnNameStyle():String;
        [Body] public function set columnNameStyle(value:String):void;
        [Handler(member="SQLConnectionObject::connected")]
        public native function get connected():Boolean;
        [Handler(member="SQLConnectionObject::inTransaction")]
        public native function get inTransaction():Boolean;
        [Body] public function get lastInsertRowID():Number;
        [Handler(member="SQLConnectionObject::pageSize")]
        public native function get pageSize():uint;
        [Handler(member="SQLConnectionObject::totalChanges")]
        public native function get totalChanges():Number;
        [Handler(member="SQLConnectionObject::getSchemaResult")]
        public native function getSchemaResult():SQLSchemaResult;

        // Operations.
        [Body] public function open(reference:Object = null, openMode:String = "create", autoCompact:Boolean = false,
                             pageSize:int = 1024, encryptionKey:ByteArray = null):void;
        [Body] public function openAsync(reference:Object = null, openMode:String = "create", responder:Responder = null,
                                  autoCompact:Boolean = false, pageSize:int = 1024,
                                  encryptionKey:ByteArray = null):void;
        [Body] public function close(responder:Responder = null):void;
        [Body] public function begin(option:String = null, responder:Responder = null):void;
        [Body] public function commit(responder:Responder = null):void;
        [Body] public function rollback(responder:Responder = null):void;
        [Body] public function setSavepoint(name:String = null, responder:Responder = null):void;
        [Body] public function releaseSavepoint(name:String = null, responder:Responder = null):void;
        [Body] public function rollbackToSavepoint(name:String = null, responder:Responder = null):void;
        [Body] public function attach(name:String, reference:Object = null, responder:Responder = null,
                               encryptionKey:ByteArray = null):void;
        [Body] public function detach(name:String, responder:Responder = null):void;
        [Body] public function analyze(resourceName:String = null, responder:Responder = null):void;
        [Body] public function deanalyze(responder:Responder = null):void;
        [Body] public function compact(responder:Responder = null):void;
        [Body] public function cancel(responder:Responder = null):void;
        [Body] public function reencrypt(newEncryptionKey:ByteArray, responder:Responder = null):void;
        [Body] public function loadSchema(type:Class = null, name:String = null, database:String = "main",
                                   includeColumnSchema:Boolean = true, responder:Responder = null):void;
        [Body] override public function addEventListener(type:String, listener:Function, useCapture:Boolean = false,
                                         priority:int = 0, useWeakReference:Boolean = false):void;
        [Body] override public function removeEventListener(type:String, listener:Function, useCapture:Boolean = false):void;

        // Checks.
        [Body] private function checkConnected():void;
        [Body] private function checkNotInTransaction():void;
        [Body] private function checkTransactionActive():void;
        [Body] private function checkKey(encryptionKey:ByteArray, reference:Object):void;
        [Body] private function getSavepointName(name:String, create:Boolean = true):String;

        // The native side.
        [Handler(member="SQLConnectionObject::open")]
        private native function internalOpen(reference:*, openMode:String, autoCompact:Boolean, pageSize:int,
                                             encryptionKey:ByteArray):void;
        [Handler(member="SQLConnectionObject::openAsync")]
        private native function internalOpenAsync(reference:*, openMode:String, responder:Responder,
                                                  autoCompact:Boolean, pageSize:int, encryptionKey:ByteArray):void;
        [Handler(member="SQLConnectionObject::close")]
        private native function internalClose(responder:Responder):void;
        [Handler(member="SQLConnectionObject::begin")]
        private native function internalBegin(sql:String, responder:Responder):void;
        [Handler(member="SQLConnectionObject::commit")]
        private native function internalCommit(responder:Responder):void;
        [Handler(member="SQLConnectionObject::rollback")]
        private native function internalRollback(responder:Responder):void;
        [Handler(member="SQLConnectionObject::setSavepoint")]
        private native function internalSetSavepoint(sql:String, responder:Responder):void;
        [Handler(member="SQLConnectionObject::releaseSavepoint")]
        private native function internalReleaseSavepoint(sql:String, responder:Responder):void;
        [Handler(member="SQLConnectionObject::rollbackToSavepoint")]
        private native function internalRollbackSavepoint(sql:String, responder:Responder):void;
        [Handler(member="SQLConnectionObject::attach")]
        private native function internalAttach(name:String, reference:*, responder:Responder,
                                               encryptionKey:ByteArray):void;
        [Handler(member="SQLConnectionObject::detach")]
        private native function internalDetach(name:String, responder:Responder):void;
        [Handler(member="SQLConnectionObject::analyze")]
        private native function internalAnalyze(resourceName:String, responder:Responder):void;
        [Handler(member="SQLConnectionObject::deanalyze")]
        private native function internalDeanalyze(responder:Responder):void;
        [Handler(member="SQLConnectionObject::clean")]
        private native function internalClean(responder:Responder):void;
        [Handler(member="SQLConnectionObject::cancel")]
        private native function internalCancel(responder:Responder):void;
        [Handler(member="SQLConnectionObject::rekey")]
        private native function internalRekey(encryptionKey:ByteArray, responder:Responder):void;
        [Handler(member="SQLConnectionObject::loadSchema")]
        private native function internalLoadSchema(kind:String, name:String, database:String,
                                                   includeColumnSchema:Boolean, responder:Responder):void;
        [Handler(member="SQLConnectionObject::setCacheSize")]
        private native function internalSetCacheSize(value:uint):void;
        [Handler(member="SQLConnectionObject::setColumnNameStyle")]
        private native function internalSetColumnNameStyle(value:String):void;
        [Handler(member="SQLConnectionObject::columnNameStyle")]
        private native function internalGetColumnNameStyle():String;
        [Handler(member="SQLConnectionObject::lastInsertRowID")]
        private native function internalGetLastInsertRowID():Number;
        [Handler(member="SQLConnectionObject::registerUpdateNotification")]
        private native function registerUpdateNotification():void;
        [Handler(member="SQLConnectionObject::unregisterUpdateNotification")]
        private native function unregisterUpdateNotification():void;
    }
}
