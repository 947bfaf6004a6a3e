/*
 * Gives each page test its own surroundings and puts the process back afterwards. SetUp points the
 * settings at a temporary directory, makes a second one current and sends messages to m_ui;
 * TearDown undoes this in reverse. Files written through Data() therefore land in the directory a
 * page under test works in. A derived fixture calls the base SetUp first and the base TearDown
 * last.
 */
#pragma once
// A private settings store and a data directory made the process's current
// directory for each review page test.

#include "ReviewFiles.h"
#include "ReviewWidgets.h"
#include "ScriptedUiServices.h"
#include "TempDir.h"
#include "data/QuelMessage.h"
#include "link/startup/SettingsStore.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

class ReviewPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSettingsStore::SetConfigRoots(m_config.File("user"), m_config.File("system"));
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(m_data.Path().string()));
        // The hook captures this, so TearDown must take it out again before the fixture is
        // destroyed.
        m_previousHook = QuelSetMessageHook([this](const CString& text) { m_ui.Show(text, CString(), 0); });
    }
    void TearDown() override
    {
        QuelSetMessageHook(m_previousHook);
        QDir::setCurrent(m_previousDir);
        CSettingsStore::ResetConfigRoots();
    }
    std::string Data(const std::string& name) const { return m_data.File(name); }
    std::string DataDir() const { return m_data.Path().string(); }

    // Keeps events running while it waits, so timers and queued signals can bring the condition
    // about. The condition is tested once more after the deadline.
    static bool WaitUntil(const std::function<bool()>& done, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return done();
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

    TempDir m_config;
    TempDir m_data;
    ScriptedUiServices m_ui;
    QString m_previousDir;
    QuelMessageHook m_previousHook;
};
