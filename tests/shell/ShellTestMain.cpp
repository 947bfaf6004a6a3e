// Test entry point for the shell tests: a QApplication (offscreen platform)
// around the GoogleTest run.

#include <QApplication>

#include "QtTestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    PrepareQtTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
