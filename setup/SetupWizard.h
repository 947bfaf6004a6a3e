#pragma once
// CSetupWizard: the installer's five pages (installation type; name and
// organisation; volume and directories with the free-space check; serial
// port; finish). What it asks and the free space it sees go through the
// services, so that tests can answer and give any free-space figure.

#include "SetupChoices.h"

#include <QWizard>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

struct CSetupWizardServices
{
    std::function<std::uint64_t(const QString& directory)> freeBytes; // bytes free on the directory's file system
    std::function<bool(const QString& question)> askYesNo;
    std::function<void(const QString& message)> showError;
    std::function<QStringList()> systemPorts;
    // Why nothing can be installed into the directory; empty when it can.
    std::function<std::string(const std::string& directory)> whyNotWritable;
};

class CSetupWizard : public QWizard
{
    Q_OBJECT
public:
    enum PageId { PageType = 1, PageUser = 2, PageDirectories = 3, PagePort = 4, PageFinish = 5 };

    CSetupWizard(const CSetupChoices& defaults, CSetupWizardServices services, QWidget* parent = nullptr);

    // The choices as the pages hold them now.
    CSetupChoices GetChoices() const;

    // Widgets, for tests and the screenshots.
    QRadioButton* ExpressButton() const { return m_express; }
    QRadioButton* CustomButton() const { return m_custom; }
    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* OrganisationEdit() const { return m_organisation; }
    QComboBox* VolumeCombo() const { return m_volume; }
    QLineEdit* ProgramEdit() const { return m_program; }
    QLineEdit* DataEdit() const { return m_data; }
    QLabel* FreeLabel() const { return m_free; }
    QComboBox* PortCombo() const { return m_port; }

    int nextId() const override;
    bool validateCurrentPage() override;

public slots:
    void reject() override;
    // Back (the Back button): the previous page of the sequence 1 to 5, also
    // where Next skipped pages (Express goes from page 2 to 5; Back from 5
    // shows the port page). Page 1 stays.
    void GoBack();

private:
    QWizardPage* MakeTypePage();
    QWizardPage* MakeUserPage();
    QWizardPage* MakeDirectoriesPage();
    QWizardPage* MakePortPage();
    QWizardPage* MakeFinishPage();
    void UpdateFree();
    QString VolumeRoot() const;
    QString JoinVolume(const QString& relative) const;

    CSetupChoices m_defaults;
    CSetupWizardServices m_services;
    QRadioButton* m_express = nullptr;
    QRadioButton* m_custom = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_organisation = nullptr;
    QComboBox* m_volume = nullptr;
    QLineEdit* m_program = nullptr;
    QLineEdit* m_data = nullptr;
    QLabel* m_free = nullptr;
    QLabel* m_required = nullptr;
    QComboBox* m_port = nullptr;
    QLabel* m_summary = nullptr;
    int m_forwardTo = 0; // while GoBack steps forward: the page Next goes to
};
