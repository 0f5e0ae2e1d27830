// Classes whose slot offsets SlotLayoutTest compares with the run time's.
package layout {
  public class Mix { public var a:int; public var b:Object; public var c:Number; public var d:Boolean; }
  public class Pad { public var i:int; public var s:String; public var n:Number; public var u:uint; public var x:*; public var k:Boolean; }
}
