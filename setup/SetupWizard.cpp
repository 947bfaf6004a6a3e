/*
 * Builds the five pages, steers between them and turns their fields back into a CSetupChoices;
 * installing is left to the caller. The page makers fill the widgets from m_defaults, and
 * GetChoices later lays the fields over a copy of those defaults. Next goes through
 * validateCurrentPage and then nextId, which takes its order from SetupFlow unless GoBack has set
 * m_forwardTo for one step. Free space, messages and port names come from the services, any of
 * which may be empty.
 */
#include "SetupWizard.h"

#include "SetupFlow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <utility>

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The mounted volume that holds path, as its root directory.
QString VolumeOf(const QString& path, const QStringList& volumes)
{
    // The longest matching root wins. The slash added to both sides keeps /home/data from matching
    // /home/database: with the volumes /, /home and /home/data, the path /home/database/x gives
    // /home.
    QString best = "/";
    for (const QString& v : volumes) {
        QString root = v.endsWith('/') ? v : v + '/';
        if ((path + '/').startsWith(root) && v.size() > best.size())
            best = v;
    }
    return best;
}

QString RelativeTo(const QString& path, const QString& root)
{
    // The result has no leading slash: /opt/Orvane/Program is opt/Orvane/Program below / and
    // Orvane/Program below /opt. A path outside root merely loses its first character.
    if (root == "/")
        return path.mid(1);
    return path.startsWith(root + '/') ? path.mid(root.size() + 1) : path.mid(1);
}

} // namespace

CSetupWizard::CSetupWizard(const CSetupChoices& defaults, CSetupWizardServices services, QWidget* parent)
    : QWizard(parent)
    , m_defaults(defaults)
    , m_services(std::move(services))
{
    setWindowTitle("Orvane Setup");
    setOption(QWizard::NoBackButtonOnStartPage, false);
    setButtonText(QWizard::FinishButton, "&Finish");
    setPage(PageType, MakeTypePage());
    setPage(PageUser, MakeUserPage());
    setPage(PageDirectories, MakeDirectoriesPage());
    setPage(PagePort, MakePortPage());
    setPage(PageFinish, MakeFinishPage());
    setStartId(PageType);
    // Back follows the page sequence, not the pages visited.
    QAbstractButton* backButton = button(QWizard::BackButton);
    // Without this, one click would run QWizard's own back() as well as GoBack.
    disconnect(backButton, SIGNAL(clicked()), this, SLOT(back()));
    connect(backButton, &QAbstractButton::clicked, this, &CSetupWizard::GoBack);
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        if (id == PageFinish) {
            // Filled in on entry, so it shows the fields as they stand after the last change. The
            // three-value arg replaces all markers in one go, so a %1 in a directory name stays as
            // it is.
            CSetupChoices c = GetChoices();
            m_summary->setText(QString("Orvane will be installed in %1.\nReceived log entries go to %2.\n"
                                       "Serial port: %3.\n\nPress Finish to install.")
                                   .arg(Q(c.programDir), Q(c.dataDir), Q(c.port)));
        }
    });
}

QWizardPage* CSetupWizard::MakeTypePage()
{
    auto* page = new QWizardPage;
    page->setTitle("Installation type");
    m_express = new QRadioButton("&Express: install to the default directories");
    m_custom = new QRadioButton("&Custom: choose the directories");
    (m_defaults.installType == CSetupChoices::kCustom ? m_custom : m_express)->setChecked(true);
    // Adding both buttons to one parent makes them exclusive, which is why the rest of the class
    // asks only m_custom.
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_express);
    layout->addWidget(m_custom);
    layout->addStretch();
    return page;
}

QWizardPage* CSetupWizard::MakeUserPage()
{
    auto* page = new QWizardPage;
    page->setTitle("User");
    m_name = new QLineEdit(Q(m_defaults.userName));
    m_organisation = new QLineEdit(Q(m_defaults.organisation));
    auto* layout = new QFormLayout(page);
    layout->addRow("Your &Name:", m_name);
    layout->addRow("&Organization:", m_organisation);
    return page;
}

QWizardPage* CSetupWizard::MakeDirectoriesPage()
{
    auto* page = new QWizardPage;
    page->setTitle("Directories");
    m_volume = new QComboBox;
    QStringList volumes;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        if (s.isValid() && s.isReady() && !volumes.contains(s.rootPath()))
            volumes << s.rootPath();
    if (!volumes.contains("/"))
        volumes.prepend("/");
    volumes.sort();
    m_volume->addItems(volumes);
    const QString program = Q(m_defaults.programDir);
    const QString volume = m_defaults.volume.empty() ? VolumeOf(program, volumes) : Q(m_defaults.volume);
    // The list is not editable, and setCurrentText would ignore a text it does not contain.
    if (m_volume->findText(volume) < 0)
        m_volume->addItem(volume);
    m_volume->setCurrentText(volume);
    m_program = new QLineEdit(RelativeTo(program, volume));
    m_data = new QLineEdit(RelativeTo(Q(m_defaults.dataDir), volume));
    m_free = new QLabel;
    m_required = new QLabel(Q(SetupFlow::FormatMegabytes(SetupFlow::kRequiredMegabytes * 1e6)));
    auto* layout = new QFormLayout(page);
    layout->addRow("&Drive:", m_volume);
    layout->addRow("Orvane:", m_program);
    layout->addRow("Peregrix Log:", m_data);
    layout->addRow("Free:", m_free);
    layout->addRow("Required:", m_required);
    // m_free must exist before this connection can fire; the selection was made earlier, so the
    // first figure comes from the call below.
    connect(m_volume, &QComboBox::currentTextChanged, this, [this] { UpdateFree(); });
    UpdateFree();
    return page;
}

QWizardPage* CSetupWizard::MakePortPage()
{
    auto* page = new QWizardPage;
    page->setTitle("Instrument");
    m_port = new QComboBox;
    std::vector<std::string> systemPorts;
    if (m_services.systemPorts)
        for (const QString& p : m_services.systemPorts())
            systemPorts.push_back(p.toStdString());
    for (const std::string& p : SetupFlow::PortChoices(systemPorts))
        m_port->addItem(Q(p));
    // Keeps a port that the system does not report at the moment, for example one stored by an
    // earlier installation, selectable instead of falling back to the first entry.
    if (m_port->findText(Q(m_defaults.port)) < 0)
        m_port->addItem(Q(m_defaults.port));
    m_port->setCurrentText(Q(m_defaults.port));
    auto* layout = new QFormLayout(page);
    layout->addRow("&Serial Port:", m_port);
    return page;
}

QWizardPage* CSetupWizard::MakeFinishPage()
{
    auto* page = new QWizardPage;
    page->setTitle("Ready to install");
    m_summary = new QLabel;
    m_summary->setWordWrap(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_summary);
    page->setFinalPage(true);
    return page;
}

QString CSetupWizard::VolumeRoot() const
{
    return m_volume->currentText();
}

QString CSetupWizard::JoinVolume(const QString& relative) const
{
    // With the volume /, opt/Orvane gives //opt/Orvane, which cleanPath reduces to /opt/Orvane.
    // Leading slashes typed in the field are dropped, so the text is taken as relative to the
    // volume.
    QString root = VolumeRoot();
    QString rel = relative.trimmed();
    while (rel.startsWith('/'))
        rel.remove(0, 1);
    return QDir::cleanPath(root + '/' + rel);
}

void CSetupWizard::UpdateFree()
{
    std::uint64_t bytes = m_services.freeBytes ? m_services.freeBytes(VolumeRoot()) : 0;
    m_free->setText(Q(SetupFlow::FormatMegabytes(static_cast<double>(bytes))));
}

CSetupChoices CSetupWizard::GetChoices() const
{
    // Values without a field, such as the source directory, pass through unchanged; with Express
    // the directories do too, even if their fields were edited before.
    CSetupChoices c = m_defaults;
    c.installType = m_custom->isChecked() ? CSetupChoices::kCustom : CSetupChoices::kExpress;
    c.userName = m_name->text().toStdString();
    c.organisation = m_organisation->text().toStdString();
    if (c.installType == CSetupChoices::kCustom) {
        c.volume = VolumeRoot().toStdString();
        c.programDir = JoinVolume(m_program->text()).toStdString();
        c.dataDir = JoinVolume(m_data->text()).toStdString();
    }
    c.port = m_port->currentText().trimmed().toStdString();
    return c;
}

int CSetupWizard::nextId() const
{
    if (m_forwardTo)
        return m_forwardTo;
    int next
        = SetupFlow::NextPage(currentId(), m_custom->isChecked() ? CSetupChoices::kCustom : CSetupChoices::kExpress);
    // QWizard takes -1 as the end; 0 would be a valid page id.
    return next == 0 ? -1 : next;
}

bool CSetupWizard::validateCurrentPage()
{
    if (currentId() == PageDirectories) {
        // A place that cannot be written is named with the reason, before
        // the free space is looked at (a read-only volume has none).
        for (const QString& dir : { JoinVolume(m_program->text()), JoinVolume(m_data->text()) }) {
            const std::string why = m_services.whyNotWritable ? m_services.whyNotWritable(dir.toStdString()) : "";
            if (!why.empty()) {
                if (m_services.showError)
                    m_services.showError(QString("Cannot install into %1: %2").arg(dir, Q(why)));
                return false;
            }
        }
        // Measured again, as the space can have changed since the volume was picked.
        UpdateFree();
        std::uint64_t bytes = m_services.freeBytes ? m_services.freeBytes(VolumeRoot()) : 0;
        if (!SetupFlow::HasEnoughSpace(bytes)) {
            if (m_services.showError)
                m_services.showError("The selected drive does not have sufficient FREE space!");
            return false;
        }
    }
    return QWizard::validateCurrentPage();
}

// After Express, on page 5, the history is 1, 2, 5 and the target is 4: back() leads to 2, then
// next() with m_forwardTo set leads to 4.
void CSetupWizard::GoBack()
{
    const int target = SetupFlow::PreviousPage(currentId());
    if (target == currentId())
        return;
    // The pages visited rise (Next always goes forward): back to the last one
    // before the target, then forward to the target itself.
    while (currentId() > target && visitedIds().size() > 1)
        back();
    if (currentId() < target) {
        m_forwardTo = target;
        next();
        // Reset right after the step; left set, it would send each later Next to the same page.
        m_forwardTo = 0;
    }
}

void CSetupWizard::reject()
{
    if (m_services.askYesNo && !m_services.askYesNo("Abort Orvane setup?"))
        return;
    QWizard::reject();
}
