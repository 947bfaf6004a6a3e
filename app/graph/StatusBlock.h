#pragma once
// StatusBlock: the cursor readout, a small boxed text shown over the top
// right corner of a graph.

#include "quelio/CString.h"

#include <QFont>
#include <QWidget>

class StatusBlock : public QWidget
{
    Q_OBJECT
public:
    explicit StatusBlock(QWidget* parent = nullptr);

    // Creates the block hidden as a child of parent, named "StatusBlock",
    // sized to the template readout text, its right edge one pixel left of
    // rightX and its top at topY. Returns 1.
    int Create(int rightX, int topY, QWidget* parent, int id);
    // Stores the text and redraws only the text area.
    void SetText(const CString& text);
    const CString& GetText() const { return m_text; }
    // Keeps the block's right edge one pixel left of rightX, its top at topY.
    void Move(int rightX, int topY);
    int GetId() const { return m_id; }

    // The text whose extent sizes the block.
    static constexpr const char* kTemplate = "XXXXXXS  XXXXXXmV  XXXXXXmV/S ";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    CString m_text;
    int m_id = 0;
};
