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
    [Name("encodeURIComponent")] [Name("decodeURIComponent")] [Name("throwError")] [Name("RegExp")]

    [ClassId(385)] [Body] [native(cls="FileClass", instance="FileObject")]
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
        [Body] [Closure] function ():String;

        [Body] public function File(path:String = null);

        // Platform constants.
        [Body] public static function get separator():String;
        [Body] public static function get lineEnding():String;
        [Body] public static function get systemCharset():String;

        // Path machinery.
        [Body] private static function pathIsRelative(path:String):Boolean;
        [Body] private static function pathHasPrefix(path:String, prefix:String):*;
        [Body] private static function normalizePath(path:String, components:Array = null, keepBase:Boolean = false):String;
        [Body] override public function toString():String;
        [Body] public function resolvePath(path:String):File;
        [Body] public function getRelativePath(ref:FileReference, useParentSteps:Boolean = false):String;
        [Body] private function resolveComponents(components:Array, target:File = null, keepBase:Boolean = false):File;
        [Body] public function get parent():File;
        [Body] public function get nativePath():String;
        [Body] public function set nativePath(value:String):void;
        [Body] public function canonicalize():void;
        [Body] public function get url():String;
        [Body] public function set url(value:String):void;

        // Standard locations and their cached paths.
        [Body] private static function get userDirectoryPath():String;
        [Body] private static function get documentsDirectoryPath():String;
        [Body] private static function get desktopDirectoryPath():String;
        [Body] private static function get appDataDirectoryPath():String;
        [Body] private static function get appStorageDirectoryPath():String;
        [Body] private static function get appResourceDirectoryPath():String;
        [Body] public static function get userDirectory():File;
        [Body] public static function get documentsDirectory():File;
        [Body] public static function get desktopDirectory():File;
        [Body] public static function get applicationStorageDirectory():File;
        [Body] public static function get applicationDirectory():File;
        [Body] private static function getFile(path:String, flags:uint = 0, redline:uint = 0):File;
        [Body] public static function createTempFile():File;
        [Body] public static function createTempDirectory():File;
        [Body] private function setFileInfo(path:String, flags:uint = 0, redline:uint = 0):void;
        [Body] public function clone():File;

        // Tests and operations over the natives.
        [Body] public function get exists():Boolean;
        [Body] public function get isHidden():Boolean;
        [Body] public function get isDirectory():Boolean;
        [Body] public function get isPackage():Boolean;
        [Body] public function get isSymbolicLink():Boolean;
        [Body] override public function cancel():void;
        [Body] public function openWithDefaultApplication():void;
        [Body] private function _isInApplicationStorageDirectory():Boolean;
        [Body] public function get downloaded():Boolean;
        [Body] public function set downloaded(value:Boolean):void;

        // Operations of the file service.
        [Handler(member="FileObject::browseForOpen")]
        public native function browseForOpen(title:String, typeFilter:Array = null):void;
        [Handler(member="FileObject::browseForOpenMultiple")]
        public native function browseForOpenMultiple(title:String, typeFilter:Array = null):void;
        [Handler(member="FileObject::browseForSave")]
        public native function browseForSave(title:String):void;
        [Handler(member="FileObject::browseForDirectory")]
        public native function browseForDirectory(title:String):void;
        [Handler(member="FileObject::deleteFile")]
        public native function deleteFile():void;
        [Handler(member="FileObject::deleteFileAsync")]
        public native function deleteFileAsync():void;
        [Handler(member="FileObject::deleteDirectory")]
        public native function deleteDirectory(deleteDirectoryContents:Boolean = false):void;
        [Handler(member="FileObject::deleteDirectoryAsync")]
        public native function deleteDirectoryAsync(deleteDirectoryContents:Boolean = false):void;
        [Handler(member="FileObject::copyTo")]
        public native function copyTo(newLocation:FileReference, overwrite:Boolean = false):void;
        [Handler(member="FileObject::copyToAsync")]
        public native function copyToAsync(newLocation:FileReference, overwrite:Boolean = false):void;
        [Handler(member="FileObject::moveTo")]
        public native function moveTo(newLocation:FileReference, overwrite:Boolean = false):void;
        [Handler(member="FileObject::moveToAsync")]
        public native function moveToAsync(newLocation:FileReference, overwrite:Boolean = false):void;
        [Handler(member="FileObject::moveToTrash")]
        public native function moveToTrash():void;
        [Handler(member="FileObject::moveToTrashAsync")]
        public native function moveToTrashAsync():void;
        [Handler(member="FileObject::createDirectory")]
        public native function createDirectory():void;
        [Handler(member="FileObject::getDirectoryListing")]
        public native function getDirectoryListing():Array;
        [Handler(member="FileObject::getDirectoryListingAsync")]
        public native function getDirectoryListingAsync():void;
        [Handler(member="FileObject::icon")]
        public native function get icon():Icon;
        [Handler(member="FileObject::spaceAvailable")]
        public native function get spaceAvailable():Number;
        [Handler(member="FileClass::getRootDirectories")]
        public static native function getRootDirectories():Array;

        // The native part's path, flags and redline, and the access checks.
        [Handler(member="FileClass::nativePathFor")]
        private static native function _getNativePathFor(file:FileReference):String;
        [Handler(member="FileClass::redlineFor")]
        private static native function _getRedlineFor(file:FileReference):uint;
        [Handler(member="FileClass::flagsFor")]
        private static native function _getFlagsFor(file:FileReference):uint;
        [Handler(member="FileClass::checkAccessFor")]
        private static native function _checkAccessFor(file:FileReference):*;
        [Handler(member="FileClass::checkPathAccessFor")]
        private static native function _checkPathAccessFor(file:FileReference):*;
        [Handler(member="FileClass::checkUpdateFor")]
        private static native function _checkUpdateFor(file:FileReference):*;
        [Handler(member="FileClass::urlFromPath")]
        private static native function urlFromPath(path:String):String;
        [Handler(member="FileClass::pathFromUrl")]
        private static native function pathFromUrl(url:String):String;
        [Handler(member="FileReferenceObject::setFileInfo")]
        private native function _setFileInfo(path:String, flags:uint, redline:uint):void;
        [Handler(member="FileObject::canonicalPath")]
        private native function _getCanonicalPath():String;

        // The platform's answers.
        [Handler(member="FileClass::initSystemCharset")]
        private static native function initSystemCharset():String;
        [Handler(member="FileClass::initSeparator")]
        private static native function initSeparator():String;
        [Handler(member="FileClass::initUserDir")]
        private static native function initUserDir():String;
        [Handler(member="FileClass::initDocumentsDir")]
        private static native function initDocumentsDir():String;
        [Handler(member="FileClass::initDesktopDir")]
        private static native function initDesktopDir():String;
        [Handler(member="FileClass::initAppDataDirRoot")]
        private static native function initAppDataDirRoot():String;
        [Handler(member="FileClass::initAppResourceDir")]
        private static native function initAppResourceDir():String;
        [Handler(member="FileClass::applicationId")]
        private static native function _getAppId():String;
        [Handler(member="FileClass::publisherId")]
        private static native function _getPubId():String;
        [Handler(member="FileClass::createTempFile")]
        private static native function _createTempFile():String;
        [Handler(member="FileClass::createTempDirectory")]
        private static native function _createTempDirectory():String;
        [Handler(member="FileObject::exists")]
        private native function _exists():Boolean;
        [Handler(member="FileObject::isHidden")]
        private native function _isHidden():Boolean;
        [Handler(member="FileObject::isDirectory")]
        private native function _isDirectory():Boolean;
        [Handler(member="FileObject::isPackage")]
        private native function _isPackage():Boolean;
        [Handler(member="FileObject::isSymbolicLink")]
        private native function _isSymbolicLink():Boolean;
        [Handler(member="FileObject::isBlackListed")]
        private native function _isBlackListed():Boolean;
        [Handler(member="FileObject::downloadedStatus")]
        private native function _getDownloadedStatus():Boolean;
        [Handler(member="FileObject::setDownloadedStatus")]
        private native function _setDownloadedStatus(value:Boolean):void;
        [Handler(member="FileObject::cancelOperation")]
        private native function _cancel():void;
        [Handler(member="FileObject::openWithDefaultApplication")]
        private native function _openWithDefaultApplication():void;
    }
}
