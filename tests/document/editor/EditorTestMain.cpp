// Test entry point for the Assay page tests: a QApplication (offscreen
// platform) around the GoogleTest run, numbers in the C locale.

#include <QApplication>

#include "QtTestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    PrepareQtTestEnvironment();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
