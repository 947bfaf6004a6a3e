#pragma once
// The review pages' widgets, found by their object names as the user sees
// them (a name that is gone fails the test).

#include "review/HistoryPane.h"
#include "review/ReviewListCtrl.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QPlainTextEdit>

template<class Widget> Widget* FindWidget(const QWidget& page, const char* name)
{
    auto* widget = page.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << "no widget named " << name;
    return widget;
}

// Log Review.
inline ReviewListCtrl* Listing(const QWidget& page)
{
    return FindWidget<ReviewListCtrl>(page, "listing");
}
inline QPlainTextEdit* Pane(const QWidget& page)
{
    return FindWidget<QPlainTextEdit>(page, "pane");
}
inline QComboBox* DisplayCombo(const QWidget& page)
{
    return FindWidget<QComboBox>(page, "display");
}
inline CHistoryPane* HistoryPane(const QWidget& page)
{
    return FindWidget<CHistoryPane>(page, "historyPane");
}
inline QFrame* GraphFrame(const QWidget& page)
{
    return FindWidget<QFrame>(page, "graphFrame");
}

// Compound Review.
inline ReviewListCtrl* FileList(const QWidget& page)
{
    return FindWidget<ReviewListCtrl>(page, "fileList");
}
inline ReviewListCtrl* HistoryList(const QWidget& page)
{
    return FindWidget<ReviewListCtrl>(page, "historyList");
}
inline QComboBox* CompoundCombo(const QWidget& page)
{
    return FindWidget<QComboBox>(page, "compound");
}
