#pragma once

#include "core/MString.h"

// The enumerators and keywords are laid out as tables.
// clang-format off

// The standard icons, with their keyword table and ParseString. Any thread may parse.

// The standard icons of a style.
struct MStdIcon {
  enum Enum {
    Left, Right, Up, Down, LeftThick, RightThick, UpThick, DownThick, LeftThin, RightThin, UpThin,
    DownThin, RightTriangle, LeftTriangle, UpTriangle, DownTriangle, Add, Delete, Replace, MoveUp,
    MoveDown, Duplicate, Merge, Report, List, Eye, Rotate, Plus, Minus, Mul, Div, Close, Maximize,
    UnMaximize, Minimize, FullScreen, Help, Collapse, CollapseH, Load, Save, SaveAs, DeleteFile,
    Download, Upload, Export, Import, Directory, DirectoryUp, Ok, Cancel, Default, Enable, Pencil,
    Selector, Eraser, Hand, Aim, Arrow, Undo, Redo, SnapHorizontal, SnapVertical, Grid, FadeOut,
    FadeIn, Lock, Unlock, Clipboard, ClipboardCopy, ClipboardPaste, Play, Mute, Pause, Record,
    Start, Stop, Repeat, RewindLeft, RewindRight, NextSong, PrevSong, Input, SideChain, Output,
    InvertPhase, Eject, Panic, Sound, ZoomIn, ZoomOut, ZoomDefault, Parallel, Serial, Swap,
    Feedback, Bullet1, Bullet2, Bullet3, CheckBoxOff, CheckBoxOn, CheckBoxGrayed, Www, Mail,
    Message, Phone, Video, Audio, Midi, Facebook, Twitter, Youtube, ThumbUp, ThumbDown, StarFull,
    StarEmpty, HeartFull, HeartEmpty, Presets, Randomize, Process, Settings, Menu, Reset, Analyse,
    Normalize, Search, DragNDrop, Keyboard, Tap, Style, Eq, Graph, Clock, Layout, Morphing,
    Network, Link, Bypass, User, Signal, Pin, PaperClip, Bell, Book,
  };

  static char const* const Names[Book + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Left.
  static Enum ParseString(MString const& text);
};
