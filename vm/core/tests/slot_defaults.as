// Classes whose slot numbers, offsets and declared values SlotDefaultsTest
// checks against the run time: a same-block chain in which every level adds
// slots, with one value of each storage form. The block is self-contained
// (its own root classes), so the test can parse it as the first block.
[NoBody]
package {
  public dynamic class Object {}
  public dynamic class Class {}
  public final class int {}
  public final class uint {}
  public final class Number {}
  public final class Boolean {}
  public final class String {}
  public final class Namespace {}
}

package defaults {
  public namespace space = "urn:defaults";

  public class Base {
    public var count:int = -7;
    public var label:String = "base";
    public var ratio:Number;
    public static const LIMIT:uint = 4000000000;
  }

  public class Derived extends Base {
    public var flag:Boolean = true;
    public var anything:* = 12;
    public var nothing:Object = null;
    public var negativeZero:Number = -0.0;
    public var notANumber:Number = NaN;
    public var big:int = 2147483647;
    public var where:Namespace = space;
    public var zero:int = 0;
    public var absent:String = null;
    public var off:Boolean = false;
    public var untyped:*;
    public static var title:String = "derived";
    public static var half:Number = 0.5;
  }

  public class Leaf extends Derived {
    public var last:uint = 3;
    public var text:* = "leaf";
  }
}
