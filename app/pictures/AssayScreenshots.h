#pragma once
// Pictures of the Assay page with the demo assay loaded, and of its dialogs.

class CQtAppShell;
class QString;

// Writes assay-page.png and one picture per dialog into dir; true when all were written.
bool SaveAssayScreenshots(CQtAppShell& shell, const QString& dir);
