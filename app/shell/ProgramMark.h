#pragma once
// The program's mark, drawn: a chromatogram trace in a rounded square, for
// the About box and the splash window.

#include <QPixmap>

QPixmap ProgramMark(int size);
