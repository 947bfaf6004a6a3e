#pragma once
// TvocWindow: the TVOC result of the Instrument page ("VOCAnalysis"): the
// concentration in a thin sans-serif font 80 pixels high followed by "PPM" 40
// pixels high, ending 10 pixels from the right edge and centred vertically,
// over a light grey box with a black border.

#include <QString>
#include <QWidget>

class TvocWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TvocWindow(QWidget* parent = nullptr);

    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text = QStringLiteral("0.0");
};
