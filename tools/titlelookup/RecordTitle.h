#pragma once

#include <QByteArray>
#include <QString>

struct TitleLocation;

// Takes the raw title out of one record in UTF-8 XML: MARC records arrive as MARC XML (the
// catalogue client turns ISO 2709 records into it), other records as they are.
namespace RecordTitle {

// The subfields of the first field with the location's tag, joined by a space in record order;
// or the string value of the XPath. Empty when the record has no such field or is not XML; then
// *problem says why.
QString extract(const QByteArray& utf8Xml, const TitleLocation& location, QString* problem);

} // namespace RecordTitle
