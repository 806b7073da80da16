// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/toolkit.h"

namespace quorvane {

QString versionText()
{
    return QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

}  // namespace quorvane
