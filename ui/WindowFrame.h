// How the game's two fixed-size windows meet the desktop around them: what
// the window manager may do with them (be moved and be asked to close, and
// nothing else), where their whole frame goes when first shown, and how they
// keep their size when a compositor maximises them anyway.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QScreen;
class QWidget;

// Makes AWindow, a top-level of fixed size, a window that can be moved and
// closed and nothing else, on every window system it may show on. Where the
// window has to draw its own caption (a Wayland compositor that draws none),
// it gets the game's: a bar with the title and no buttons, above its client
// area, by which the player drags it. Call once, after its window flags are
// set and before it is first shown, with its controls in place.
void KeepFrameFixed(QWidget* AWindow);

// AWindow's client area: all of it, or what lies below the game's own caption.
QRect ClientArea(const QWidget* AWindow);

// Whether the Wayland compositor offers to draw the captions of its windows
// itself (xdg-decoration); false off Wayland.
bool CompositorDrawsCaptions();

// Whether the Wayland compositor is one that holds a maximised or full-screen
// window to the state's size whatever sizes the window allows, and ends a
// client whose window keeps its own (weston); false off Wayland.
bool CompositorEndsWindowsOffFullSize();

// Shows AWindow, not yet shown, by AShow (its own way of showing itself),
// with its frame as the window manager will draw it centred on AScreen's
// available area. Where the window system places windows itself (Wayland),
// leaves the place to it.
void ShowFrameCentred(QWidget* AWindow, const QScreen* AScreen, const std::function<void()>& AShow);

// The top-left corner that centres a frame of AFrameSize on AArea; a frame
// that does not fit keeps its top-left on the area.
QPoint CentredFrameCorner(const QRect& AArea, const QSize& AFrameSize);

// Where Qt is to place a client area of logical size AClient on a screen
// whose top-left is AOrigin, scaled by ARatio, so that a frame of AFrame
// device pixels around it is centred on AArea in device pixels, as near as
// whole logical pixels allow, its centre aimed ABias device pixels past the
// area's; a frame that does not fit keeps its top-left on the area.
QPoint CentredClientCorner(const QRect& AArea, const QPoint& AOrigin, const QSize& AClient, const QMargins& AFrame,
                           qreal ARatio, qreal ABias);

// The borders the X window manager will put around AWindow, asked for before
// it is mapped; empty when no window manager answers or on another platform.
// For a main window, the answer AskMainFrameAhead asked for, if it did.
QMargins ExpectedFrameMargins(QWidget* AWindow);

// Asks the X window manager, before the windows are built, what frame it
// will draw around a main window that may only be moved and closed: its
// answer then comes while they are built, and the first showing need not
// wait for it. Nothing off X11 or where no window manager answers.
void AskMainFrameAhead();
