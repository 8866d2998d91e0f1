#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The plug-in's command line: the arguments of the "書名取得プラグイン" line (settings as
// "--key value" or "--key=value", "--config FILE", "--check"), then "/code=NNNN" as the last one.
struct CommandLine
{
    QString configPath; // empty: the default file beside the program, read when it exists
    QList<std::pair<QString, QString>> settings;
    QString code;
    bool check = false;

    // nullopt with a reason for an unknown option, an option without its value, a missing or
    // misplaced "/code=", or a code that is not an item code.
    static std::optional<CommandLine> parse(const QStringList& arguments, QString* error);
};
