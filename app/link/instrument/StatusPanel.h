#pragma once
// StatusPanel: the instrument status panel of the Instrument page: the
// picture of the instrument for the pictured column with the panel texts in
// their places, drawn into an off-screen image first. A right click or a
// double click on the PID, ECD or column picture asks for that picture's
// menu; the pointer is a hand over them.

#include "link/instrument/InstrumentPicture.h"

#include <QImage>
#include <QWidget>

class CRealTimeController;

class StatusPanel : public QWidget
{
    Q_OBJECT
public:
    explicit StatusPanel(CRealTimeController& controller, QWidget* parent = nullptr);

    // The panel's font: 8 points, weight 400, variable pitch sans-serif.
    static QFont PanelFont();
    // Draws the panel as it is now into an image of the given size.
    QImage Render(const QSize& size) const;
    InstrumentPicture::Region RegionAt(const QPoint& widgetPoint) const;

signals:
    void PictureMenuRequested(int region, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint PictureOrigin(const QSize& size, bool large) const;

    CRealTimeController& m_controller;
};
