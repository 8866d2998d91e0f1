/*
 * Reads the plug-in's arguments into a CommandLine: options given as "--key value" or
 * "--key=value", the "--check" flag, and the "/code=" argument, which must come last. Keys other
 * than config must be known to LookupSettings and are kept in the order given.
 */
#include "titlelookup/CommandLine.h"

#include "titlelookup/LookupSettings.h"

#include <QRegularExpression>

namespace {

const QString kCodePrefix = QStringLiteral("/code=");

// The code goes into the query text, so only characters of item codes are let through.
bool isItemCode(const QString& code)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-Za-z._-]{1,64}$"));
    return form.match(code).hasMatch();
}

} // namespace

std::optional<CommandLine> CommandLine::parse(const QStringList& arguments, QString* error)
{
    CommandLine line;
    bool haveCode = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Any argument after "/code=" is an error.
        if (haveCode) {
            *error = QStringLiteral("\"%1\" follows /code=, which must be the last argument").arg(argument);
            return std::nullopt;
        }
        // The prefix is matched without regard to case, so "/CODE=12" is accepted.
        if (argument.startsWith(kCodePrefix, Qt::CaseInsensitive)) {
            line.code = argument.mid(kCodePrefix.size());
            haveCode = true;
            continue;
        }
        if (argument == QStringLiteral("--check")) {
            line.check = true;
            continue;
        }
        if (!argument.startsWith(QStringLiteral("--"))) {
            *error = QStringLiteral("unexpected argument \"%1\"").arg(argument);
            return std::nullopt;
        }
        QString key = argument.mid(2);
        QString value;
        const qsizetype equals = key.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            value = key.mid(equals + 1);
            key.truncate(equals);
        } else if (i + 1 < arguments.size()) {
            value = arguments.at(++i);
        } else {
            *error = QStringLiteral("option --%1 has no value").arg(key);
            return std::nullopt;
        }
        if (key == QStringLiteral("config")) {
            line.configPath = value;
        } else if (LookupSettings::isKey(key)) {
            line.settings.append({key, value});
        } else {
            *error = QStringLiteral("unknown option --%1").arg(key);
            return std::nullopt;
        }
    }
    if (!haveCode) {
        *error = QStringLiteral("no /code= argument");
        return std::nullopt;
    }
    // The code is checked only after all the arguments; an empty code fails, because the pattern
    // needs 1 to 64 characters.
    if (!isItemCode(line.code)) {
        *error = QStringLiteral("\"%1\" is not an item code").arg(line.code);
        return std::nullopt;
    }
    return line;
}
