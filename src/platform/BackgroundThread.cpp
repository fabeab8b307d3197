// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/BackgroundThread.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace platform {

void makeCurrentThreadBackground()
{
#ifdef Q_OS_LINUX
    // On Linux a nice value belongs to the thread named. Failing leaves the
    // thread as it was, which only costs some smoothness.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
}

} // namespace platform
