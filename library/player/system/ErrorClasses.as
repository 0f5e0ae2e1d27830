// Player block, scripts 5, 144 and 147: the error classes of plumo.errors.
// Script 5 holds the seven classes that native code raises by class number
// (0 to 6, their numbers in slot order: EOFError, 6, follows MemoryError
// because it extends IOError); its initializer creates them in slot order
// and then names each prototype after its class. Scripts 144 and 147 hold
// SQLError and the names of the SQL operations it reports.
[NoBody]
[Script(5)]
[Body]
package plumo.errors {
    // The names script 5 and SQLError.toString use.
    [Name("prototype")] [Name("name")] [Name("message")]
    [ClassId(0)] [StoreConstants]
    public dynamic class IllegalOperationError extends Error {
        [Body] public function IllegalOperationError(message:String = "", id:int = 0);
    }
    [ClassId(1)] [StoreConstants]
    public dynamic class IOError extends Error {
        [Body] public function IOError(message:String = "", id:int = 0);
    }
    [ClassId(2)] [StoreConstants]
    public dynamic class MemoryError extends Error {
        [Body] public function MemoryError(message:String = "", id:int = 0);
    }
    [ClassId(6)] [StoreConstants]
    public dynamic class EOFError extends IOError {
        [Body] public function EOFError(message:String = "", id:int = 0);
    }
    [ClassId(3)] [StoreConstants]
    public dynamic class StackOverflowError extends Error {
        [Body] public function StackOverflowError(message:String = "", id:int = 0);
    }
    [ClassId(4)] [StoreConstants]
    public dynamic class ScriptTimeoutError extends Error {
        [Body] public function ScriptTimeoutError(message:String = "", id:int = 0);
    }
    [ClassId(5)] [StoreConstants]
    public dynamic class InvalidSWFError extends Error {
        [Body] public function InvalidSWFError(message:String = "", id:int = 0);
    }
}

[Script(144)]
[InitScript]
package plumo.errors {
    // The natives build it for a failed SQL operation: details and detail
    // arguments are never null once it is made; detailID -1 means none.
    [ClassId(153)] [StoreConstants]
    public class SQLError extends Error {
        private var _details:String;
        private var _detailID:int;
        private var _detailArgs:Array;
        private var _operation:String;
        [Body] public function SQLError(operation:String, details:String = "", message:String = "", id:int = 0,
                                        detailID:int = -1, detailArgs:Array = null);
        [GetSlot("_details")] public function get details():String;
        [GetSlot("_detailID")] public function get detailID():int;
        [GetSlot("_detailArgs")] public function get detailArguments():Array;
        [GetSlot("_operation")] public function get operation():String;
        [Body] public function toString():String;
    }
}

[Script(147)]
[InitScript]
package plumo.errors {
    // The natives pick a value by the constant's name, which is also the
    // name of their operation. There is no constant for a cancel.
    [ClassId(156)] [StoreConstants] [ConstructSuper]
    public class SQLErrorOperation {
        public static const ANALYZE:String = "analyze";
        public static const ATTACH:String = "attach";
        public static const BEGIN:String = "begin";
        public static const COMPACT:String = "compact";
        public static const COMMIT:String = "commit";
        public static const CLOSE:String = "close";
        public static const DEANALYZE:String = "deanalyze";
        public static const DETACH:String = "detach";
        public static const EXECUTE:String = "execute";
        public static const OPEN:String = "open";
        public static const REENCRYPT:String = "reencrypt";
        public static const ROLLBACK:String = "rollback";
        public static const SCHEMA:String = "schema";
        public static const SET_SAVEPOINT:String = "setSavepoint";
        public static const RELEASE_SAVEPOINT:String = "releaseSavepoint";
        public static const ROLLBACK_TO_SAVEPOINT:String = "rollbackToSavepoint";
    }
}
