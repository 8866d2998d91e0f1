#pragma once

#include "titlelookup/LookupStatus.h"

#include <QByteArray>
#include <QString>

// What the catalogue said to one search.
struct CatalogueAnswer
{
    LookupStatus status = LookupStatus::Failed;
    QString reason; // one line, for standard error, when not found or failed
    long long hits = 0;
    QByteArray record; // the first record as UTF-8 XML (MARC records as MARC XML)
    QString source;    // where the record came from, for --check
};
