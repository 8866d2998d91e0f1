#pragma once

#include <QString>

#include <optional>

// Where the title sits in a record: a MARC field with the subfields to join ("245 $a $b"; a field
// alone takes all its subfields, a control field 001-009 its text), or an XPath for other XML records.
struct TitleLocation
{
    QString field;     // three digits, empty for an XPath
    QString subfields; // subfield codes in the order given, empty for all
    QString xpath;

    bool isXPath() const { return !xpath.isEmpty(); }
    // "245 $a $b" as the operator wrote it, for messages.
    QString describe() const;

    // nullopt with a reason when the text is neither a MARC field nor a valid XPath.
    static std::optional<TitleLocation> parse(const QString& text, QString* error);
};
