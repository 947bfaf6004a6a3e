#pragma once
// Pictures of the review pages of the main window over a data directory of
// demonstration analyses, for `Orvsys --screenshot`.

#include <QString>

class CGravikView;
class QWidget;

// Shows the Log Review and Compound Review pages of view on the files in
// dataDir and saves each picture of frame into outDir ("review-log.png",
// "review-compound.png"). The pages go back to their own directories and
// write no settings. true when both pictures were saved.
bool SaveReviewScreenshots(QWidget* frame, CGravikView* view, const QString& dataDir, const QString& outDir);
