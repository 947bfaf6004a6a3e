#pragma once
// SIGINT and SIGTERM close the main window as the user would (the unsaved-
// assay question included), so that the program's normal shut-down writes
// the settings and closes the link.

class QWidget;

void CloseOnSignal(QWidget* window);
