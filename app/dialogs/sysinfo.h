// Quorvane - chess training system
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the about box needs to start the system-information tool: a store
// of named settings to find the tool in, and a way to start a program.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace quorvane {

// The root key that holds the machine's settings.
inline constexpr quint32 kLocalMachineRoot = 0x80000002u;

// Types of a stored value.
inline constexpr quint32 kValueText = 1;
inline constexpr quint32 kValueNumber = 4;

struct StoredValue {
    quint32 type = 0;
    QByteArray data;
};

// The machine's settings, looked up by root key, key path and value name.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // False when the key cannot be opened or has no such value.
    virtual bool value(quint32 root, const QString& keyPath, const QString& valueName,
                       StoredValue& out) const = 0;
};

// This platform keeps no settings where the system-information tool could
// be found, so every lookup fails and the about box says the tool is not
// available.
class SystemSettingsStore : public SettingsStore {
public:
    bool value(quint32, const QString&, const QString&, StoredValue&) const override
    {
        return false;
    }
};

// Starts programs for the about box.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts the program at this path directly, never through a shell, with
    // no arguments; false when it could not be started.
    virtual bool start(const QString& program) = 0;
};

class DetachedLauncher : public ProgramLauncher {
public:
    bool start(const QString& program) override;
};

// Room for a value's data; a longer value cannot be read at all.
inline constexpr int kValueBufferSize = 1024;

// Reads one stored value as text into KeyVal and says whether it was read.
// A text value is cut at its first zero byte; a number becomes "&h" and hex
// digits; any other type counts as read and leaves KeyVal as it was. When
// the key or the value cannot be read, KeyVal becomes empty.
bool GetKeyValue(const SettingsStore& store, quint32 KeyRoot, const QString& KeyName,
                 const QString& SubKeyRef, QString& KeyVal);

}  // namespace quorvane
