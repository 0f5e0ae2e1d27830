// Player block: the colour transform and the transform classes. ColorTransform
// is all script: eight Number slots (multipliers, then offsets) that the
// native colour code reads directly. Transform, PerspectiveProjection,
// Matrix3D and Utils3D are native classes whose compiled members are their
// constructors and Matrix3D.clone; Orientation3D names the orientation styles
// of Matrix3D.decompose and recompose.
[NoBody]
// Script number chosen: a free number between its numbered neighbours.
[Script(30)]
[InitScript]
package plumo.geom {
    [String(id="ColorTransform_textRedMultiplier", value="(redMultiplier=")]
    [String(id="ColorTransform_textGreenMultiplier", value=", greenMultiplier=")]
    [String(id="ColorTransform_textBlueMultiplier", value=", blueMultiplier=")]
    [String(id="ColorTransform_textAlphaMultiplier", value=", alphaMultiplier=")]
    [String(id="ColorTransform_textRedOffset", value=", redOffset=")]
    [String(id="ColorTransform_textGreenOffset", value=", greenOffset=")]
    [String(id="ColorTransform_textBlueOffset", value=", blueOffset=")]
    [String(id="ColorTransform_textAlphaOffset", value=", alphaOffset=")]
    [String(id="ColorTransform_textEnd", value=")")]

    [ClassId(34)] [StoreConstants]
    [native(cls="ColorTransformClass", instance="ColorTransformObject")]
    public class ColorTransform {
        public var redMultiplier:Number;
        public var greenMultiplier:Number;
        public var blueMultiplier:Number;
        public var alphaMultiplier:Number;
        public var redOffset:Number;
        public var greenOffset:Number;
        public var blueOffset:Number;
        public var alphaOffset:Number;
        [Body] public function ColorTransform(redMultiplier:Number = 1, greenMultiplier:Number = 1,
                                              blueMultiplier:Number = 1, alphaMultiplier:Number = 1,
                                              redOffset:Number = 0, greenOffset:Number = 0,
                                              blueOffset:Number = 0, alphaOffset:Number = 0);
        [Body] public function get color():uint;
        [Body] public function set color(newColor:uint):void;
        [Body] public function concat(second:ColorTransform):void;
        [Body] public function toString():String;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(111)]
[InitScript]
package plumo.geom {
    import plumo.display.DisplayObject;

    [ClassId(128)] [StoreConstants]
    [native(cls="TransformClass", instance="TransformObject")]
    public class Transform {
        [Body] public function Transform(displayObject:DisplayObject);
        [Handler(member="TransformObject::matrix")]
        public native function get matrix():Matrix;
        [Handler(member="TransformObject::setMatrix")]
        public native function set matrix(value:Matrix):void;
        [Handler(member="TransformObject::colorTransform")]
        public native function get colorTransform():ColorTransform;
        [Handler(member="TransformObject::setColorTransform")]
        public native function set colorTransform(value:ColorTransform):void;
        [Handler(member="TransformObject::concatenatedMatrix")]
        public native function get concatenatedMatrix():Matrix;
        [Handler(member="TransformObject::concatenatedColorTransform")]
        public native function get concatenatedColorTransform():ColorTransform;
        [Handler(member="TransformObject::pixelBounds")]
        public native function get pixelBounds():Rectangle;
        [Handler(member="TransformObject::matrix3D")]
        public native function get matrix3D():Matrix3D;
        [Handler(member="TransformObject::setMatrix3D")]
        public native function set matrix3D(m:Matrix3D):void;
        [Handler(member="TransformObject::getRelativeMatrix3D")]
        public native function getRelativeMatrix3D(relativeTo:DisplayObject):Matrix3D;
        [Handler(member="TransformObject::perspectiveProjection")]
        public native function get perspectiveProjection():PerspectiveProjection;
        [Handler(member="TransformObject::setPerspectiveProjection")]
        public native function set perspectiveProjection(pm:PerspectiveProjection):void;
        // Binds the transform to its display object; named apart from the constructor.
        [CppName("Transform_native_ctor")] [Handler(member="TransformObject::ctor")]
        private native function ctor(displayObject:DisplayObject):void;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(157)]
[InitScript]
package plumo.geom {
    // Class number chosen: a free number of the block.
    [ClassId(166)] [StoreConstants] [ConstructSuper]
    public final class Orientation3D {
        public static const EULER_ANGLES:String = "eulerAngles";
        public static const AXIS_ANGLE:String = "axisAngle";
        public static const QUATERNION:String = "quaternion";
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(158)]
[InitScript]
package plumo.geom {
    // clone constructs a new Matrix3D from the rawData it reads.
    [Name("rawData")]

    [ClassId(167)] [StoreConstants]
    [native(cls="Matrix3DClass", instance="Matrix3DObject")]
    public class Matrix3D {
        [Body] public function Matrix3D(v:Vector.<Number> = null);
        [Body] public function clone():Matrix3D;
        // Stores the sixteen entries; named apart from the constructor.
        [CppName("Matrix3D_native_ctor")] [Handler(member="Matrix3DObject::ctor")]
        private native function ctor(v:Vector.<Number>):void;
        [Handler(member="Matrix3DObject::rawData")]
        public native function get rawData():Vector.<Number>;
        [Handler(member="Matrix3DObject::setRawData")]
        public native function set rawData(v:Vector.<Number>):void;
        [Handler(member="Matrix3DObject::append")]
        public native function append(lhs:Matrix3D):void;
        [Handler(member="Matrix3DObject::prepend")]
        public native function prepend(rhs:Matrix3D):void;
        [Handler(member="Matrix3DObject::invert")]
        public native function invert():Boolean;
        [Handler(member="Matrix3DObject::identity")]
        public native function identity():void;
        [Handler(member="Matrix3DObject::decompose")]
        public native function decompose(orientationStyle:String = "eulerAngles"):Vector.<Vector3D>;
        [Handler(member="Matrix3DObject::recompose")]
        public native function recompose(components:Vector.<Vector3D>, orientationStyle:String = "eulerAngles"):Boolean;
        [Handler(member="Matrix3DObject::position")]
        public native function get position():Vector3D;
        [Handler(member="Matrix3DObject::setPosition")]
        public native function set position(pos:Vector3D):void;
        [Handler(member="Matrix3DObject::appendTranslation")]
        public native function appendTranslation(x:Number, y:Number, z:Number):void;
        [Handler(member="Matrix3DObject::appendScale")]
        public native function appendScale(xScale:Number, yScale:Number, zScale:Number):void;
        [Handler(member="Matrix3DObject::prependTranslation")]
        public native function prependTranslation(x:Number, y:Number, z:Number):void;
        [Handler(member="Matrix3DObject::prependScale")]
        public native function prependScale(xScale:Number, yScale:Number, zScale:Number):void;
        [Handler(member="Matrix3DObject::appendRotation")]
        public native function appendRotation(degrees:Number, axis:Vector3D, pivotPoint:Vector3D = null):void;
        [Handler(member="Matrix3DObject::prependRotation")]
        public native function prependRotation(degrees:Number, axis:Vector3D, pivotPoint:Vector3D = null):void;
        [Handler(member="Matrix3DObject::transformVector")]
        public native function transformVector(v:Vector3D):Vector3D;
        [Handler(member="Matrix3DObject::deltaTransformVector")]
        public native function deltaTransformVector(v:Vector3D):Vector3D;
        [Handler(member="Matrix3DObject::transformVectors")]
        public native function transformVectors(vin:Vector.<Number>, vout:Vector.<Number>):void;
        [Handler(member="Matrix3DObject::determinant")]
        public native function get determinant():Number;
        [Handler(member="Matrix3DObject::transpose")]
        public native function transpose():void;
        [Handler(member="Matrix3DObject::pointAt")]
        public native function pointAt(pos:Vector3D, at:Vector3D = null, up:Vector3D = null):void;
        [Handler(member="Matrix3DObject::interpolateTo")]
        public native function interpolateTo(toMat:Matrix3D, percent:Number):void;
        [Handler(member="Matrix3DClass::interpolate")]
        public static final native function interpolate(thisMat:Matrix3D, toMat:Matrix3D, percent:Number):Matrix3D;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(159)]
[InitScript]
package plumo.geom {
    [ClassId(168)] [StoreConstants] [ConstructSuper]
    [native(cls="Utils3DClass")]
    public class Utils3D {
        [Handler(member="Utils3DClass::projectVector")]
        public static final native function projectVector(m:Matrix3D, v:Vector3D):Vector3D;
        [Handler(member="Utils3DClass::projectVectors")]
        public static final native function projectVectors(m:Matrix3D, verts:Vector.<Number>,
                                                           projectedVerts:Vector.<Number>,
                                                           uvts:Vector.<Number>):void;
        [Handler(member="Utils3DClass::pointTowards")]
        public static native function pointTowards(percent:Number, mat:Matrix3D, pos:Vector3D,
                                                   at:Vector3D = null, up:Vector3D = null):Matrix3D;
    }
}

// Script number chosen: a free number between its numbered neighbours.
[Script(161)]
[InitScript]
package plumo.geom {
    [ClassId(170)] [StoreConstants]
    [native(cls="PerspectiveProjectionClass", instance="PerspectiveProjectionObject")]
    public class PerspectiveProjection {
        [Body] public function PerspectiveProjection();
        [Handler(member="PerspectiveProjectionObject::fieldOfView")]
        public native function get fieldOfView():Number;
        [Handler(member="PerspectiveProjectionObject::setFieldOfView")]
        public native function set fieldOfView(fieldOfViewAngleInDegrees:Number):void;
        [Handler(member="PerspectiveProjectionObject::projectionCenter")]
        public native function get projectionCenter():Point;
        [Handler(member="PerspectiveProjectionObject::setProjectionCenter")]
        public native function set projectionCenter(p:Point):void;
        [Handler(member="PerspectiveProjectionObject::focalLength")]
        public native function get focalLength():Number;
        [Handler(member="PerspectiveProjectionObject::setFocalLength")]
        public native function set focalLength(value:Number):void;
        [Handler(member="PerspectiveProjectionObject::toMatrix3D")]
        public native function toMatrix3D():Matrix3D;
        // Sets up the native projection; named apart from the constructor.
        [CppName("PerspectiveProjection_native_ctor")]
        [Handler(member="PerspectiveProjectionObject::ctor")] private native function ctor():void;
    }
}
