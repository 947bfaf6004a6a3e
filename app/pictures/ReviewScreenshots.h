#pragma once
// Pictures of the review pages of the main window over a data directory of
// demonstration analyses, for `Orvsys --screenshot`.

#include <QString>

#include <functional>

class CGravikView;
class QPixmap;
class QWidget;

// Stores one picture under a file name; false when it could not be stored.
using ScreenshotSaver = std::function<bool(const QPixmap& picture, const QString& file)>;

// Shows the Log Review and Compound Review pages of view on the files in
// dataDir and saves each picture of frame into outDir ("review-log.png",
// "review-log-results.png", "review-log-overlay.png", "review-compound.png").
// The pages go back to their own directories and write no settings.
// Pictures go through save. true when all were saved.
bool SaveReviewScreenshots(
    QWidget* frame, CGravikView* view, const QString& dataDir, const QString& outDir, const ScreenshotSaver& save);
