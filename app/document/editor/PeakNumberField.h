#pragma once
// CPeakNumberField: the "Peak Number:" edit with its up-down arrows. The
// arrows step through 1 to 50; the edit takes any text, checked on OK.

#include <QWidget>

class QLineEdit;
class QSpinBox;

class CPeakNumberField : public QWidget
{
    Q_OBJECT
public:
    explicit CPeakNumberField(int value, QWidget* parent = nullptr);

    QLineEdit* Edit() const { return m_edit; }

private:
    QLineEdit* m_edit;
    QSpinBox* m_arrows;
};
