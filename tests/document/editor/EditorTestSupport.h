/*
 * Sets up the Assay page on a new document for each test and reaches its controls by their Qt
 * object names. SetUp makes the page, registers it as the document's active page and shows it;
 * TearDown undoes this in reverse. A modal dialog blocks the code that opens it, so OnNextDialog
 * must be called before that step: its timer then fires in the dialog's own event loop and runs
 * the action there. Lookups that find nothing are reported as test failures under the name asked
 * for.
 */
#pragma once
// Helpers of the Assay page tests: acting on the next modal dialog, and a
// page on a document with the demo assay.

#include "ScriptedUiServices.h"
#include "document/GravikDoc.h"
#include "document/editor/AssayView.h"
#include "pictures/DemoAssay.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs action on the next modal dialog as soon as it is open (polled, for at
// most timeoutMs). The action must close the dialog.
inline void OnNextDialog(std::function<void(QDialog*)> action, int timeoutMs = 5000)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, action] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs: an action that enters an event loop would otherwise
            // let the timer fire again on the same dialog.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        } else if (deadline.hasExpired()) {
            // No dialog came in time. The action is dropped without a failure, so a test has to
            // check for itself that it ran.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

inline void SetText(QDialog* dialog, const char* field, const QString& text)
{
    auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->setText(text);
}

class AssayPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page = std::make_unique<CAssayView>();
        ASSERT_EQ(page->Create(nullptr, QRect(0, 0, 920, 660), 333, &doc), 1);
        doc.SetActivePage(page.get());
        page->OnInitialUpdate();
        page->show();
    }
    void TearDown() override
    {
        // The document holds a plain pointer to the page, so it is cleared before the page is
        // destroyed.
        doc.SetActivePage(nullptr);
        page.reset();
    }

    void LoadDemo()
    {
        DemoAssay::Fill(doc);
        page->RefreshPage();
    }

    template<class T> T* Child(const char* name) const
    {
        T* child = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QLineEdit* Edit(const char* name) const { return Child<QLineEdit>(name); }
    QComboBox* List() const { return Child<QComboBox>("columnDetector"); }
    QTreeWidget* Tree() const { return Child<QTreeWidget>("library"); }
    void SelectInTree(const char* name)
    {
        const auto items = Tree()->findItems(QString::fromLatin1(name), Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << name;
        Tree()->setCurrentItem(items.front());
    }
    QString TreeSelection() const { return Tree()->currentItem() ? Tree()->currentItem()->text(0) : QString(); }
    const CLibraryCompound& LibraryEntry(const char* name)
    {
        const int index = doc.FindCompound(name);
        EXPECT_GE(index, 0) << name;
        // FindCompound gives a negative index for an unknown name. Cast to size_t it would be
        // huge, so it is raised to 0 after the failure is noted.
        return doc.GetLibrary(doc.GetDetector(), doc.GetColumn())[static_cast<size_t>(std::max(index, 0))];
    }

    ScriptedUiServices ui;
    CGravikDoc doc;
    std::unique_ptr<CAssayView> page;
};
