#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One run of wardale-titlelookup as the program starts it: arguments, then "/code=" + code last.
struct PluginRun
{
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
    qint64 elapsedMs = 0;

    // Empty when the plug-in is not built (no YAZ).
    static QString program();
    static PluginRun run(const QStringList& arguments, const QString& code,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
};
