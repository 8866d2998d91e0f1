/*
 * Parses the operator's title setting into either a MARC field with subfield codes or a
 * compiled-checked XPath, and renders it back for messages. parse tries the MARC form first, then
 * refuses empty text, then requires the rest to compile as an XPath.
 */
#include "titlelookup/TitleLocation.h"

#include <QRegularExpression>

#include <pugixml.hpp>

QString TitleLocation::describe() const
{
    if (isXPath())
        return xpath;
    QString text = field;
    // Field "245" with subfields "ab" gives "245 $a $b".
    for (const QChar code : subfields)
        text += QStringLiteral(" $") + code;
    return text;
}

std::optional<TitleLocation> TitleLocation::parse(const QString& text, QString* error)
{
    const QString trimmed = text.trimmed();
    // Three digits, then any number of "$x" with optional spaces: "245$a$b", "245 $a $b" and "245"
    // all match, the last with no subfields, meaning all.
    static const QRegularExpression marc(QStringLiteral("^(\\d{3})((?:\\s*\\$[0-9a-zA-Z])*)\\s*$"));
    const QRegularExpressionMatch match = marc.match(trimmed);
    TitleLocation location;
    if (match.hasMatch()) {
        location.field = match.captured(1);
        // The captured tail minus "$" and spaces leaves the codes in the given order: " $a $b"
        // becomes "ab".
        for (const QChar c : match.captured(2)) {
            if (c != QLatin1Char('$') && !c.isSpace())
                location.subfields += c;
        }
        return location;
    }
    if (trimmed.isEmpty()) {
        *error = QStringLiteral("the title location is empty");
        return std::nullopt;
    }
    // Anything else must at least compile as an XPath, so a typo shows up before the first look-up.
    try {
        const pugi::xpath_query query(trimmed.toUtf8().constData());
        location.xpath = trimmed;
        return location;
    } catch (const pugi::xpath_exception& e) {
        *error = QStringLiteral("title \"%1\" is neither a MARC field like \"245 $a $b\" nor an XPath (%2)")
                     .arg(trimmed, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}
