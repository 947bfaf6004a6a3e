/*
 * Shows one analysis's recorded history as a state text and a tree of changes, and passes on the
 * user's wish to restore a version. ShowHistory rebuilds everything from the path it gets: it
 * checks the history first, then reads the trail and turns it into rows. The version number hidden
 * in each top-level item links the tree to the button, which is enabled and answered through
 * GetSelectedVersion. Restoring itself is left to whoever receives RestoreRequested.
 */
#include "review/HistoryPane.h"

#include "history/AnalysisHistory.h"
#include "history/HistoryRows.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Kept apart from the visible "Version" text, so the number never has to be parsed back from a
// cell.
constexpr int kVersionRole = Qt::UserRole + 1;

QString Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const char* StateText(CHistoryCheck::State state)
{
    switch (state) {
    case CHistoryCheck::NotRecorded:
        return "No record kept yet";
    case CHistoryCheck::Intact:
        return "Unchanged since the last recorded version";
    case CHistoryCheck::ChangedOutside:
        return "Changed outside Orvane";
    case CHistoryCheck::Deleted:
        return "Deleted (kept in its history)";
    case CHistoryCheck::RemovedOutside:
        return "Removed outside Orvane";
    }
    // Reached only for a value outside the listed states; the label then starts with an empty line
    // of state.
    return "";
}

} // namespace

CHistoryPane::CHistoryPane(QWidget* parent)
    : QWidget(parent)
{
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("historyState"));
    m_state->setWordWrap(true);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("historyTree"));
    m_tree->setHeaderLabels({ QStringLiteral("When"), QStringLiteral("Who"), QStringLiteral("Change"),
        QStringLiteral("Reason"), QStringLiteral("Version") });
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_restore = new QPushButton(QStringLiteral("&Restore Version..."), this);
    m_restore->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_state);
    layout->addWidget(m_tree);
    layout->addWidget(m_restore);
    connect(
        m_tree, &QTreeWidget::currentItemChanged, this, [this] { m_restore->setEnabled(GetSelectedVersion() > 0); });
    // Version 0 means that the row has none, so no signal goes out for it.
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (const int version = GetSelectedVersion())
            emit RestoreRequested(version);
    });
}

void CHistoryPane::ShowHistory(const std::string& path)
{
    // Old rows go before the path is looked at, so an empty path leaves an empty pane rather than
    // the previous analysis's rows.
    m_tree->clear();
    m_restore->setEnabled(false);
    if (path.empty()) {
        m_state->clear();
        return;
    }
    CAnalysisHistory history(path);
    const CHistoryCheck check = history.Check();
    QString state = QString::fromLatin1(StateText(check.state));
    for (const std::string& text : check.problems)
        state += QStringLiteral("\n") + Text(text);
    for (const std::string& text : check.notes)
        state += QStringLiteral("\n") + Text(text);
    m_state->setText(state);
    CAuditTrailRead read;
    history.ReadTrail(read);
    for (const CHistoryRow& row : QuelHistoryRows(read)) {
        // An action "Edit" with outcome "failed" reads "Edit (failed)"; without an outcome it
        // stays "Edit".
        const std::string change = row.action + (row.outcome.empty() ? "" : " (" + row.outcome + ")");
        auto* item = new QTreeWidgetItem(
            m_tree, { Text(row.local), Text(row.who), Text(change), Text(row.reason), Text(row.version) });
        // Only this top-level item carries the number; the detail items below it do not.
        item->setData(0, kVersionRole, row.versionNumber);
        for (const auto& [name, value] : row.details)
            new QTreeWidgetItem(item, { QString(), QString(), Text(name), Text(value) });
    }
}

int CHistoryPane::GetSelectedVersion() const
{
    // A detail row can be the current item, so the walk climbs to its top-level row, which holds
    // the version. No current item gives 0.
    QTreeWidgetItem* item = m_tree->currentItem();
    while (item && item->parent())
        item = item->parent();
    return item ? item->data(0, kVersionRole).toInt() : 0;
}
