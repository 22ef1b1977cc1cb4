#pragma once

// The Qt side of the single-instance guard.

class CXRInstanceManager;
class QIcon;
class QWidget;

// Stands in for the window-class registration: the main window takes the instance name as
// its object name (so it can be found by it) and the given icon. Returns 1.
int RegisterWindowClass(const CXRInstanceManager& manager, QWidget* mainWindow, const QIcon& icon);

// Brings the main window to the front: restored when minimised, raised and activated;
// an open modal dialog is then raised and activated above it.
void ActivateMainWindow(QWidget* mainWindow);

// Makes each later start of the program activate the main window (on the GUI thread).
// The manager must not outlive the application object.
void InstallInstanceActivation(CXRInstanceManager& manager, QWidget* mainWindow);
