// The player's errors, one line each: PLAYER_ERROR(name, id, text) gives the
// name native code raises it by, the number scripts see as errorID and the
// English message (UTF-8, byte-exact, placeholders %1 to %6). This is the
// only place a player error id is written: PlayerErrorIds.h includes the
// list to make the PlayerErrorId enum and the id table, PlayerErrors.cpp to
// make the index and the texts.
//
// Invariant: the lines are in strictly ascending id order (the message
// search bisects; a static_assert checks it). No include guard: the file is
// meant to be included once per expansion of PLAYER_ERROR, which the
// includer defines before and undefines after.

PLAYER_ERROR(kNoSecurityContextError, 2000, "No active security context.")
PLAYER_ERROR(kArgumentCountError, 2001, "Too few arguments were specified; got %1, %2 expected.")
PLAYER_ERROR(kOperationAttemptedInvalidSocketError, 2002, "Operation attempted on invalid socket.")
PLAYER_ERROR(kInvalidSocketPortNumberError, 2003, "Invalid socket port number specified.")
PLAYER_ERROR(kParametersInvalidError, 2004, "One of the parameters is invalid.")
PLAYER_ERROR(kWrongArgumentTypeError, 2005, "Parameter %1 is of the incorrect type. Should be type %2.")
PLAYER_ERROR(kIndexOutOfBoundsError, 2006, "The supplied index is out of bounds.")
PLAYER_ERROR(kNullParameterError, 2007, "Parameter %1 must be non-null.")
PLAYER_ERROR(kInvalidEnumError, 2008, "Parameter %1 must be one of the accepted values.")
PLAYER_ERROR(kMethodUsedTextFieldError, 2009,
             "This method cannot be used on a text field with a style sheet.")
PLAYER_ERROR(kLocalFilesystemSWFFilesError, 2010,
             "Local-with-filesystem SWF files are not permitted to use sockets.")
PLAYER_ERROR(kSocketConnectionFailedError, 2011, "Socket connection failed to %1:%2.")
PLAYER_ERROR(kCannotInstantiateError, 2012, "%1 class cannot be instantiated.")
PLAYER_ERROR(kFeatureUsedPlumoAuthoringError, 2013, "Feature can only be used in Plumo Authoring.")
PLAYER_ERROR(kFeatureAvailableTimeError, 2014, "Feature is not available at this time.")
PLAYER_ERROR(kInvalidBitmapDataError, 2015, "Invalid BitmapData.")
PLAYER_ERROR(kTrustedLocalFilesCauseError, 2017,
             "Only trusted local files may cause the Plumo Player to exit.")
PLAYER_ERROR(kSystemExitAvailableStandaloneError, 2018,
             "System.exit is only available in the standalone Plumo Player.")
PLAYER_ERROR(kDepthSpecifiedInvalidError, 2019, "Depth specified is invalid.")
PLAYER_ERROR(kMovieClipsObjectsDifferentParentsError, 2020,
             "MovieClips objects with different parents cannot be swapped.")
PLAYER_ERROR(kObjectCreationFailedError, 2021, "Object creation failed.")
PLAYER_ERROR(kClassInheritDisplayObjectLinkError, 2022,
             "Class %1 must inherit from DisplayObject to link to a symbol.")
PLAYER_ERROR(kClassInheritSpriteLinkError, 2023, "Class %1 must inherit from Sprite to link to the root.")
PLAYER_ERROR(kObjectAddedChildItselfError, 2024, "An object cannot be added as a child of itself.")
PLAYER_ERROR(kSuppliedDisplayObjectChildCallerError, 2025,
             "The supplied DisplayObject must be a child of the caller.")
PLAYER_ERROR(kErrorOccurredNavigatingURLError, 2026, "An error occurred navigating to the URL %1.")
PLAYER_ERROR(kNegativeValueError, 2027, "Parameter %1 must be a non-negative number; got %2.")
PLAYER_ERROR(kLocalFilesystemSWFFileError, 2028,
             "Local-with-filesystem SWF file %1 cannot access Internet URL %2.")
PLAYER_ERROR(kURLStreamObjectDoesStreamError, 2029, "This URLStream object does not have a stream opened.")
PLAYER_ERROR(kEndOfFileError, 2030, "End of file was encountered.")
PLAYER_ERROR(kSocketError, 2031, "Socket Error.")
PLAYER_ERROR(kStreamError, 2032, "Stream Error.")
PLAYER_ERROR(kKeyGenerationFailedError, 2033, "Key Generation Failed.")
PLAYER_ERROR(kInvalidDigestSuppliedError, 2034, "An invalid digest was supplied.")
PLAYER_ERROR(kURLFoundError, 2035, "URL Not Found.")
PLAYER_ERROR(kLoadNeverCompletedError, 2036, "Load Never Completed.")
PLAYER_ERROR(kFunctionsCalledIncorrectSequenceError, 2037,
             "Functions called in incorrect sequence, or earlier call was unsuccessful.")
PLAYER_ERROR(kFileIOError, 2038, "File I/O Error.")
PLAYER_ERROR(kInvalidRemoteURLProtocolError, 2039,
             "Invalid remote URL protocol. The remote URL protocol must be HTTP or HTTPS.")
PLAYER_ERROR(kFileBrowsingSessionPerformedError, 2041,
             "Only one file browsing session may be performed at a time.")
PLAYER_ERROR(kDigestPropertySupportedLoadError, 2042,
             "The digest property is not supported by this load operation.")
PLAYER_ERROR(kUnhandledError, 2044, "Unhandled %1:.")
PLAYER_ERROR(kLoadedFileDidValidError, 2046, "The loaded file did not have a valid signature.")
PLAYER_ERROR(kSecuritySandboxViolationAccessError, 2047,
             "Security sandbox violation: %1: %2 cannot access %3.")
PLAYER_ERROR(kSecuritySandboxViolationLoadError, 2048,
             "Security sandbox violation: %1 cannot load data from %2.")
PLAYER_ERROR(kSecuritySandboxViolationUploadError, 2049,
             "Security sandbox violation: %1 cannot upload data to %2.")
PLAYER_ERROR(kSecuritySandboxViolationEvaluateError, 2051,
             "Security sandbox violation: %1 cannot evaluate scripting URLs within %2 (allowScriptAccess is "
             "%3). Attempted URL was %4.")
PLAYER_ERROR(kStringArgumentsPermittedAllowDomainError, 2052,
             "Only String arguments are permitted for allowDomain and allowInsecureDomain.")
PLAYER_ERROR(kSecuritySandboxViolationClearError, 2053,
             "Security sandbox violation: %1 cannot clear an interval timer set by %2.")
PLAYER_ERROR(kValueSecurityExactSettingsChangedError, 2054,
             "The value of Security.exactSettings cannot be changed after it has been used.")
PLAYER_ERROR(kPrintJobCouldStartedError, 2055, "The print job could not be started.")
PLAYER_ERROR(kPrintJobCouldSentError, 2056, "The print job could not be sent to the printer.")
PLAYER_ERROR(kPageCouldAddedPrintError, 2057, "The page could not be added to the print job.")
PLAYER_ERROR(kDecompressionError, 2058, "There was an error decompressing the data.")
PLAYER_ERROR(kSecuritySandboxViolationOverwriteError, 2059,
             "Security sandbox violation: %1 cannot overwrite an ExternalInterface callback added by %2.")
PLAYER_ERROR(kSecuritySandboxViolationExternalInterfaceError, 2060,
             "Security sandbox violation: ExternalInterface caller %1 cannot access %2.")
PLAYER_ERROR(kNoExternalInterfaceCallbackRegisteredError, 2061,
             "No ExternalInterface callback %1 registered.")
PLAYER_ERROR(kChildrenEventOverrideCloneError, 2062,
             "Children of Event must override clone() {return new MyEventClass (...);}.")
PLAYER_ERROR(kErrorAttemptingExecuteIMEError, 2063, "Error attempting to execute IME command.")
PLAYER_ERROR(kFocusSetTargetError, 2065, "The focus cannot be set for this target.")
PLAYER_ERROR(kTimerDelaySpecifiedOutError, 2066, "The Timer delay specified is out of range.")
PLAYER_ERROR(kExternalInterfaceAvailableContainerError, 2067,
             "The ExternalInterface is not available in this container.")
PLAYER_ERROR(kInvalidSoundError, 2068, "Invalid sound.")
PLAYER_ERROR(kLoaderClassDoesImplementError, 2069, "The Loader class does not implement this method.")
PLAYER_ERROR(kSecuritySandboxViolationCallerError, 2070,
             "Security sandbox violation: caller %1 cannot access Stage owned by %2.")
PLAYER_ERROR(kStageClassDoesImplementError, 2071,
             "The Stage class does not implement this property or method.")
PLAYER_ERROR(kThereProblemSavingApplicationError, 2073, "There was a problem saving the application to disk.")
PLAYER_ERROR(kStageTooSmallFitError, 2074, "The stage is too small to fit the download ui.")
PLAYER_ERROR(kDownloadedFileInvalidError, 2075, "The downloaded file is invalid.")
PLAYER_ERROR(kFilterOperationPerformedSpecifiedError, 2077,
             "This filter operation cannot be performed with the specified input parameters.")
PLAYER_ERROR(kNamePropertyTimelinePlacedError, 2078,
             "The name property of a Timeline-placed object cannot be modified.")
PLAYER_ERROR(kClassesDerivedBitmapAssociatedError, 2079,
             "Classes derived from Bitmap can only be associated with defineBits characters (bitmaps).")
PLAYER_ERROR(kConnectFailedBecauseObjectError, 2082,
             "Connect failed because the object is already connected.")
PLAYER_ERROR(kCloseFailedBecauseObjectError, 2083, "Close failed because the object is not connected.")
PLAYER_ERROR(kAMFEncodingArgumentsExceedError, 2084, "The AMF encoding of the arguments cannot exceed 40K.")
PLAYER_ERROR(kParameterNonEmptyStringError, 2085, "Parameter %1 must be non-empty string.")
PLAYER_ERROR(kSettingOwsCfgFileError, 2086,
             "A setting in the ows.cfg file prohibits this FileReference request.")
PLAYER_ERROR(kFileReferenceDownloadFileNameError, 2087,
             "The FileReference.download() file name contains prohibited characters.")
PLAYER_ERROR(kProxyClassDoesImplementError, 2088,
             "The Proxy class does not implement getProperty. It must be overridden by a subclass.")
PLAYER_ERROR(kProxyClassDoesImplementSetPropertyError, 2089,
             "The Proxy class does not implement setProperty. It must be overridden by a subclass.")
PLAYER_ERROR(kProxyClassDoesImplementCallPropertyError, 2090,
             "The Proxy class does not implement callProperty. It must be overridden by a subclass.")
PLAYER_ERROR(kProxyClassDoesImplementHasPropertyError, 2091,
             "The Proxy class does not implement hasProperty. It must be overridden by a subclass.")
PLAYER_ERROR(kProxyClassDoesImplementDeletePropertyError, 2092,
             "The Proxy class does not implement deleteProperty. It must be overridden by a subclass.")
PLAYER_ERROR(kProxyClassDoesImplementGetDescendantsError, 2093,
             "The Proxy class does not implement getDescendants. It must be overridden by a subclass.")
PLAYER_ERROR(kEventDispatchRecursionOverflowError, 2094, "Event dispatch recursion overflow.")
PLAYER_ERROR(kUnableInvokeCallbackError, 2095, "%1 was unable to invoke callback %2.")
PLAYER_ERROR(kHTTPRequestHeaderSetError, 2096, "The HTTP request header %1 cannot be set via ActionScript.")
PLAYER_ERROR(kFileFilterArrayCorrectFormatError, 2097, "The FileFilter Array is not in the correct format.")
PLAYER_ERROR(kLoadingObjectSwfFileError, 2098,
             "The loading object is not a .swf file, you cannot request SWF properties from it.")
PLAYER_ERROR(kLoadingObjectSufficientlyLoadedError, 2099,
             "The loading object is not sufficiently loaded to provide this information.")
PLAYER_ERROR(kByteArrayParameterLoaderLoadBytesError, 2100,
             "The ByteArray parameter in Loader.loadBytes() must have length greater than 0.")
PLAYER_ERROR(kStringPassedURLVariablesDecodeError, 2101,
             "The String passed to URLVariables.decode() must be a URL-encoded query string containing "
             "name/value pairs.")
PLAYER_ERROR(kBeforeXMLNodeParameterChildError, 2102,
             "The before XMLNode parameter must be a child of the caller.")
PLAYER_ERROR(kXMLRecursionFailureNewError, 2103,
             "XML recursion failure: new child would create infinite loop.")
PLAYER_ERROR(kProxyClassDoesImplementNextNameIndexError, 2105,
             "The Proxy class does not implement nextNameIndex. It must be overridden by a subclass.")
PLAYER_ERROR(kProxyClassDoesImplementNextNameError, 2106,
             "The Proxy class does not implement nextName. It must be overridden by a subclass.")
PLAYER_ERROR(kProxyClassDoesImplementNextValueError, 2107,
             "The Proxy class does not implement nextValue. It must be overridden by a subclass.")
PLAYER_ERROR(kSceneFoundError, 2108, "Scene %1 was not found.")
PLAYER_ERROR(kFrameLabelFoundSceneError, 2109, "Frame label %1 not found in scene %2.")
PLAYER_ERROR(kValueSecurityDisableAVM1LoadingSetError, 2110,
             "The value of Security.disableAVM1Loading cannot be set unless the caller can access the stage "
             "and is in an ActionScript 3.0 SWF file.")
PLAYER_ERROR(kSecurityDisableAVM1LoadingTrueSoError, 2111,
             "Security.disableAVM1Loading is true so the current load of the ActionScript 1.0/2.0 SWF file "
             "has been blocked.")
PLAYER_ERROR(kProvidedParameterLoaderContextApplicationDomainError, 2112,
             "Provided parameter LoaderContext.ApplicationDomain is from a disallowed domain.")
PLAYER_ERROR(kProvidedParameterLoaderContextSecurityDomainError, 2113,
             "Provided parameter LoaderContext.SecurityDomain is from a disallowed domain.")
PLAYER_ERROR(kParameterNullError, 2114, "Parameter %1 must be null.")
PLAYER_ERROR(kParameterFalseError, 2115, "Parameter %1 must be false.")
PLAYER_ERROR(kParameterTrueError, 2116, "Parameter %1 must be true.")
PLAYER_ERROR(kLoaderInfoClassDoesImplementError, 2118, "The LoaderInfo class does not implement this method.")
PLAYER_ERROR(kSecuritySandboxViolationCallerAccessError, 2119,
             "Security sandbox violation: caller %1 cannot access LoaderInfo.applicationDomain owned by %2.")
PLAYER_ERROR(kSecuritySandboxViolationAccessWorkedError, 2121,
             "Security sandbox violation: %1: %2 cannot access %3. This may be worked around by calling "
             "Security.allowDomain.")
PLAYER_ERROR(kSecuritySandboxViolationAccessPolicyError, 2122,
             "Security sandbox violation: %1: %2 cannot access %3. A policy file is required, but the "
             "checkPolicyFile flag was not set when this media was loaded.")
PLAYER_ERROR(kSecuritySandboxViolationAccessNoError, 2123,
             "Security sandbox violation: %1: %2 cannot access %3. No policy files granted access.")
PLAYER_ERROR(kLoadedFileUnknownTypeError, 2124, "Loaded file is an unknown type.")
PLAYER_ERROR(kSecuritySandboxViolationUseError, 2125,
             "Security sandbox violation: %1 cannot use Runtime Shared Library %2 because crossing the "
             "boundary between ActionScript 3.0 and ActionScript 1.0/2.0 objects is not allowed.")
PLAYER_ERROR(kNetConnectionObjectConnectedError, 2126, "NetConnection object must be connected.")
PLAYER_ERROR(kFileReferencePOSTDataTypeError, 2127, "FileReference POST data cannot be type ByteArray.")
PLAYER_ERROR(kConnectionFailedError, 2129, "Connection to %1 failed.")
PLAYER_ERROR(kUnableFlushSharedObjectError, 2130, "Unable to flush SharedObject.")
PLAYER_ERROR(kNoDomainForDefinitionError, 2131, "Definition %1 cannot be found.")
PLAYER_ERROR(kNetConnectionConnectCalledNetStatusError, 2132,
             "NetConnection.connect cannot be called from a netStatus event handler.")
PLAYER_ERROR(kCallbackRegisteredError, 2133, "Callback %1 is not registered.")
PLAYER_ERROR(kCreateSharedObjectError, 2134, "Cannot create SharedObject.")
PLAYER_ERROR(kSWFFileContainsInvalidError, 2136, "The SWF file %1 contains invalid data.")
PLAYER_ERROR(kSecuritySandboxViolationNavigateError, 2137,
             "Security sandbox violation: %1 cannot navigate window %2 within %3 (allowScriptAccess is %4). "
             "Attempted URL was %5.")
PLAYER_ERROR(kRichTextXMLCouldError, 2138, "Rich text XML could not be parsed.")
PLAYER_ERROR(kSharedObjectCouldConnectError, 2139, "SharedObject could not connect.")
PLAYER_ERROR(kSecuritySandboxViolationLoadLocalError, 2140,
             "Security sandbox violation: %1 cannot load %2. Local-with-filesystem and local-with-networking "
             "SWF files cannot load each other.")
PLAYER_ERROR(kPrintJobUseTimeError, 2141, "Only one PrintJob may be in use at a time.")
PLAYER_ERROR(kSecuritySandboxViolationLocalError, 2142,
             "Security sandbox violation: local SWF files cannot use the LoaderContext.securityDomain "
             "property. %1 was attempting to load %2.")
PLAYER_ERROR(kAccessibilityImplementationGetAccRoleOverriddenError, 2143,
             "AccessibilityImplementation.get_accRole() must be overridden from its default.")
PLAYER_ERROR(kAccessibilityImplementationGetAccStateOverriddenError, 2144,
             "AccessibilityImplementation.get_accState() must be overridden from its default.")
PLAYER_ERROR(kCumulativeLengthRequestHeadersLessError, 2145,
             "Cumulative length of requestHeaders must be less than 8192 characters.")
PLAYER_ERROR(kSecuritySandboxViolationCallError, 2146,
             "Security sandbox violation: %1 cannot call %2 because the HTML/container parameter "
             "allowNetworking has the value %3.")
PLAYER_ERROR(kForbiddenProtocolURLError, 2147, "Forbidden protocol in URL %1.")
PLAYER_ERROR(kSWFFileAccessLocalError, 2148,
             "SWF file %1 cannot access local resource %2. Only local-with-filesystem and trusted local SWF "
             "files may access local resources.")
PLAYER_ERROR(kSecuritySandboxViolationMakeError, 2149,
             "Security sandbox violation: %1 cannot make fscommand calls to %2 (allowScriptAccess is %3).")
PLAYER_ERROR(kObjectAddedChildSError, 2150,
             "An object cannot be added as a child to one of it's children (or children's children, etc.).")
PLAYER_ERROR(kEnterFullScreenModeError, 2151,
             "You cannot enter full screen mode when the settings dialog is visible.")
PLAYER_ERROR(kFullScreenModeAllowedError, 2152, "Full screen mode is not allowed.")
PLAYER_ERROR(kURLRequestRequestHeadersArrayContainError, 2153,
             "The URLRequest.requestHeaders array must contain only non-NULL URLRequestHeader objects.")
PLAYER_ERROR(kNetStreamObjectInvalidDueError, 2154,
             "The NetStream Object is invalid.  This may be due to a failed NetConnection.")
PLAYER_ERROR(kExternalInterfaceCallFunctionNameParameterError, 2155,
             "The ExternalInterface.call functionName parameter is invalid.  Only alphanumeric characters "
             "are supported.")
PLAYER_ERROR(kPortAccessedUsingProtocolError, 2156,
             "Port %1 may not be accessed using protocol %2. Calling SWF was %3.")
PLAYER_ERROR(kRejectingURLBecauseAsfunctionError, 2157,
             "Rejecting URL %1 because the 'asfunction:' protocol may only be used for link targets, not for "
             "networking APIs.")
PLAYER_ERROR(kNetConnectionObjectInvalidDueError, 2158,
             "The NetConnection Object is invalid.  This may be due to a dropped NetConnection.")
PLAYER_ERROR(kSharedObjectObjectInvalidError, 2159, "The SharedObject Object is invalid.")
PLAYER_ERROR(kTextLineINVALIDUsedAccessError, 2160,
             "The TextLine is INVALID and cannot be used to access the current state of the TextBlock.")
PLAYER_ERROR(kInternalErrorOccuredWhileError, 2161, "An internal error occured while laying out the text.")
PLAYER_ERROR(kShaderOutputTypeCompatibleError, 2162,
             "The Shader output type is not compatible for this operation.")
PLAYER_ERROR(kShaderInputTypeCompatibleError, 2163,
             "The Shader input type %1 is not compatible for this operation.")
PLAYER_ERROR(kShaderInputMissingUnsupportedError, 2164,
             "The Shader input %1 is missing or an unsupported type.")
PLAYER_ERROR(kShaderInputDoesEnoughError, 2165, "The Shader input %1 does not have enough data.")
PLAYER_ERROR(kShaderInputLacksValidError, 2166, "The Shader input %1 lacks valid dimensions.")
PLAYER_ERROR(kShaderDoesRequiredNumberError, 2167,
             "The Shader does not have the required number of inputs for this operation.")
PLAYER_ERROR(kStaticTextLinesNoError, 2168,
             "Static text lines have no atoms and no reference to a text block.")
PLAYER_ERROR(kMethodUsedBrowserScriptingError, 2169,
             "The method %1 may not be used for browser scripting.  The URL %2 requested by %3 is being "
             "ignored.  If you intend to call browser script, use navigateToURL instead.")
PLAYER_ERROR(kSecuritySandboxViolationSendError, 2170,
             "Security sandbox violation: %1 cannot send HTTP headers to %2.")
PLAYER_ERROR(kShaderObjectContainsNoError, 2171, "The Shader object contains no byte code to execute.")
PLAYER_ERROR(kShaderJobAlreadyRunningFinishedError, 2172, "The ShaderJob is already running or finished.")
PLAYER_ERROR(kUnableReadObjectStreamError, 2173,
             "Unable to read object in stream.  The class %1 does not implement plumo.utils.IExternalizable "
             "but is aliased to an externalizable class.")
PLAYER_ERROR(
    kDownloadUploadLoadSaveError, 2174,
    "Only one download, upload, load or save operation can be active at a time on each FileReference.")
PLAYER_ERROR(kMoreElementsContentTextBlockError, 2175,
             "One or more elements of the content of the TextBlock has a null ElementFormat.")
PLAYER_ERROR(kCertainActionsSuchThoseError, 2176,
             "Certain actions, such as those that display a pop-up window, may only be invoked upon user "
             "interaction, for example by a mouse click or button press.")
PLAYER_ERROR(kShaderInputTooLargeError, 2177, "The Shader input %1 is too large.")
PLAYER_ERROR(kClipboardGeneralClipboardObjectUsedError, 2178,
             "The Clipboard.generalClipboard object must be used instead of creating a new Clipboard.")
PLAYER_ERROR(kClipboardGeneralClipboardObjectReadError, 2179,
             "The Clipboard.generalClipboard object may only be read while processing a "
             "plumo.events.Event.PASTE event.")
PLAYER_ERROR(kIllegalMoveClassicScriptError, 2180,
             "It is illegal to move classic-script content to a different part of the display list when it "
             "has been loaded into ActionScript 3 content.")
PLAYER_ERROR(kTextLineClassDoesImplementError, 2181,
             "The TextLine class does not implement this property or method.")
PLAYER_ERROR(kInvalidFieldOfViewValueValueError, 2182,
             "Invalid fieldOfView value.  The value must be greater than 0 and less than 180.")
PLAYER_ERROR(kScaleValuesZeroError, 2183, "Scale values must not be zero.")
PLAYER_ERROR(kElementFormatObjectLockedModifiedError, 2184,
             "The ElementFormat object is locked and cannot be modified.")
PLAYER_ERROR(kFontDescriptionObjectLockedModifiedError, 2185,
             "The FontDescription object is locked and cannot be modified.")
PLAYER_ERROR(kInvalidFocalLengthError, 2186, "Invalid focalLength %1.")
PLAYER_ERROR(kInvalidOrientationStyleValueError, 2187,
             "Invalid orientation style %1.  Value must be one of 'Orientation3D.EULER_ANGLES', "
             "'Orientation3D.AXIS_ANGLE', or 'Orientation3D.QUATERNION'.")
PLAYER_ERROR(kInvalidRawMatrixMatrixError, 2188, "Invalid raw matrix. Matrix must be invertible.")
PLAYER_ERROR(kMatrix3DAssignedMoreThanError, 2189,
             "A Matrix3D can not be assigned to more than one DisplayObject.")
PLAYER_ERROR(kAttemptedLoadFailedHadError, 2190,
             "The attempted load of %1 failed as it had a Content-Disposition of attachment set.")
PLAYER_ERROR(kClipboardGeneralClipboardObjectWrittenError, 2191,
             "The Clipboard.generalClipboard object may only be written to as the result of user "
             "interaction, for example by a mouse click or button press.")
PLAYER_ERROR(kUnpairedUnicodeSurrogateEncounteredError, 2192,
             "An unpaired Unicode surrogate was encountered in the input.")
PLAYER_ERROR(kSecuritySandboxViolationAccess2193Error, 2193,
             "Security sandbox violation: %1: %2 cannot access %3.")
PLAYER_ERROR(kSystemUpdaterClassSupportedPlayerError, 2200,
             "The SystemUpdater class is not supported by this player.")
PLAYER_ERROR(kRequestedUpdateTypeSupportedError, 2201,
             "The requested update type is not supported on this operating system.")
PLAYER_ERROR(kSystemUpdaterActionAllowedTimeError, 2202,
             "Only one SystemUpdater action is allowed at a time.")
PLAYER_ERROR(kRequestedSystemUpdaterActionCompletedError, 2203,
             "The requested SystemUpdater action cannot be completed.")
PLAYER_ERROR(kOperationCanceledBecauseWaitingError, 2204,
             "This operation cannot be canceled because it is waiting for user interaction.")
PLAYER_ERROR(kInvalidUpdateTypeError, 2205, "Invalid update type %1.")
PLAYER_ERROR(kIllegalPathNameError, 3000, "Illegal path name.")
PLAYER_ERROR(kFileDirectoryAccessDeniedError, 3001, "File or directory access denied.")
PLAYER_ERROR(kFileDirectoryExistsError, 3002, "File or directory exists.")
PLAYER_ERROR(kFileDirectoryDoesExistError, 3003, "File or directory does not exist.")
PLAYER_ERROR(kInsufficientFileSpaceError, 3004, "Insufficient file space.")
PLAYER_ERROR(kInsufficientSystemResourcesError, 3005, "Insufficient system resources.")
PLAYER_ERROR(kFileError, 3006, "Not a file.")
PLAYER_ERROR(kDirectoryError, 3007, "Not a directory.")
PLAYER_ERROR(kReadWriteProtectedMediaError, 3008, "Read-only or write-protected media.")
PLAYER_ERROR(kMoveFileDirectoryDifferentError, 3009, "Cannot move file or directory to a different device.")
PLAYER_ERROR(kDirectoryEmptyError, 3010, "Directory is not empty.")
PLAYER_ERROR(kMoveCopyDestinationAlreadyError, 3011, "Move or copy destination already exists.")
PLAYER_ERROR(kDeleteFileDirectoryError, 3012, "Cannot delete file or directory.")
PLAYER_ERROR(kFileDirectoryUseError, 3013, "File or directory is in use.")
PLAYER_ERROR(kCopyMoveFileDirectoryError, 3014,
             "Cannot copy or move a file or directory to overwrite a containing directory.")
PLAYER_ERROR(kLoaderLoadBytesPermittedLoadError, 3015,
             "Loader.loadBytes() is not permitted to load content with executable code.")
PLAYER_ERROR(kNoApplicationFoundOpenError, 3016, "No application was found that can open this file.")
PLAYER_ERROR(kSQLConnectionClosedWhileStatementsError, 3100,
             "A SQLConnection cannot be closed while statements are still executing.")
PLAYER_ERROR(kDatabaseConnectionAlreadyOpenError, 3101, "Database connection is already open.")
PLAYER_ERROR(kNameArgumentSpecifiedInvalidError, 3102,
             "Name argument specified was invalid. It must not be null or empty.")
PLAYER_ERROR(kOperationPerformedWhileThereError, 3103,
             "Operation cannot be performed while there is an open transaction on this connection.")
PLAYER_ERROR(kSQLConnectionOpenPerformOperationError, 3104,
             "A SQLConnection must be open to perform this operation.")
PLAYER_ERROR(kOperationAllowedIfConnectionError, 3105,
             "Operation is only allowed if a connection has an open transaction.")
PLAYER_ERROR(kPropertyChangedWhileSQLStatementError, 3106,
             "Property cannot be changed while SQLStatement.executing is true.")
PLAYER_ERROR(kCalledUnlessSQLResultCompleteError, 3107,
             "%1 may not be called unless SQLResult.complete is false.")
PLAYER_ERROR(kOperationPermittedSQLStatementTextError, 3108,
             "Operation is not permitted when the SQLStatement.text property is not set.")
PLAYER_ERROR(kOperationPermittedSQLStatementSqlConnectionError, 3109,
             "Operation is not permitted when the SQLStatement.sqlConnection property is not set.")
PLAYER_ERROR(kOperationPerformedWhileSQLStatementError, 3110,
             "Operation cannot be performed while SQLStatement.executing is true.")
PLAYER_ERROR(kInvalidSchemaTypeSpecifiedError, 3111, "An invalid schema type was specified.")
PLAYER_ERROR(kInvalidTransactionLockTypeError, 3112, "An invalid transaction lock type was specified.")
PLAYER_ERROR(kReferenceSpecifiedTypeFileError, 3113, "Reference specified is not of type File.")
PLAYER_ERROR(kInvalidOpenModeSpecifiedError, 3114, "An invalid open mode was specified.")
PLAYER_ERROR(kSQLError, 3115, "SQL Error.")
PLAYER_ERROR(kInternalLogicErrorOccurredError, 3116, "An internal logic error occurred.")
PLAYER_ERROR(kAccessPermissionDeniedError, 3117, "Access permission denied.")
PLAYER_ERROR(kOperationAbortedError, 3118, "Operation aborted.")
PLAYER_ERROR(kDatabaseFileCurrentlyLockedError, 3119, "Database file is currently locked.")
PLAYER_ERROR(kTableLockedError, 3120, "Table is locked.")
PLAYER_ERROR(kOutMemoryError, 3121, "Out of memory.")
PLAYER_ERROR(kAttemptWriteReadonlyDatabaseError, 3122, "Attempt to write a readonly database.")
PLAYER_ERROR(kDatabaseDiskImageMalformedError, 3123, "Database disk image is malformed.")
PLAYER_ERROR(kInsertionFailedBecauseDatabaseError, 3124, "Insertion failed because database is full.")
PLAYER_ERROR(kUnableOpenDatabaseFileError, 3125, "Unable to open the database file.")
PLAYER_ERROR(kDatabaseLockProtocolError, 3126, "Database lock protocol error.")
PLAYER_ERROR(kDatabaseEmptyError, 3127, "Database is empty.")
PLAYER_ERROR(kDiskIOError, 3128, "Disk I/O error occurred.")
PLAYER_ERROR(kDatabaseSchemaChangedError, 3129, "The database schema changed.")
PLAYER_ERROR(kTooMuchDataRowError, 3130, "Too much data for one row of a table.")
PLAYER_ERROR(kAbortDueConstraintViolationError, 3131, "Abort due to constraint violation.")
PLAYER_ERROR(kDataTypeMismatchError, 3132, "Data type mismatch.")
PLAYER_ERROR(kInternalErrorOccurredError, 3133, "An internal error occurred.")
PLAYER_ERROR(kFeatureSupportedOperatingSystemError, 3134, "Feature not supported on this operating system.")
PLAYER_ERROR(kAuthorizationDeniedError, 3135, "Authorization denied.")
PLAYER_ERROR(kAuxiliaryDatabaseFormatError, 3136, "Auxiliary database format error.")
PLAYER_ERROR(kIndexSpecifiedParameterOutError, 3137, "An index specified for a parameter was out of range.")
PLAYER_ERROR(kFileOpenedDatabaseFileError, 3138, "File opened is not a database file.")
PLAYER_ERROR(kPageSizeSpecifiedValidError, 3139, "The page size specified was not valid for this operation.")
PLAYER_ERROR(kEncryptionKeySizeSpecifiedError, 3140,
             "The encryption key size specified was not valid for this operation. Keys must be exactly 16 "
             "bytes in length")
PLAYER_ERROR(kRequestedDatabaseConfigurationSupportedError, 3141,
             "The requested database configuration is not supported.")
PLAYER_ERROR(kUnencryptedDatabasesReencryptedError, 3143, "Unencrypted databases may not be reencrypted.")
PLAYER_ERROR(kPerformOperationClosedWindowError, 3200, "Cannot perform operation on closed window.")
PLAYER_ERROR(kVantricReaderFoundError, 3201, "Vantric Reader cannot be found.")
PLAYER_ERROR(kVantricReaderLaterFoundError, 3202, "Vantric Reader 8.1 or later cannot be found.")
PLAYER_ERROR(kDefaultVantricReaderVersionError, 3203, "Default Vantric Reader must be version 8.1 or later.")
PLAYER_ERROR(kErrorOcurredTryingLoadError, 3204, "An error ocurred trying to load Vantric Reader.")
PLAYER_ERROR(kApplicationSandboxContentAccessError, 3205,
             "Only application-sandbox content can access this feature.")
PLAYER_ERROR(kCallerSetLoaderInfoPropertyError, 3206, "Caller %1 cannot set LoaderInfo property %2.")
PLAYER_ERROR(kApplicationSandboxContentAccessFeatureError, 3207,
             "Application-sandbox content cannot access this feature.")
PLAYER_ERROR(kAttemptAccessInvalidClipboardError, 3208, "Attempt to access invalid clipboard.")
PLAYER_ERROR(kAttemptAccessDeadClipboardError, 3209, "Attempt to access dead clipboard.")
PLAYER_ERROR(
    kApplicationAttemptedReferenceJavaScriptError, 3210,
    "The application attempted to reference a JavaScript object in a HTML page that is no longer loaded.")
PLAYER_ERROR(kDragDropFilePromiseError, 3211, "Drag and Drop File Promise error: %1")
PLAYER_ERROR(kPerformOperationNativeProcessRunningError, 3212,
             "Cannot perform operation on a NativeProcess that is not running.")
PLAYER_ERROR(kPerformOperationNativeProcessAlreadyError, 3213,
             "Cannot perform operation on a NativeProcess that is already running.")
PLAYER_ERROR(kNativeProcessStartupInfoExecutableDoesSpecifyError, 3214,
             "NativeProcessStartupInfo.executable does not specify a valid executable file.")
PLAYER_ERROR(kNativeProcessStartupInfoWorkingDirectoryDoesSpecifyError, 3215,
             "NativeProcessStartupInfo.workingDirectory does not specify a valid directory.")
PLAYER_ERROR(kErrorWhileReadingDataError, 3216, "Error while reading data from NativeProcess.standardOutput.")
PLAYER_ERROR(kErrorWhileReadingDataNativeProcessError, 3217,
             "Error while reading data from NativeProcess.standardError.")
PLAYER_ERROR(kErrorWhileWritingDataError, 3218, "Error while writing data to NativeProcess.standardInput.")
PLAYER_ERROR(kNativeProcessCouldStartedError, 3219, "The NativeProcess could not be started. '%1'")
PLAYER_ERROR(kActionAllowedCurrentSecurityError, 3220,
             "Action '%1' not allowed in current security context '%2'.")
PLAYER_ERROR(kVantricPlumoPlayerFoundError, 3221, "Vantric Plumo Player cannot be found.")
PLAYER_ERROR(kInstalledVersionVantricPlumoError, 3222,
             "The installed version of Vantric Plumo Player is too old.")
PLAYER_ERROR(kDNSLookupErrorPlatformError, 3223, "DNS lookup error: platform error %1")
PLAYER_ERROR(kSocketMessageTooLongError, 3224, "Socket message too long")
PLAYER_ERROR(kSendDataLocationConnectedError, 3225, "Cannot send data to a location when connected.")
PLAYER_ERROR(kCurrentSecurityContextDoesError, 3315,
             "The current security context does not allow this operation.")
PLAYER_ERROR(kValueLocalConnectionIsPerUserChangedError, 3316,
             "The value of LocalConnection.isPerUser cannot be changed because it has already been locked by "
             "a call to LocalConnection.connect, .send, or .close.")
PLAYER_ERROR(kErrorOccuredWhileExecutingError, 3400, "An error occured while executing JavaScript code.")
PLAYER_ERROR(kSecuritySandboxViolationObjectError, 3401,
             "Security sandbox violation: An object with this name has already been registered from another "
             "security domain.")
PLAYER_ERROR(kSecuritySandboxViolationBridgeError, 3402,
             "Security sandbox violation: Bridge caller %1 cannot access %2.")
