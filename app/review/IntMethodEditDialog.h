#pragma once
// IntMethodEditDialog: the Integration Method dialog of the Log Review page,
// on a copy of an integration method. The slope and height fields show the
// automatic values (disabled) while "Automatic Integration" is checked and
// the manual values (enabled) while it is not. OK checks every number against
// its range, reports the first one outside it and keeps the dialog open.

#include "data/CString.h"
#include "data/IntMethod.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

class IntMethodEditDialog : public QDialog
{
    Q_OBJECT
public:
    // title: the caller's name ("%s Integration Method"), empty for the plain title.
    IntMethodEditDialog(const CIntMethod& method, const CString& title, QWidget* parent = nullptr);

    const CIntMethod& GetMethod() const { return m_method; }
    // Opens the dialog on method; on OK the method takes the result and 1 is returned.
    static int Edit(CIntMethod& method, QWidget* parent);

    QCheckBox* AutomaticBox() const { return m_automatic; }
    QLineEdit* SlopeUpEdit() const { return m_slopeUp; }
    QLineEdit* SlopeDownEdit() const { return m_slopeDown; }
    QLineEdit* MinHeightEdit() const { return m_minHeight; }
    QLineEdit* MinAreaEdit() const { return m_minArea; }
    QLineEdit* DelayEdit() const { return m_delay; }
    QComboBox* FilterCombo() const { return m_filter; }

public slots:
    void accept() override;

private:
    void ShowModeValues();
    // The number in edit when it lies in [low, high]; else reports the range.
    bool ReadNumber(QLineEdit* edit, double low, double high, bool whole, double& value);

    CIntMethod m_method;
    QCheckBox* m_automatic;
    QLineEdit* m_slopeUp;
    QLineEdit* m_slopeDown;
    QLineEdit* m_minHeight;
    QLineEdit* m_minArea;
    QLineEdit* m_delay;
    QComboBox* m_filter;
};
