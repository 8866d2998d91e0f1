/*
 * Makes a raw title fit for a one-line display. clean first flattens white space through oneLine,
 * then strips trailing cataloguing marks through dropTrailingMark until none is left, and finally
 * cuts the result to kMaxLength.
 */
#include "titlelookup/TitleText.h"

namespace TitleText {

namespace {

QString oneLine(const QString& raw)
{
    QString text;
    text.reserve(raw.size());
    bool pendingSpace = false;
    for (const QChar c : raw) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            // A space is only ever pending after some text, and it is written only before the next
            // visible character, so "  A\n\tB  " becomes "A B".
            pendingSpace = !text.isEmpty();
            continue;
        }
        if (pendingSpace)
            text += QLatin1Char(' ');
        pendingSpace = false;
        text += c;
    }
    return text;
}

bool dropTrailingMark(QString& text)
{
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
        return true;
    }
    for (const QChar mark : {QLatin1Char('/'), QLatin1Char(':'), QLatin1Char(';')}) {
        // The slash, colon or semicolon must follow a space: "Title /" loses " /", but "and/or/"
        // is kept.
        if (text.size() >= 2 && text.endsWith(mark) && text.at(text.size() - 2) == QLatin1Char(' ')) {
            text.chop(2);
            return true;
        }
    }
    return false;
}

} // namespace

QString clean(const QString& raw)
{
    QString text = oneLine(raw);
    while (dropTrailingMark(text))
        text = text.trimmed();
    if (text.size() > kMaxLength) {
        // Never keep half of a surrogate pair.
        text.truncate(text.at(kMaxLength - 1).isHighSurrogate() ? kMaxLength - 1 : kMaxLength);
    }
    return text;
}

} // namespace TitleText
