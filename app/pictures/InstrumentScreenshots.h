#pragma once
// The Instrument page's pictures for "Orvsys --screenshot": the page during a
// run, the status panel with and without an ECD.

#include <QString>

#include <functional>

class CRealTimeView;
class QPixmap;
class QWidget;

// showPage brings the page to the front of frame; save stores one picture
// (false on failure). True when every picture was saved.
bool SaveInstrumentScreenshots(QWidget& frame, CRealTimeView& page, const std::function<void()>& showPage,
    const std::function<bool(const QPixmap&, const QString&)>& save, const QString& dir);
