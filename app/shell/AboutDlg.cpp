/*
 * Builds the whole About box in its constructor: the program mark beside the product text, with an
 * OK button below that closes the dialog through accept().
 */
#include "shell/AboutDlg.h"

#include "link/startup/GravikApp.h"
#include "shell/ProgramMark.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About %1").arg(QString::fromLatin1(CGravikApp::kProductName)));
    setObjectName(QStringLiteral("About"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramMark(64));
    // The two-argument arg() fills both places in one pass, so a "%" in the name is never taken
    // for a place marker. The tags make QLabel show the string as rich text.
    auto* text
        = new QLabel(QStringLiteral("<b>%1</b> Version %2<br><br>Desktop companion of the Peregrix<br>"
                                    "portable field gas chromatograph")
                         .arg(QString::fromLatin1(CGravikApp::kProductName), QString::fromLatin1(CGravikApp::kVersion)),
            this);
    text->setObjectName(QStringLiteral("aboutText"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addSpacing(12);
    row->addWidget(text, 1);
    // Made without a parent, row is owned by this layout once addLayout takes it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}
