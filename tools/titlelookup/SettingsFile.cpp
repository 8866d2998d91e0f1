/*
 * Reads a settings file onto a copy, so the caller's settings change only when every line is
 * accepted.
 */
#include "titlelookup/SettingsFile.h"

#include "platform/Cp932Codec.h"
#include "titlelookup/LookupSettings.h"

#include <QStringList>

namespace SettingsFile {

QString apply(const QByteArray& bytes, LookupSettings& settings)
{
    LookupSettings read = settings;
    const QStringList lines = Cp932Codec::decodeWithBom(bytes).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        QString error;
        // equals <= 0 covers both a line without "=" (-1) and an empty key such as "=x".
        if (equals <= 0)
            error = QStringLiteral("\"%1\" is not key=value").arg(line);
        else
            error = read.set(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
        // The reported number counts every line from 1, blank and comment lines included.
        if (!error.isEmpty())
            return QStringLiteral("line %1: %2").arg(i + 1).arg(error);
    }
    settings = read;
    return {};
}

} // namespace SettingsFile
