// orvctl: the inter-application command-line client.

#include "orvctl/OrvCtl.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return OrvCtlMain(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
