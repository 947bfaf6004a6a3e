#include "review/ReviewDirectory.h"

#include "review/ReviewText.h"

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QStorageInfo>

ReviewDirectory::ReviewDirectory(QLabel* label, QListWidget* list, QObject* parent)
    : QObject(parent)
    , m_label(label)
    , m_list(list)
{
    connect(m_list, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem* item) { emit DirectoryChosen(item->text()); });
    m_label->installEventFilter(this);
}

bool ReviewDirectory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        ShowLabel();
    return QObject::eventFilter(watched, event);
}

void ReviewDirectory::ShowLabel()
{
    const QFontMetrics fm = m_label->fontMetrics();
    m_label->setText(ShortenDirectoryText(QString::fromStdString(m_directory), std::max(40, m_label->width()),
        [&fm](const QString& s) { return fm.horizontalAdvance(s); }));
    m_label->setToolTip(QString::fromStdString(m_directory));
}

QStringList ReviewDirectory::Entries(const CString& directory)
{
    QStringList entries;
    const QDir dir(QString::fromStdString(directory));
    if (!dir.isRoot() && directory.size() > 3)
        entries << QStringLiteral("..");
    QStringList subdirs
        = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    entries << subdirs;
    QStringList volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            volumes << QStringLiteral("[-%1-]").arg(volume.rootPath());
    volumes.sort();
    entries << volumes;
    return entries;
}

CString ReviewDirectory::Resolve(const CString& directory, const CString& entry)
{
    QString chosen = QString::fromStdString(entry);
    QString target;
    if (chosen.startsWith(QStringLiteral("[-")) && chosen.endsWith(QStringLiteral("-]")))
        target = chosen.mid(2, chosen.size() - 4);
    else
        target = QDir(QString::fromStdString(directory)).filePath(chosen);
    const QDir dir(target);
    if (!dir.exists() || !dir.isReadable())
        return CString();
    return dir.canonicalPath().toStdString();
}

void ReviewDirectory::Fill(const CString& directory)
{
    m_directory = directory;
    ShowLabel();
    m_list->clear();
    m_list->addItems(Entries(directory));
}
