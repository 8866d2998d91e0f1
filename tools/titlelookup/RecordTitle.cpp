/*
 * Takes the title out of one XML record with pugixml. extract parses the bytes as UTF-8. It then
 * chooses between evaluating the configured XPath and a depth-first walk to the first MARC field
 * with the configured tag, whose subfields are joined. It returns empty and writes *problem when
 * the XML does not parse or the title is blank.
 */
#include "titlelookup/RecordTitle.h"

#include "titlelookup/TitleLocation.h"

#include <QStringList>

#include <pugixml.hpp>

#include <cstring>

namespace RecordTitle {

namespace {

// MARC XML comes with or without a namespace prefix; only the local name counts.
bool isNamed(const pugi::xml_node& node, const char* localName)
{
    const char* name = node.name();
    // The last colon separates the prefix, so "marc:datafield" compares as "datafield".
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, localName) == 0;
}

pugi::xml_node findField(const pugi::xml_node& root, const QByteArray& tag)
{
    // Tags "001" to "009" live in controlfield elements, and every other tag, such as "245", lives
    // in datafield.
    const char* kind = tag.startsWith("00") ? "controlfield" : "datafield";
    // The search goes through siblings and into children in document order, so the first match
    // wins even when it is nested inside collection or record wrappers.
    for (pugi::xml_node node = root; node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        if (isNamed(node, kind) && tag == node.attribute("tag").value())
            return node;
        if (const pugi::xml_node inner = findField(node.first_child(), tag))
            return inner;
    }
    return {};
}

QString marcTitle(const pugi::xml_document& doc, const TitleLocation& location)
{
    const pugi::xml_node field = findField(doc.first_child(), location.field.toLatin1());
    if (!field)
        return {};
    // A control field has no subfields, so its whole text is the title.
    if (isNamed(field, "controlfield"))
        return QString::fromUtf8(field.text().get());
    QStringList parts;
    for (const pugi::xml_node sub : field.children()) {
        if (sub.type() != pugi::node_element || !isNamed(sub, "subfield"))
            continue;
        const QString code = QString::fromUtf8(sub.attribute("code").value());
        // Subfields come out in record order, not in the order configured: with "ab" configured
        // and a record holding $b before $a, the b text comes first.
        if (code.size() == 1 && (location.subfields.isEmpty() || location.subfields.contains(code.at(0))))
            parts << QString::fromUtf8(sub.text().get());
    }
    return parts.join(QLatin1Char(' '));
}

QString xpathTitle(const pugi::xml_document& doc, const TitleLocation& location)
{
    try {
        // The XPath is compiled again here; a compile error becomes an empty title and so a "no
        // title" problem.
        const pugi::xpath_query query(location.xpath.toUtf8().constData());
        // On a node-set, evaluate_string yields the string value of the first node in document
        // order.
        return QString::fromStdString(query.evaluate_string(doc));
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}

} // namespace

QString extract(const QByteArray& utf8Xml, const TitleLocation& location, QString* problem)
{
    pugi::xml_document doc;
    // The encoding is forced to UTF-8 whatever the XML declaration says; problem must point to a
    // string.
    const pugi::xml_parse_result parsed = doc.load_buffer(utf8Xml.constData(), static_cast<std::size_t>(utf8Xml.size()),
                                                          pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        *problem = QStringLiteral("the record is not readable XML (%1)").arg(QString::fromUtf8(parsed.description()));
        return {};
    }
    const QString title = location.isXPath() ? xpathTitle(doc, location) : marcTitle(doc, location);
    // A title of only white space counts as missing, but the raw text is still returned.
    if (title.trimmed().isEmpty())
        *problem = QStringLiteral("the record has no title at %1").arg(location.describe());
    return title;
}

} // namespace RecordTitle
