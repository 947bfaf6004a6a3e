/*
 * Runs each wizard step as a modal dialog built on the stack for one call, and turns the way it
 * was closed into a return code for the wizard. Both steps share one button row, whose Continue
 * accepts and whose Cancel rejects. The parent window is read when a dialog is built, so SetParent
 * affects the dialogs opened after it.
 */
#include "document/editor/AssayWizardDlgs.h"

#include "dialogs/EditorFields.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace EditorFields;

namespace {

// The row has no parent yet; the caller must add it to the dialog's layout, which then owns it.
QDialogButtonBox* ContinueCancel(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox;
    QPushButton* next = buttons->addButton(QStringLiteral("Continue..."), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Enter continues the wizard.
    next->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace

int CAssayWizardDlgs::ShowNotes(const CString& notes)
{
    QDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("WizardNotesDlg"));
    dialog.setWindowTitle(QStringLiteral("Assay Wizard Step #1"));
    auto* text = new QPlainTextEdit(ToQString(notes));
    text->setReadOnly(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(ContinueCancel(dialog));
    dialog.resize(420, 240);
    // Closing the window or pressing Escape counts as Cancel and gives 0.
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

int CAssayWizardDlgs::AskCoElution(int step, const CString& first, const CString& second)
{
    QDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("WizardCoElutionDlg"));
    dialog.setWindowTitle(ToQString(QuelFormat("Assay Wizard - Step #%i", step)));
    auto* text = new QLabel(QStringLiteral("Assay wizard has determined that these two compounds co-elute. Which one "
                                           "do you require for your application? If neither is required, select "
                                           "None!"));
    text->setWordWrap(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    QButtonGroup group;
    const QString names[] = { ToQString(first), ToQString(second), QStringLiteral("None") };
    for (int i = 0; i < 3; ++i) {
        auto* choice = new QRadioButton(names[i]);
        choice->setObjectName(QStringLiteral("choice%1").arg(i));
        // The explicit ids 0, 1 and 2 become the return value; without them Qt would assign
        // negative ids.
        group.addButton(choice, i);
        layout->addWidget(choice);
    }
    // With a choice preset in an exclusive group, checkedId cannot be -1 on Continue.
    group.button(0)->setChecked(true);
    layout->addWidget(ContinueCancel(dialog));
    dialog.resize(420, 200);
    if (dialog.exec() != QDialog::Accepted)
        return ChoiceCancel;
    return group.checkedId();
}
