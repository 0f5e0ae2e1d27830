// Player block, the URL request and its defaults (script numbers chosen
// where no reference table gives one). Script 124: the request, whose state
// lives in its native record; the compiled members check the method token
// and the idle time-out and filter the header list, and the native header
// filter asks shouldFilterHTTPHeader by name. Script 125: the process-wide
// request defaults, whose private statics the native class object finds by
// name. Scripts 127 and 128: the header record and the method names.
[NoBody]
[Script(124)]
[InitScript]
package plumo.net {
    // The method token pattern and the header name the filter moves into the
    // user agent; the filter reaches the header's fields by name.
    [String(id="kMethodTokenPattern",
             value="^(\\x21|[\\x23-\\x26]|\\x2A|\\x2B|\\x2D|\\x2E|[\\x30-\\x39]|[\\x41-\\x5A]|[\\x5E-\\x7A])+$")]
    [String(id="kUserAgentHeaderName", value="user-agent")]
    [Name("name")] [Name("value")] [Name("toLowerCase")] [Name("filter")] [Name("test")] [Name("RegExp")]
    [Name("RangeError")]

    [ClassId(130)] [StoreConstants]
    [native(cls="URLRequestClass", instance="URLRequestObject")]
    public final class URLRequest {
        private static const kInvalidParamError:uint = 2004;

        [Body] public function URLRequest(url:String = null);
        [Handler(member="URLRequestObject::url")]
        public native function get url():String;
        [Handler(member="URLRequestObject::setUrl")]
        public native function set url(value:String):void;
        [Handler(member="URLRequestObject::data")]
        public native function get data():Object;
        [Handler(member="URLRequestObject::setData")]
        public native function set data(value:Object):void;
        [Handler(member="URLRequestObject::method")]
        public native function get method():String;
        [Body] public function set method(value:String):void;
        [Handler(member="URLRequestObject::setMethod")]
        private native function setMethod(value:String):void;
        [Handler(member="URLRequestObject::contentType")]
        public native function get contentType():String;
        [Handler(member="URLRequestObject::setContentType")]
        public native function set contentType(value:String):void;
        [Handler(member="URLRequestObject::requestHeaders")]
        public native function get requestHeaders():Array;
        [Body] public function set requestHeaders(value:Array):void;
        [Handler(member="URLRequestObject::setRequestHeaders")]
        private native function setRequestHeaders(value:Array):void;
        [Body] [NeedActivation] private function filterRequestHeaders(item:*, index:int, array:Array):Boolean {
            internal var item:* = undefined;
            internal var index:int;
            internal var array:Array;
        }
        [Handler(member="URLRequestObject::digest")]
        public native function get digest():String;
        [Handler(member="URLRequestObject::setDigest")]
        public native function set digest(value:String):void;
        [Body] private function shouldFilterHTTPHeader(header:String):Boolean;
        [Handler(member="URLRequestObject::followRedirects")]
        public native function get followRedirects():Boolean;
        [Handler(member="URLRequestObject::setFollowRedirects")]
        public native function set followRedirects(value:Boolean):void;
        [Handler(member="URLRequestObject::userAgent")]
        public native function get userAgent():String;
        [Handler(member="URLRequestObject::setUserAgent")]
        public native function set userAgent(value:String):void;
        [Handler(member="URLRequestObject::manageCookies")]
        public native function get manageCookies():Boolean;
        [Handler(member="URLRequestObject::setManageCookies")]
        public native function set manageCookies(value:Boolean):void;
        [Handler(member="URLRequestObject::useCache")]
        public native function get useCache():Boolean;
        [Handler(member="URLRequestObject::setUseCache")]
        public native function set useCache(value:Boolean):void;
        [Handler(member="URLRequestObject::cacheResponse")]
        public native function get cacheResponse():Boolean;
        [Handler(member="URLRequestObject::setCacheResponse")]
        public native function set cacheResponse(value:Boolean):void;
        [Handler(member="URLRequestObject::setIdleTimeout")]
        private native function _SetIdleTimeout(value:Number):void;
        [Handler(member="URLRequestObject::idleTimeout")]
        [ApiVersion(668)] public native function get idleTimeout():Number;
        [ApiVersion(668)] [Body] public function set idleTimeout(value:Number):void;
        [Handler(member="URLRequestObject::authenticate")]
        public native function get authenticate():Boolean;
        [Handler(member="URLRequestObject::setAuthenticate")]
        public native function set authenticate(value:Boolean):void;
    }
}

// Every public member checks the sandbox first; the credentials table holds
// one plain object per host with the properties user and pw. The static
// initializer stores the declared values and then asks the two natives for
// the credentials table and the built-in user agent.
[Script(125)]
[InitScript]
package plumo.net {
    [String(id="kApplicationSandbox", value="application")]
    [Name("sandboxType")] [Name("user")] [Name("pw")] [Name("SecurityError")]

    [ClassId(131)] [Body] [ConstructSuper]
    [native(cls="URLRequestDefaultsClass")]
    public class URLRequestDefaults {
        private static var _followRedirects:Boolean = true;
        private static var _manageCookies:Boolean = true;
        private static var _authenticate:Boolean = true;
        private static var _useCache:Boolean = true;
        private static var _cacheResponse:Boolean = true;
        private static var _idleTimeout:Number = 0;
        private static var _userAgent:String = null;
        private static var _loginCredentials:*;
        private static var _defaultUserAgent:String;
        private static const kApplicationFeatureSecurityError:uint = 3205;

        [Body] public static final function get followRedirects():Boolean;
        [Body] public static final function set followRedirects(value:Boolean):void;
        [Body] public static final function get manageCookies():Boolean;
        [Body] public static final function set manageCookies(value:Boolean):void;
        [Body] public static final function get authenticate():Boolean;
        [Body] public static final function set authenticate(value:Boolean):void;
        [Body] public static final function get useCache():Boolean;
        [Body] public static final function set useCache(value:Boolean):void;
        [Body] public static final function get cacheResponse():Boolean;
        [Body] public static final function set cacheResponse(value:Boolean):void;
        [ApiVersion(668)] [Body] public static final function get idleTimeout():Number;
        [ApiVersion(668)] [Body] public static final function set idleTimeout(value:Number):void;
        [Body] public static final function get userAgent():String;
        [Body] public static final function set userAgent(value:String):void;
        [Body] public static final function setLoginCredentialsForHost(hostname:String, user:String, password:String):*;
        [Handler(member="URLRequestDefaultsClass::initLoginCredentials")]
        private static native function initLoginCredentials():Object;
        [Handler(member="URLRequestDefaultsClass::initUA")]
        private static native function initUA():String;
    }
}

// A plain name/value record; the loaders read both fields by name.
[Script(129)]
[InitScript]
package plumo.net {
    [ClassId(132)] [StoreConstants]
    public final class URLRequestHeader {
        public var name:String;
        public var value:String;
        [Body] public function URLRequestHeader(name:String = "", value:String = "");
    }
}

[Script(130)]
[InitScript]
package plumo.net {
    [ClassId(133)] [StoreConstants] [ConstructSuper]
    public final class URLRequestMethod {
        public static const POST:String = "POST";
        public static const GET:String = "GET";
        public static const PUT:String = "PUT";
        public static const DELETE:String = "DELETE";
        public static const HEAD:String = "HEAD";
        public static const OPTIONS:String = "OPTIONS";
    }
}
