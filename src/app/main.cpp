// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

// Hands the process arguments to runNoteloom and returns its exit code, which is 0 on every path.
int main(int argc, char** argv)
{
    return app::runNoteloom(argc, argv);
}
