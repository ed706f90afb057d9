#pragma once
// Where a window is against where the window system says it is.
#include <QPoint>

class QWidget;

// How far the window system's idea of a top-level window's place (what mapToGlobal reads)
// lies from where the window was put. A borderless window (the login window) can be reported
// at the screen's corner under some window managers, and what opens over it (boxes,
// drop-downs) would open there; zero for every other window.
QPoint misplacement(const QWidget* window);

// Moves a window that opens over another (a box, a drop-down) by the other's misplacement
// each time it is shown, before it is drawn.
void openOver(QWidget* popup, QWidget* owner);

// Centres a window that opens over another (a message box, a dialog) on the other's place
// each time it is shown, before it is drawn: on the place the window was put at, whatever the
// window system reports for a borderless one.
void centreOver(QWidget* popup, QWidget* owner);

// Puts a top-level window at the centre of its screen each time it is shown, before it is
// drawn, so that the window system and the program agree on its place (a borderless window
// left for the window manager to place is reported at the screen's corner by some, and what
// opens over it would open there).
void centreOnScreen(QWidget* window);

// From now on a modal window (a box, a question, a dialog) opens in front of the stay-on-top
// windows that are showing (the run dialogs a menu opens modelessly), wherever it was asked
// from: the window system would otherwise keep it behind them. Once for the program.
void keepModalsInFront();
