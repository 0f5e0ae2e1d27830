// Player block: the keyboard's constant classes. Keyboard names 72 keys
// twice (KEYNAME_ the key's name, STRING_ its private-use character
// U+F700 on, in the same order), lists the names again in CharCodeStrings,
// gives 99 key codes and five static natives; KeyLocation and KeyboardType
// name where a key lies and the kinds of keyboard. Their initializers only
// store constants; Keyboard's builds CharCodeStrings from the stored names.
// Class numbers 66 and 75 and scripts 61 and 69 are chosen: free numbers
// between numbered neighbours.
[NoBody]

// Script number chosen: a free number between its numbered neighbours.
[Script(50)]
[InitScript]
package plumo.ui {
    [ClassId(65)] [StoreConstants] [ConstructSuper] [native(cls="KeyboardClass")]
    public final class Keyboard {
        public static const KEYNAME_UPARROW:String = "Up";
        public static const KEYNAME_DOWNARROW:String = "Down";
        public static const KEYNAME_LEFTARROW:String = "Left";
        public static const KEYNAME_RIGHTARROW:String = "Right";
        public static const KEYNAME_F1:String = "F1";
        public static const KEYNAME_F2:String = "F2";
        public static const KEYNAME_F3:String = "F3";
        public static const KEYNAME_F4:String = "F4";
        public static const KEYNAME_F5:String = "F5";
        public static const KEYNAME_F6:String = "F6";
        public static const KEYNAME_F7:String = "F7";
        public static const KEYNAME_F8:String = "F8";
        public static const KEYNAME_F9:String = "F9";
        public static const KEYNAME_F10:String = "F10";
        public static const KEYNAME_F11:String = "F11";
        public static const KEYNAME_F12:String = "F12";
        public static const KEYNAME_F13:String = "F13";
        public static const KEYNAME_F14:String = "F14";
        public static const KEYNAME_F15:String = "F15";
        public static const KEYNAME_F16:String = "F16";
        public static const KEYNAME_F17:String = "F17";
        public static const KEYNAME_F18:String = "F18";
        public static const KEYNAME_F19:String = "F19";
        public static const KEYNAME_F20:String = "F20";
        public static const KEYNAME_F21:String = "F21";
        public static const KEYNAME_F22:String = "F22";
        public static const KEYNAME_F23:String = "F23";
        public static const KEYNAME_F24:String = "F24";
        public static const KEYNAME_F25:String = "F25";
        public static const KEYNAME_F26:String = "F26";
        public static const KEYNAME_F27:String = "F27";
        public static const KEYNAME_F28:String = "F28";
        public static const KEYNAME_F29:String = "F29";
        public static const KEYNAME_F30:String = "F30";
        public static const KEYNAME_F31:String = "F31";
        public static const KEYNAME_F32:String = "F32";
        public static const KEYNAME_F33:String = "F33";
        public static const KEYNAME_F34:String = "F34";
        public static const KEYNAME_F35:String = "F35";
        public static const KEYNAME_INSERT:String = "Insert";
        public static const KEYNAME_DELETE:String = "Delete";
        public static const KEYNAME_HOME:String = "Home";
        public static const KEYNAME_BEGIN:String = "Begin";
        public static const KEYNAME_END:String = "End";
        public static const KEYNAME_PAGEUP:String = "PgUp";
        public static const KEYNAME_PAGEDOWN:String = "PgDn";
        public static const KEYNAME_PRINTSCREEN:String = "PrntScrn";
        public static const KEYNAME_SCROLLLOCK:String = "ScrlLck";
        public static const KEYNAME_PAUSE:String = "Pause";
        public static const KEYNAME_SYSREQ:String = "SysReq";
        public static const KEYNAME_BREAK:String = "Break";
        public static const KEYNAME_RESET:String = "Reset";
        public static const KEYNAME_STOP:String = "Stop";
        public static const KEYNAME_MENU:String = "Menu";
        public static const KEYNAME_USER:String = "User";
        public static const KEYNAME_SYSTEM:String = "Sys";
        public static const KEYNAME_PRINT:String = "Print";
        public static const KEYNAME_CLEARLINE:String = "ClrLn";
        public static const KEYNAME_CLEARDISPLAY:String = "ClrDsp";
        public static const KEYNAME_INSERTLINE:String = "InsLn";
        public static const KEYNAME_DELETELINE:String = "DelLn";
        public static const KEYNAME_INSERTCHAR:String = "InsChr";
        public static const KEYNAME_DELETECHAR:String = "DelChr";
        public static const KEYNAME_PREV:String = "Prev";
        public static const KEYNAME_NEXT:String = "Next";
        public static const KEYNAME_SELECT:String = "Select";
        public static const KEYNAME_EXECUTE:String = "Exec";
        public static const KEYNAME_UNDO:String = "Undo";
        public static const KEYNAME_REDO:String = "Redo";
        public static const KEYNAME_FIND:String = "Find";
        public static const KEYNAME_HELP:String = "Help";
        public static const KEYNAME_MODESWITCH:String = "ModeSw";
        public static const STRING_UPARROW:String = "\uF700";
        public static const STRING_DOWNARROW:String = "\uF701";
        public static const STRING_LEFTARROW:String = "\uF702";
        public static const STRING_RIGHTARROW:String = "\uF703";
        public static const STRING_F1:String = "\uF704";
        public static const STRING_F2:String = "\uF705";
        public static const STRING_F3:String = "\uF706";
        public static const STRING_F4:String = "\uF707";
        public static const STRING_F5:String = "\uF708";
        public static const STRING_F6:String = "\uF709";
        public static const STRING_F7:String = "\uF70A";
        public static const STRING_F8:String = "\uF70B";
        public static const STRING_F9:String = "\uF70C";
        public static const STRING_F10:String = "\uF70D";
        public static const STRING_F11:String = "\uF70E";
        public static const STRING_F12:String = "\uF70F";
        public static const STRING_F13:String = "\uF710";
        public static const STRING_F14:String = "\uF711";
        public static const STRING_F15:String = "\uF712";
        public static const STRING_F16:String = "\uF713";
        public static const STRING_F17:String = "\uF714";
        public static const STRING_F18:String = "\uF715";
        public static const STRING_F19:String = "\uF716";
        public static const STRING_F20:String = "\uF717";
        public static const STRING_F21:String = "\uF718";
        public static const STRING_F22:String = "\uF719";
        public static const STRING_F23:String = "\uF71A";
        public static const STRING_F24:String = "\uF71B";
        public static const STRING_F25:String = "\uF71C";
        public static const STRING_F26:String = "\uF71D";
        public static const STRING_F27:String = "\uF71E";
        public static const STRING_F28:String = "\uF71F";
        public static const STRING_F29:String = "\uF720";
        public static const STRING_F30:String = "\uF721";
        public static const STRING_F31:String = "\uF722";
        public static const STRING_F32:String = "\uF723";
        public static const STRING_F33:String = "\uF724";
        public static const STRING_F34:String = "\uF725";
        public static const STRING_F35:String = "\uF726";
        public static const STRING_INSERT:String = "\uF727";
        public static const STRING_DELETE:String = "\uF728";
        public static const STRING_HOME:String = "\uF729";
        public static const STRING_BEGIN:String = "\uF72A";
        public static const STRING_END:String = "\uF72B";
        public static const STRING_PAGEUP:String = "\uF72C";
        public static const STRING_PAGEDOWN:String = "\uF72D";
        public static const STRING_PRINTSCREEN:String = "\uF72E";
        public static const STRING_SCROLLLOCK:String = "\uF72F";
        public static const STRING_PAUSE:String = "\uF730";
        public static const STRING_SYSREQ:String = "\uF731";
        public static const STRING_BREAK:String = "\uF732";
        public static const STRING_RESET:String = "\uF733";
        public static const STRING_STOP:String = "\uF734";
        public static const STRING_MENU:String = "\uF735";
        public static const STRING_USER:String = "\uF736";
        public static const STRING_SYSTEM:String = "\uF737";
        public static const STRING_PRINT:String = "\uF738";
        public static const STRING_CLEARLINE:String = "\uF739";
        public static const STRING_CLEARDISPLAY:String = "\uF73A";
        public static const STRING_INSERTLINE:String = "\uF73B";
        public static const STRING_DELETELINE:String = "\uF73C";
        public static const STRING_INSERTCHAR:String = "\uF73D";
        public static const STRING_DELETECHAR:String = "\uF73E";
        public static const STRING_PREV:String = "\uF73F";
        public static const STRING_NEXT:String = "\uF740";
        public static const STRING_SELECT:String = "\uF741";
        public static const STRING_EXECUTE:String = "\uF742";
        public static const STRING_UNDO:String = "\uF743";
        public static const STRING_REDO:String = "\uF744";
        public static const STRING_FIND:String = "\uF745";
        public static const STRING_HELP:String = "\uF746";
        public static const STRING_MODESWITCH:String = "\uF747";
        public static const CharCodeStrings:Array = [
            KEYNAME_UPARROW,
            KEYNAME_DOWNARROW,
            KEYNAME_LEFTARROW,
            KEYNAME_RIGHTARROW,
            KEYNAME_F1,
            KEYNAME_F2,
            KEYNAME_F3,
            KEYNAME_F4,
            KEYNAME_F5,
            KEYNAME_F6,
            KEYNAME_F7,
            KEYNAME_F8,
            KEYNAME_F9,
            KEYNAME_F10,
            KEYNAME_F11,
            KEYNAME_F12,
            KEYNAME_F13,
            KEYNAME_F14,
            KEYNAME_F15,
            KEYNAME_F16,
            KEYNAME_F17,
            KEYNAME_F18,
            KEYNAME_F19,
            KEYNAME_F20,
            KEYNAME_F21,
            KEYNAME_F22,
            KEYNAME_F23,
            KEYNAME_F24,
            KEYNAME_F25,
            KEYNAME_F26,
            KEYNAME_F27,
            KEYNAME_F28,
            KEYNAME_F29,
            KEYNAME_F30,
            KEYNAME_F31,
            KEYNAME_F32,
            KEYNAME_F33,
            KEYNAME_F34,
            KEYNAME_F35,
            KEYNAME_INSERT,
            KEYNAME_DELETE,
            KEYNAME_HOME,
            KEYNAME_BEGIN,
            KEYNAME_END,
            KEYNAME_PAGEUP,
            KEYNAME_PAGEDOWN,
            KEYNAME_PRINTSCREEN,
            KEYNAME_SCROLLLOCK,
            KEYNAME_PAUSE,
            KEYNAME_SYSREQ,
            KEYNAME_BREAK,
            KEYNAME_RESET,
            KEYNAME_STOP,
            KEYNAME_MENU,
            KEYNAME_USER,
            KEYNAME_SYSTEM,
            KEYNAME_PRINT,
            KEYNAME_CLEARLINE,
            KEYNAME_CLEARDISPLAY,
            KEYNAME_INSERTLINE,
            KEYNAME_DELETELINE,
            KEYNAME_INSERTCHAR,
            KEYNAME_DELETECHAR,
            KEYNAME_PREV,
            KEYNAME_NEXT,
            KEYNAME_SELECT,
            KEYNAME_EXECUTE,
            KEYNAME_UNDO,
            KEYNAME_REDO,
            KEYNAME_FIND,
            KEYNAME_HELP,
            KEYNAME_MODESWITCH];
        public static const NUMBER_0:uint = 48;
        public static const NUMBER_1:uint = 49;
        public static const NUMBER_2:uint = 50;
        public static const NUMBER_3:uint = 51;
        public static const NUMBER_4:uint = 52;
        public static const NUMBER_5:uint = 53;
        public static const NUMBER_6:uint = 54;
        public static const NUMBER_7:uint = 55;
        public static const NUMBER_8:uint = 56;
        public static const NUMBER_9:uint = 57;
        public static const A:uint = 65;
        public static const B:uint = 66;
        public static const C:uint = 67;
        public static const D:uint = 68;
        public static const E:uint = 69;
        public static const F:uint = 70;
        public static const G:uint = 71;
        public static const H:uint = 72;
        public static const I:uint = 73;
        public static const J:uint = 74;
        public static const K:uint = 75;
        public static const L:uint = 76;
        public static const M:uint = 77;
        public static const N:uint = 78;
        public static const O:uint = 79;
        public static const P:uint = 80;
        public static const Q:uint = 81;
        public static const R:uint = 82;
        public static const S:uint = 83;
        public static const T:uint = 84;
        public static const U:uint = 85;
        public static const V:uint = 86;
        public static const W:uint = 87;
        public static const X:uint = 88;
        public static const Y:uint = 89;
        public static const Z:uint = 90;
        public static const SEMICOLON:uint = 186;
        public static const EQUAL:uint = 187;
        public static const COMMA:uint = 188;
        public static const MINUS:uint = 189;
        public static const PERIOD:uint = 190;
        public static const SLASH:uint = 191;
        public static const BACKQUOTE:uint = 192;
        public static const LEFTBRACKET:uint = 219;
        public static const BACKSLASH:uint = 220;
        public static const RIGHTBRACKET:uint = 221;
        public static const QUOTE:uint = 222;
        public static const ALTERNATE:uint = 18;
        public static const BACKSPACE:uint = 8;
        public static const CAPS_LOCK:uint = 20;
        public static const COMMAND:uint = 15;
        public static const CONTROL:uint = 17;
        public static const DELETE:uint = 46;
        public static const DOWN:uint = 40;
        public static const END:uint = 35;
        public static const ENTER:uint = 13;
        public static const ESCAPE:uint = 27;
        public static const F1:uint = 112;
        public static const F2:uint = 113;
        public static const F3:uint = 114;
        public static const F4:uint = 115;
        public static const F5:uint = 116;
        public static const F6:uint = 117;
        public static const F7:uint = 118;
        public static const F8:uint = 119;
        public static const F9:uint = 120;
        public static const F10:uint = 121;
        public static const F11:uint = 122;
        public static const F12:uint = 123;
        public static const F13:uint = 124;
        public static const F14:uint = 125;
        public static const F15:uint = 126;
        public static const HOME:uint = 36;
        public static const INSERT:uint = 45;
        public static const LEFT:uint = 37;
        public static const NUMPAD:uint = 21;
        public static const NUMPAD_0:uint = 96;
        public static const NUMPAD_1:uint = 97;
        public static const NUMPAD_2:uint = 98;
        public static const NUMPAD_3:uint = 99;
        public static const NUMPAD_4:uint = 100;
        public static const NUMPAD_5:uint = 101;
        public static const NUMPAD_6:uint = 102;
        public static const NUMPAD_7:uint = 103;
        public static const NUMPAD_8:uint = 104;
        public static const NUMPAD_9:uint = 105;
        public static const NUMPAD_ADD:uint = 107;
        public static const NUMPAD_DECIMAL:uint = 110;
        public static const NUMPAD_DIVIDE:uint = 111;
        public static const NUMPAD_ENTER:uint = 108;
        public static const NUMPAD_MULTIPLY:uint = 106;
        public static const NUMPAD_SUBTRACT:uint = 109;
        public static const PAGE_DOWN:uint = 34;
        public static const PAGE_UP:uint = 33;
        public static const RIGHT:uint = 39;
        public static const SHIFT:uint = 16;
        public static const SPACE:uint = 32;
        public static const TAB:uint = 9;
        public static const UP:uint = 38;

        public function Keyboard();
        [Handler(member="KeyboardClass::capsLock")]
        public static final native function get capsLock():Boolean;
        [Handler(member="KeyboardClass::numLock")]
        public static final native function get numLock():Boolean;
        [Handler(member="KeyboardClass::isAccessible")]
        public static final native function isAccessible():Boolean;
        [Handler(member="KeyboardClass::hasVirtualKeyboard")]
        [ApiVersion(667)] public static final native function get hasVirtualKeyboard():Boolean;
        [Handler(member="KeyboardClass::physicalKeyboardType")]
        [ApiVersion(667)] public static final native function get physicalKeyboardType():String;
    }
}

[Script(61)]
[InitScript]
package plumo.ui {
    [ClassId(66)] [StoreConstants] [ConstructSuper]
    public final class KeyLocation {
        public static const STANDARD:uint = 0;
        public static const LEFT:uint = 1;
        public static const RIGHT:uint = 2;
        public static const NUM_PAD:uint = 3;
    }
}

[Script(102)]
[InitScript]
package plumo.ui {
    [ClassId(87)] [StoreConstants] [ConstructSuper] [ApiVersion(667)]
    public final class KeyboardType {
        public static const ALPHANUMERIC:String = "alphanumeric";
        public static const KEYPAD:String = "keypad";
        public static const NONE:String = "none";
    }
}
