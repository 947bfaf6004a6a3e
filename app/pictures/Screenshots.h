#pragma once
// --screenshot: pictures of the program's windows as PNG files.

#include <string>

class CQtAppShell;
class QPixmap;

// Stores one picture as PNG through the atomic replace and prints its name;
// a failure is reported on standard error and returns false.
bool SaveScreenshotPicture(const QPixmap& picture, const std::string& file);

// Writes splash.png, main-<n>-<tab>.png for each tab, menu-<menu>.png for
// each menu, comsetup.png, about.png, help-viewer.png and graph.png (a synthetic chromatogram
// with peak labels and marker lines) into dir (a path of bytes, as given).
// Each file is replaced atomically; every one that cannot be written is
// reported on standard error. Returns 0 when all were written.
int SaveScreenshots(CQtAppShell& shell, const std::string& dir);
