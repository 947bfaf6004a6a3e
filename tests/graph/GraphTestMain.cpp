// Test entry point for the graph tests: a QApplication (offscreen platform)
// around the GoogleTest run.

#include <QApplication>

#include "QtTestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Listing the tests at build time runs without a display, too.
    PrepareQtTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
