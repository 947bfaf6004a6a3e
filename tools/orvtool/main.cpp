/*
 * Passes the command line to OrvToolMain and returns its exit code.
 */
#include "orvtool/OrvTool.h"

int main(int argc, char** argv)
{
    return OrvToolMain(argc, argv);
}
