/*
 * Turns the text form of each setting into LookupSettings fields and reports why a value is
 * refused. set sends each key either to a plain assignment or to a checking helper that returns a
 * reason, or empty on success. A refused value leaves its field as it was. incomplete checks the
 * two settings a look-up cannot do without. The remaining methods derive the transport from the
 * target, the query language from the query, the concrete query for one code, and the canonical
 * text of the record syntax.
 */
#include "titlelookup/LookupSettings.h"

#include <QStringList>

namespace {

// The placeholder that queryFor replaces with the item code; incomplete refuses any query that
// lacks it.
const QString kCodeMarker = QStringLiteral("{code}");

const QStringList& keys()
{
    // Built once on first use; its order is the order the "not a setting" message lists the keys
    // in.
    static const QStringList list = {QStringLiteral("target"), QStringLiteral("query"),    QStringLiteral("syntax"),
                                     QStringLiteral("title"),  QStringLiteral("timeout"),  QStringLiteral("charset"),
                                     QStringLiteral("user"),   QStringLiteral("password"), QStringLiteral("cache")};
    return list;
}

QString setSyntax(LookupSettings& settings, const QString& value)
{
    // section splits at the first colon only, so "xml:a:b" gives kind "xml" and schema "a:b", and
    // "marcxml:ja" gives "marcxml" and "ja".
    const QString kind = value.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    const QString schema = value.section(QLatin1Char(':'), 1).trimmed();
    // Both spellings mean the same ISO 2709 syntax; an empty schema leaves the element set to the
    // target.
    if (kind == QStringLiteral("usmarc") || kind == QStringLiteral("marc21")) {
        settings.syntax = LookupSettings::Syntax::Marc;
        settings.schema = schema;
    } else if (kind == QStringLiteral("marcxml")) {
        settings.syntax = LookupSettings::Syntax::MarcXml;
        // A bare "marcxml" still names a schema, so syntaxText always has something after the
        // colon.
        settings.schema = schema.isEmpty() ? QStringLiteral("marcxml") : schema;
    } else if (kind == QStringLiteral("xml") && !schema.isEmpty()) {
        settings.syntax = LookupSettings::Syntax::Xml;
        settings.schema = schema;
    } else {
        return QStringLiteral("syntax \"%1\" is not usmarc, marc21, marcxml[:schema] or xml:schema").arg(value);
    }
    return {};
}

QString setTimeout(LookupSettings& settings, const QString& value)
{
    bool ok = false;
    const double seconds = value.trimmed().toDouble(&ok);
    // The range is above 0 and up to 60: "0" and "61" are refused, "2.5" and "60" are accepted,
    // and text that is not a number fails through ok.
    if (!ok || seconds <= 0 || seconds > LookupSettings::kMaxTimeoutSeconds)
        return QStringLiteral("timeout \"%1\" is not a number of seconds above 0 and up to %2")
            .arg(value)
            .arg(LookupSettings::kMaxTimeoutSeconds);
    settings.timeoutSeconds = seconds;
    return {};
}

QString setCache(LookupSettings& settings, const QString& value)
{
    bool ok = false;
    // toInt refuses fractions such as "1.5"; 0 is allowed and switches the cache off.
    const int seconds = value.trimmed().toInt(&ok);
    if (!ok || seconds < 0 || seconds > LookupSettings::kMaxCacheSeconds)
        return QStringLiteral("cache \"%1\" is not a whole number of seconds from 0 to %2")
            .arg(value)
            .arg(LookupSettings::kMaxCacheSeconds);
    settings.cacheSeconds = seconds;
    return {};
}

} // namespace

bool LookupSettings::isKey(const QString& key)
{
    return keys().contains(key);
}

QString LookupSettings::set(const QString& key, const QString& value)
{
    // Keys are matched case-sensitively; SettingsFile lower-cases its keys before calling.
    if (key == QStringLiteral("target"))
        target = value.trimmed();
    else if (key == QStringLiteral("query"))
        query = value.trimmed();
    else if (key == QStringLiteral("syntax"))
        return setSyntax(*this, value);
    else if (key == QStringLiteral("title")) {
        // The location is parsed into a temporary and copied only on success, so a bad title keeps
        // the previous location.
        QString error;
        const auto location = TitleLocation::parse(value, &error);
        if (!location)
            return error;
        title = *location;
    } else if (key == QStringLiteral("timeout"))
        return setTimeout(*this, value);
    else if (key == QStringLiteral("charset"))
        charset = value.trimmed().isEmpty() ? QStringLiteral("utf-8") : value.trimmed();
    else if (key == QStringLiteral("user"))
        user = value;
    else if (key == QStringLiteral("password"))
        password = value;
    else if (key == QStringLiteral("cache"))
        return setCache(*this, value);
    else
        return QStringLiteral("\"%1\" is not a setting (settings: %2)").arg(key, keys().join(QStringLiteral(", ")));
    return {};
}

QString LookupSettings::incomplete() const
{
    // The target is checked first, so when both settings are unusable only the missing target is
    // reported.
    if (target.isEmpty())
        return QStringLiteral("no target is set (--target host:port/database or an http URL)");
    // The default query has {code}, so this fires only for a query that was overridden, including
    // an empty one.
    if (!query.contains(kCodeMarker))
        return QStringLiteral("the query \"%1\" has no {code} for the item code").arg(query);
    return {};
}

bool LookupSettings::isSru() const
{
    return target.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
           target.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

bool LookupSettings::isPqf() const
{
    return query.startsWith(QLatin1Char('@'));
}

QString LookupSettings::queryFor(const QString& code) const
{
    QString text = query;
    // The copy is needed because replace changes the string in place; every {code} is replaced, so
    // "@attr 1=1007 {code}" with code 1234 gives "@attr 1=1007 1234".
    return text.replace(kCodeMarker, code);
}

QString LookupSettings::syntaxText() const
{
    // "marc21" and "usmarc" both come out as "usmarc", so TitleCache::fileName gives the same file
    // for either spelling.
    switch (syntax) {
    case Syntax::Marc:
        return schema.isEmpty() ? QStringLiteral("usmarc") : QStringLiteral("usmarc:") + schema;
    case Syntax::MarcXml:
        return QStringLiteral("marcxml:") + schema;
    case Syntax::Xml:
        return QStringLiteral("xml:") + schema;
    }
    // Reached only for a value outside the three enumerators.
    return {};
}
