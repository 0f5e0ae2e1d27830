// Player block, script 367: the file class of plumo.filesystem. A File
// keeps no path in ActionScript: the path, the permission-flag byte and the
// redline (the length of a protected prefix) live in the native part it
// inherits from FileReference, read and written through the private
// natives below. The static side holds the error ids and permission bits,
// the platform's separator, line ending and character set, the patterns
// that split URLs and paths, and the caches of the standard locations; its
// initializer fills them in declaration order (the line ending from a
// function it creates and calls at once).
[NoBody]
[Script(367)]
[InitScript]
package plumo.filesystem {
    import plumo.desktop.Icon;
    import plumo.net.FileReference;

    // Texts and names the compiled bodies use.
    [String(id="kFilePathIsUrlPattern", value="^ (file | app | app-storage ) : ")]
    [String(id="kFileUriPartsPattern", value="^ (([^:\\/?#]+):)? (\\/\\/([^\\/?#]*))? ([^?#]*) (\\?([^#]*))? (\\#(.*))? $")]
    [String(id="kFileLocalhostPattern", value="^ file:\\/\\/localhost\\/ ")]
    [String(id="kFileSlashPattern", value="\\/")]
    [String(id="kFileBackSlashPattern", value="\\\\")]
    [String(id="kFileFlagsXi", value="xi")]
    [String(id="kFileFlagsG", value="g")]
    [String(id="kFileParentStep", value="..")]
    [String(id="kFileCurrentStep", value=".")]
    [String(id="kFileSlash", value="/")]
    [String(id="kFileBackSlash", value="\\")]
    [String(id="kFileServerPrefix", value="\\\\")]
    [String(id="kFileColon", value=":")]
    [String(id="kFileCrLf", value="\r\n")]
    [String(id="kFileLf", value="\n")]
    [String(id="kFileSchemeFile", value="file")]
    [String(id="kFileSchemeApp", value="app")]
    [String(id="kFileSchemeAppStorage", value="app-storage")]
    [String(id="kFileUrlPrefix", value="file:")]
    [String(id="kFileUrlRoot", value="file:///")]
    [String(id="kFileUrlAuthority", value="file://")]
    [String(id="kFileAppUrlPrefix", value="app:")]
    [String(id="kFileAppStorageUrlPrefix", value="app-storage:")]
    [String(id="kFileLocalhost", value="localhost")]
    [String(id="kFileMountFolder", value="mnt")]
    [String(id="kFileVolumesFolder", value="Volumes")]
    [String(id="kFileLocalStore", value="Local Store")]
    [Name("exec")] [Name("replace")] [Name("split")] [Name("join")] [Name("substr")] [Name("charAt")]
    [Name("indexOf")] [Name("toLowerCase")] [Name("length")] [Name("push")]
    [Name("encodeURIComponent")] [Name("decodeURIComponent")] [Name("throwError")]

    [ClassId(385)] [StoreConstants(temporary)] [ConstructSuper(temporary)] [native(cls="FileClass", pending)]
    public class File extends FileReference {
        private static const kInvalidCallError:uint = 2037;
        private static const kNullPointerError:uint = 2007;
        private static const kInvalidParamError:uint = 2004;
        private static const kFileBadPathName:uint = 3000;
        private static const kFileAccessDenied:* = 3001;
        private static const kFileDoesNotExist:* = 3003;
        private static const _systemCharset:String;
        private static const _separator:String;
        private static const _lineEnding:String;
        private static const kFilePermissionUpload:uint = 1;
        private static const kFilePermissionProgrammatic:uint = 8;
        private static const kFilePermissionLocalStore:uint = 16;
        private static const kFilePermissionTemp:uint = 32;
        private static const kFilePermissionAppResource:uint = 64;
        private static const pathIsURL:RegExp;
        private static const parentComps:Array;
        private static var m_userDirectoryPath:String = null;
        private static var m_documentsDirectoryPath:String = null;
        private static var m_desktopDirectoryPath:String = null;
        private static var m_appDataDirectoryPath:String = null;
        private static var m_appStorageDirectoryPath:String = null;
        private static var ensureappStorageDir:Boolean = true;
        private static var m_appResourceDirectoryPath:String = null;
        private static const uriParts:RegExp;
        private static const fileUrlLocalhostPrefix:RegExp;
        private static const m_allSlashes:RegExp;
        private static const m_allBackSlashes:RegExp;

        // The line ending, computed once by the static initializer.
        [Closure] function ():String;

        public function File(path:String = null);

        // Platform constants.
        public static function get separator():String;
        public static function get lineEnding():String;
        public static function get systemCharset():String;

        // Path machinery.
        private static function pathIsRelative(path:String):Boolean;
        private static function pathHasPrefix(path:String, prefix:String):*;
        private static function normalizePath(path:String, components:Array = null, keepBase:Boolean = false):String;
        override public function toString():String;
        public function resolvePath(path:String):File;
        public function getRelativePath(ref:FileReference, useParentSteps:Boolean = false):String;
        private function resolveComponents(components:Array, target:File = null, keepBase:Boolean = false):File;
        public function get parent():File;
        public function get nativePath():String;
        public function set nativePath(value:String):void;
        public function canonicalize():void;
        public function get url():String;
        public function set url(value:String):void;

        // Standard locations and their cached paths.
        private static function get userDirectoryPath():String;
        private static function get documentsDirectoryPath():String;
        private static function get desktopDirectoryPath():String;
        private static function get appDataDirectoryPath():String;
        private static function get appStorageDirectoryPath():String;
        private static function get appResourceDirectoryPath():String;
        public static function get userDirectory():File;
        public static function get documentsDirectory():File;
        public static function get desktopDirectory():File;
        public static function get applicationStorageDirectory():File;
        public static function get applicationDirectory():File;
        private static function getFile(path:String, flags:uint = 0, redline:uint = 0):File;
        public static function createTempFile():File;
        public static function createTempDirectory():File;
        private function setFileInfo(path:String, flags:uint = 0, redline:uint = 0):void;
        public function clone():File;

        // Tests and operations over the natives.
        public function get exists():Boolean;
        public function get isHidden():Boolean;
        public function get isDirectory():Boolean;
        public function get isPackage():Boolean;
        public function get isSymbolicLink():Boolean;
        override public function cancel():void;
        public function openWithDefaultApplication():void;
        private function _isInApplicationStorageDirectory():Boolean;
        public function get downloaded():Boolean;
        public function set downloaded(value:Boolean):void;

        // Operations of the file service.
        public native function browseForOpen(title:String, typeFilter:Array = null):void;
        public native function browseForOpenMultiple(title:String, typeFilter:Array = null):void;
        public native function browseForSave(title:String):void;
        public native function browseForDirectory(title:String):void;
        public native function deleteFile():void;
        public native function deleteFileAsync():void;
        public native function deleteDirectory(deleteDirectoryContents:Boolean = false):void;
        public native function deleteDirectoryAsync(deleteDirectoryContents:Boolean = false):void;
        public native function copyTo(newLocation:FileReference, overwrite:Boolean = false):void;
        public native function copyToAsync(newLocation:FileReference, overwrite:Boolean = false):void;
        public native function moveTo(newLocation:FileReference, overwrite:Boolean = false):void;
        public native function moveToAsync(newLocation:FileReference, overwrite:Boolean = false):void;
        public native function moveToTrash():void;
        public native function moveToTrashAsync():void;
        public native function createDirectory():void;
        public native function getDirectoryListing():Array;
        public native function getDirectoryListingAsync():void;
        public native function get icon():Icon;
        public native function get spaceAvailable():Number;
        public static native function getRootDirectories():Array;

        // The native part's path, flags and redline, and the access checks.
        private static native function _getNativePathFor(file:FileReference):String;
        private static native function _getRedlineFor(file:FileReference):uint;
        private static native function _getFlagsFor(file:FileReference):uint;
        private static native function _checkAccessFor(file:FileReference):*;
        private static native function _checkPathAccessFor(file:FileReference):*;
        private static native function _checkUpdateFor(file:FileReference):*;
        private static native function urlFromPath(path:String):String;
        private static native function pathFromUrl(url:String):String;
        private native function _setFileInfo(path:String, flags:uint, redline:uint):void;
        private native function _getCanonicalPath():String;

        // The platform's answers.
        private static native function initSystemCharset():String;
        private static native function initSeparator():String;
        private static native function initUserDir():String;
        private static native function initDocumentsDir():String;
        private static native function initDesktopDir():String;
        private static native function initAppDataDirRoot():String;
        private static native function initAppResourceDir():String;
        private static native function _getAppId():String;
        private static native function _getPubId():String;
        private static native function _createTempFile():String;
        private static native function _createTempDirectory():String;
        private native function _exists():Boolean;
        private native function _isHidden():Boolean;
        private native function _isDirectory():Boolean;
        private native function _isPackage():Boolean;
        private native function _isSymbolicLink():Boolean;
        private native function _isBlackListed():Boolean;
        private native function _getDownloadedStatus():Boolean;
        private native function _setDownloadedStatus(value:Boolean):void;
        private native function _cancel():void;
        private native function _openWithDefaultApplication():void;
    }
}
