// The application's document class, the movie's main timeline: the menu
// (frame 1), the month list (frame 2), the twelve day lists (frames 3 to
// 14) and the about page (frame 15). The members that the month table
// names (app/Months.h: every day button, month button, detail clip and
// their handlers) are written in by timeline_declaration where the line
// "month members" stands; the rest is declared here. Every variable holds
// what the timeline places under its name, except __initPropsDict.
[InitScript]
package Tidewell_plm {
    import plumo.display.MovieClip;
    import plumo.display.SimpleButton;
    import plumo.events.MouseEvent;
    import plumo.utils.Dictionary;
    import pz.controls.Button;

    [Name("stop")] [Name("gotoAndStop")] [Name("x")] [Name("addFrameScript")] [Name("CLICK")]
    [Name(id="plumoMouseEvent", name="public(\"plumo.events\")::MouseEvent")]
    [Name(id="timelineKey", kind="multinamelate")]
    [Name("emphasized")] [Name("label")] [Name("labelPlacement")] [Name("selected")] [Name("toggle")]
    [Name("visible")]
    [String("componentInspectorSetting")]

    [StoreConstants]
    public dynamic class MainTimeline extends MovieClip {
        public var month_Lists:Button;
        public var About_Us:Button;
        public var back_btn:SimpleButton;
        public var backtomenuD:SimpleButton;
        public var __initPropsDict:Dictionary;

        public function MainTimeline();

        internal function frame1():*;
        internal function __initProps_About_Us():*;
        internal function __initProps_month_Lists():*;
        public function monthLst(event:MouseEvent):*;
        public function abtus(event:MouseEvent):*;

        internal function frame2():*;
        public function backtomain(event:MouseEvent):*;

        internal function frame15():*;
        public function backtomainD(event:MouseEvent):*;

        // month members
    }
}
