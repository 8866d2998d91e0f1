#pragma once

#include "titlelookup/TitleLocation.h"

#include <QString>

// Everything one look-up needs. Each setting has a text form used alike by the settings file
// ("key=value") and the command line ("--key value"); later values override earlier ones.
struct LookupSettings
{
    enum class Syntax
    {
        Marc,    // MARC 21 / USMARC in ISO 2709
        MarcXml, // MARC 21 XML
        Xml,     // any other XML schema, the title found by XPath
    };

    static constexpr double kDefaultTimeoutSeconds = 3.0;
    static constexpr double kMaxTimeoutSeconds = 60.0;
    static constexpr int kMaxCacheSeconds = 86400;

    QString target; // host:port/database (Z39.50) or http(s)://host:port/path (SRU)
    QString query = QStringLiteral("@attr 1=1007 {code}");
    Syntax syntax = Syntax::Marc;
    QString schema; // element set name (Z39.50) or record schema (SRU); empty: the target's default
    TitleLocation title = {QStringLiteral("245"), QStringLiteral("ab"), {}};
    double timeoutSeconds = kDefaultTimeoutSeconds;
    QString charset = QStringLiteral("utf-8"); // of the target's records
    QString user;
    QString password;
    int cacheSeconds = 0; // how long a found title may be answered again without asking; 0: never

    // The keys: target, query, syntax, title, timeout, charset, user, password, cache.
    static bool isKey(const QString& key);
    // Sets one setting from its text form; returns the reason when the key or value is not usable.
    QString set(const QString& key, const QString& value);
    // The reason a look-up cannot start (no target, a query without {code}), or empty.
    QString incomplete() const;

    bool isSru() const;
    // A query starting with "@" is PQF; anything else is CQL.
    bool isPqf() const;
    QString queryFor(const QString& code) const;
    // "usmarc", "marcxml:ja" and the like, as written in the settings.
    QString syntaxText() const;
};
