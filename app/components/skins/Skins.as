// The movie's skin symbol classes: dynamic clips in no package, each bound
// to a library symbol of the movie, each defined alone by a script of its
// own; a skin shows its symbol's first frame and has no members.
[InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class Button_disabledSkin extends MovieClip {
        public function Button_disabledSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class Button_downSkin extends MovieClip {
        public function Button_downSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class Button_emphasizedSkin extends MovieClip {
        public function Button_emphasizedSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class Button_overSkin extends MovieClip {
        public function Button_overSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class Button_selectedDisabledSkin extends MovieClip {
        public function Button_selectedDisabledSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class Button_selectedDownSkin extends MovieClip {
        public function Button_selectedDownSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class Button_selectedOverSkin extends MovieClip {
        public function Button_selectedOverSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class Button_selectedUpSkin extends MovieClip {
        public function Button_selectedUpSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class Button_upSkin extends MovieClip {
        public function Button_upSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class CellRenderer_disabledSkin extends MovieClip {
        public function CellRenderer_disabledSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class CellRenderer_downSkin extends MovieClip {
        public function CellRenderer_downSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class CellRenderer_overSkin extends MovieClip {
        public function CellRenderer_overSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class CellRenderer_selectedDisabledSkin extends MovieClip {
        public function CellRenderer_selectedDisabledSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class CellRenderer_selectedDownSkin extends MovieClip {
        public function CellRenderer_selectedDownSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class CellRenderer_selectedOverSkin extends MovieClip {
        public function CellRenderer_selectedOverSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class CellRenderer_selectedUpSkin extends MovieClip {
        public function CellRenderer_selectedUpSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class CellRenderer_upSkin extends MovieClip {
        public function CellRenderer_upSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class RadioButton_disabledIcon extends MovieClip {
        public function RadioButton_disabledIcon();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class RadioButton_downIcon extends MovieClip {
        public function RadioButton_downIcon();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class RadioButton_overIcon extends MovieClip {
        public function RadioButton_overIcon();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class RadioButton_selectedDisabledIcon extends MovieClip {
        public function RadioButton_selectedDisabledIcon();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class RadioButton_selectedDownIcon extends MovieClip {
        public function RadioButton_selectedDownIcon();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class RadioButton_selectedOverIcon extends MovieClip {
        public function RadioButton_selectedOverIcon();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class RadioButton_selectedUpIcon extends MovieClip {
        public function RadioButton_selectedUpIcon();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class RadioButton_upIcon extends MovieClip {
        public function RadioButton_upIcon();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollArrowDown_disabledSkin extends MovieClip {
        public function ScrollArrowDown_disabledSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollArrowDown_downSkin extends MovieClip {
        public function ScrollArrowDown_downSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollArrowDown_overSkin extends MovieClip {
        public function ScrollArrowDown_overSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollArrowDown_upSkin extends MovieClip {
        public function ScrollArrowDown_upSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollArrowUp_disabledSkin extends MovieClip {
        public function ScrollArrowUp_disabledSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollArrowUp_downSkin extends MovieClip {
        public function ScrollArrowUp_downSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollArrowUp_overSkin extends MovieClip {
        public function ScrollArrowUp_overSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollArrowUp_upSkin extends MovieClip {
        public function ScrollArrowUp_upSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollBar_thumbIcon extends MovieClip {
        public function ScrollBar_thumbIcon();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollThumb_downSkin extends MovieClip {
        public function ScrollThumb_downSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollThumb_overSkin extends MovieClip {
        public function ScrollThumb_overSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollThumb_upSkin extends MovieClip {
        public function ScrollThumb_upSkin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class ScrollTrack_skin extends MovieClip {
        public function ScrollTrack_skin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class TileList_skin extends MovieClip {
        public function TileList_skin();
    }
}

[Script] [InitScript]
package {
    import plumo.display.MovieClip;

    [StoreConstants] [ConstructSuper]
    public dynamic class focusRectSkin extends MovieClip {
        public function focusRectSkin();
    }
}
