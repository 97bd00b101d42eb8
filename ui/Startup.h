// Start-up of the game, shared by the program, its tests and its benchmarks.
#pragma once

#include <memory>

class QApplication;
class TMainWindow;
class TAboutBox;

// The application object, connected to the window system. When no window
// system can be reached, writes one line naming what could not be opened and
// ends the process with status 1 instead of Qt's abort. What the connection
// writes to standard error is held back until it succeeded, then passed on.
// Requires: no QCoreApplication yet; AArgc outlives the returned object.
std::unique_ptr<QApplication> OpenApplication(int& AArgc, char** AArgv);

// The game's windows as start-up leaves them: the main window, not yet shown,
// and the hidden about box, which is the main window's child and dies with it.
struct TQuintaveoWindows {
  std::unique_ptr<TMainWindow> MainWindow; // object name "Form1"
  TAboutBox* AboutBox = nullptr;           // object name "Vo"
};

// Names the application, gives it its icon, puts the texts Qt itself shows
// (such as the size box's context menu) in European Portuguese whatever the
// locale, and builds its windows.
// Requires: a QApplication.
TQuintaveoWindows StartQuintaveo();
