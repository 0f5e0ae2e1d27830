// Player block, scripts 145, 146, 149 to 153, 291 to 293 and 366: the
// records of a database's schema, which the natives build when a
// connection's loadSchema completes, and the four constant classes whose
// values the connection and its natives accept (the open natives read
// SQLMode's and SQLColumnNameStyle's constants from the classes by name).
[NoBody]
[Script(145)]
[InitScript]
package plumo.data {
    [ClassId(154)] [StoreConstants] [ConstructSuper]
    public class SQLMode {
        public static const CREATE:String = "create";
        public static const READ:String = "read";
        public static const UPDATE:String = "update";
    }
}

[Script(146)]
[InitScript]
package plumo.data {
    [ClassId(155)] [StoreConstants] [ConstructSuper]
    public class SQLColumnNameStyle {
        public static const DEFAULT:String = "default";
        public static const LONG:String = "long";
        public static const SHORT:String = "short";
    }
}

[Script(149)]
[InitScript]
package plumo.data {
    [ClassId(158)] [StoreConstants] [ConstructSuper]
    public class SQLTransactionLockType {
        public static const DEFERRED:String = "deferred";
        public static const EXCLUSIVE:String = "exclusive";
        public static const IMMEDIATE:String = "immediate";
    }
}

[Script(150)]
[InitScript]
package plumo.data {
    [ClassId(159)] [StoreConstants] [ConstructSuper]
    public class SQLCollationType {
        public static const BINARY:String = "binary";
        public static const NO_CASE:String = "noCase";
    }
}

[Script(151)]
[InitScript]
package plumo.data {
    [ClassId(160)] [StoreConstants]
    public class SQLSchema {
        private var _db:String;
        private var _name:String;
        private var _sql:String;
        [Body] public function SQLSchema(database:String, name:String, sql:String);
        [GetSlot("_db")] public function get database():String;
        [GetSlot("_name")] public function get name():String;
        [GetSlot("_sql")] public function get sql():String;
    }
}

[Script(152)]
[InitScript]
package plumo.data {
    // The constructor takes tables, views, indices and triggers, in that
    // order, unlike the slots.
    [ClassId(161)] [StoreConstants]
    public class SQLSchemaResult {
        private var _indices:Array;
        private var _tables:Array;
        private var _triggers:Array;
        private var _views:Array;
        [Body] public function SQLSchemaResult(tables:Array, views:Array, indices:Array, triggers:Array);
        [GetSlot("_indices")] public function get indices():Array;
        [GetSlot("_tables")] public function get tables():Array;
        [GetSlot("_triggers")] public function get triggers():Array;
        [GetSlot("_views")] public function get views():Array;
    }
}

[Script(153)]
[InitScript]
package plumo.data {
    [ClassId(162)] [StoreConstants]
    public class SQLColumnSchema {
        private var _name:String;
        private var _primaryKey:Boolean;
        private var _allowNull:Boolean;
        private var _autoInc:Boolean;
        private var _dataType:String;
        private var _collSeq:String;
        [Body] public function SQLColumnSchema(name:String, primaryKey:Boolean, allowNull:Boolean, autoIncrement:Boolean,
                                        dataType:String, defaultCollationType:String);
        [GetSlot("_name")] public function get name():String;
        [GetSlot("_primaryKey")] public function get primaryKey():Boolean;
        [GetSlot("_allowNull")] public function get allowNull():Boolean;
        [GetSlot("_autoInc")] public function get autoIncrement():Boolean;
        [GetSlot("_dataType")] public function get dataType():String;
        [GetSlot("_collSeq")] public function get defaultCollationType():String;
    }
}

[Script(291)]
[InitScript]
package plumo.data {
    [ClassId(307)] [StoreConstants]
    public class SQLIndexSchema extends SQLSchema {
        private var _table:String;
        [Body] public function SQLIndexSchema(database:String, name:String, sql:String, table:String);
        [GetSlot("_table")] public function get table():String;
    }
}

[Script(292)]
[InitScript]
package plumo.data {
    [ClassId(308)] [StoreConstants]
    public class SQLTableSchema extends SQLSchema {
        private var _columns:Array;
        [Body] public function SQLTableSchema(database:String, name:String, sql:String, columns:Array);
        [GetSlot("_columns")] public function get columns():Array;
    }
}

[Script(293)]
[InitScript]
package plumo.data {
    [ClassId(309)] [StoreConstants]
    public class SQLTriggerSchema extends SQLSchema {
        private var _table:String;
        [Body] public function SQLTriggerSchema(database:String, name:String, sql:String, table:String);
        [GetSlot("_table")] public function get table():String;
    }
}

[Script(366)]
[InitScript]
package plumo.data {
    // Its constructor passes its four arguments to SQLTableSchema's.
    [ClassId(384)] [StoreConstants]
    public class SQLViewSchema extends SQLTableSchema {
        [Body] public function SQLViewSchema(database:String, name:String, sql:String, columns:Array);
    }
}
