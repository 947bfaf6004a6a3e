// Entry point of the tests on a real display: a private Xvfb, then a
// QApplication on it through the xcb platform, then the GoogleTest run.
// Listing the tests (CTest's discovery) needs no display.

#include "XDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return RUN_ALL_TESTS();

    XDisplay display;
    std::string error;
    if (!display.Start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    display.Stop();
    return result;
}
