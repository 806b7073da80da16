// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs/sysinfo.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>

namespace quorvane {

bool DetachedLauncher::start(const QString& program)
{
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, QStringList());
}

bool GetKeyValue(const SettingsStore& store, quint32 KeyRoot, const QString& KeyName,
                 const QString& SubKeyRef, QString& KeyVal)
{
    StoredValue stored;
    // Data of exactly 1024 bytes is still read; 1025 bytes fail just as a missing value does.
    if (!store.value(KeyRoot, KeyName, SubKeyRef, stored) ||
        stored.data.size() > kValueBufferSize) {
        KeyVal.clear();
        return false;
    }
    QByteArray data = stored.data;
    const qsizetype zero = data.indexOf('\0');
    if (zero >= 0) data.truncate(zero);

    if (stored.type == kValueText) {
        KeyVal = QString::fromLocal8Bit(data);
    } else if (stored.type == kValueNumber) {
        // The bytes left after the cut, least significant first.
        quint32 number = 0;
        // Runs from the highest byte kept down to the first. The hex bytes 34 12 00 00 are cut to
        // 34 12, so number becomes 0x12, then 0x1234, and KeyVal "&h1234". With no bytes left the
        // result is "&h0". At most four bytes are taken, which is all number can hold.
        for (qsizetype i = std::min<qsizetype>(data.size(), 4); i-- > 0;)
            number = (number << 8) | static_cast<quint8>(data[i]);
        KeyVal = QStringLiteral("&h") + QString::number(number, 16).toUpper();
    }
    return true;
}

}  // namespace quorvane
