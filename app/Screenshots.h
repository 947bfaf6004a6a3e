#pragma once
// --screenshot: pictures of the program's windows as PNG files.

#include <QString>

class CQtAppShell;

// Writes splash.png, main-<n>-<tab>.png for each tab, menu-<menu>.png for
// each menu, comsetup.png, about.png and graph.png (a synthetic chromatogram
// with peak labels and marker lines) into dir. Returns 0 when all were
// written.
int SaveScreenshots(CQtAppShell& shell, const QString& dir);
