/*
 * Runs one catalogue search through the YAZ ZOOM C API and turns it into a CatalogueAnswer. open
 * sets up and connects, and ask then builds the query, searches and fetches the first record.
 * After each step ask reads the connection's pending error through connectionError and stops with
 * a Failed answer. The ZOOM handles are held in unique_ptr wrappers, so every early return frees
 * them.
 */
#include "titlelookup/CatalogueSearch.h"

#include "titlelookup/LookupSettings.h"

#include <QString>

#include <yaz/zoom.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

namespace {

// The deleters let the unique_ptr aliases below own ZOOM handles; in ask the result is declared
// after the query and the connection, so it is destroyed before them.
struct ConnectionCloser
{
    void operator()(ZOOM_connection c) const { ZOOM_connection_destroy(c); }
};
struct QueryCloser
{
    void operator()(ZOOM_query q) const { ZOOM_query_destroy(q); }
};
struct ResultCloser
{
    void operator()(ZOOM_resultset r) const { ZOOM_resultset_destroy(r); }
};
using Connection = std::unique_ptr<std::remove_pointer_t<ZOOM_connection>, ConnectionCloser>;
using Query = std::unique_ptr<std::remove_pointer_t<ZOOM_query>, QueryCloser>;
using Result = std::unique_ptr<std::remove_pointer_t<ZOOM_resultset>, ResultCloser>;

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// The connection's pending error as one line, or empty when there is none. doing says what was
// under way; a refused connection and a silent target get the same words whenever they show.
QString connectionError(ZOOM_connection connection, const LookupSettings& settings, const char* doing)
{
    const char* message = nullptr;
    const char* info = nullptr;
    const int code = ZOOM_connection_error(connection, &message, &info);
    if (code == ZOOM_ERROR_NONE)
        return {};
    // A time-out gets fixed words with the configured seconds rather than ZOOM's message.
    if (code == ZOOM_ERROR_TIMEOUT)
        return QStringLiteral("no answer from %1 within %2 s").arg(settings.target).arg(settings.timeoutSeconds);
    // A missing message becomes "error"; a non-empty info is appended, for example "Timeout (3):
    // detail".
    QString text = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(message ? message : "error")).arg(code);
    if (info && *info)
        text += QStringLiteral(": ") + QString::fromUtf8(info);
    if (code == ZOOM_ERROR_CONNECT || code == ZOOM_ERROR_CONNECTION_LOST)
        return QStringLiteral("cannot reach %1: %2").arg(settings.target, text);
    return QStringLiteral("%1 on %2 failed: %3").arg(QString::fromUtf8(doing), settings.target, text);
}

Connection open(const LookupSettings& settings)
{
    Connection connection(ZOOM_connection_create(nullptr));
    // ZOOM takes whole seconds, so the time-out is rounded up with a floor of 1: 2.3 s becomes 3
    // and 0.2 s becomes 1.
    const QByteArray seconds = QByteArray::number(std::max(1, static_cast<int>(std::ceil(settings.timeoutSeconds))));
    ZOOM_connection_option_set(connection.get(), "timeout", seconds.constData());
    // Asks for one record to come with the search, since only the first record is read.
    ZOOM_connection_option_set(connection.get(), "count", "1");
    ZOOM_connection_option_set(connection.get(), "preferredRecordSyntax",
                               settings.syntax == LookupSettings::Syntax::Marc ? "usmarc" : "xml");
    // The same schema setting goes under a different option name for SRU and for Z39.50.
    if (!settings.schema.isEmpty())
        ZOOM_connection_option_set(connection.get(), settings.isSru() ? "schema" : "elementSetName",
                                   utf8(settings.schema).constData());
    if (settings.isSru())
        ZOOM_connection_option_set(connection.get(), "sru", "get");
    if (!settings.user.isEmpty())
        ZOOM_connection_option_set(connection.get(), "user", utf8(settings.user).constData());
    if (!settings.password.isEmpty())
        ZOOM_connection_option_set(connection.get(), "password", utf8(settings.password).constData());
    // Port 0 leaves the port to the target string; errors from connecting are not returned here
    // but read by the caller through connectionError.
    ZOOM_connection_connect(connection.get(), utf8(settings.target).constData(), 0);
    return connection;
}

// The record as UTF-8 XML: ZOOM renders MARC as MARC XML and converts from the records' charset.
QByteArray recordXml(ZOOM_record record, const QString& charset)
{
    const bool plainUtf8 = charset.compare(QStringLiteral("utf-8"), Qt::CaseInsensitive) == 0 ||
                           charset.compare(QStringLiteral("utf8"), Qt::CaseInsensitive) == 0;
    // For another charset the type asks ZOOM to convert from it to UTF-8, for example "xml;
    // charset=marc-8,utf-8".
    const QByteArray type = plainUtf8 ? QByteArrayLiteral("xml") : "xml; charset=" + utf8(charset) + ",utf-8";
    int length = 0;
    const char* bytes = ZOOM_record_get(record, type.constData(), &length);
    // A null result becomes an empty array, which ask reports as no readable record.
    return bytes ? QByteArray(bytes, length) : QByteArray();
}

CatalogueAnswer failed(const QString& reason)
{
    CatalogueAnswer answer;
    answer.status = LookupStatus::Failed;
    answer.reason = reason;
    return answer;
}

} // namespace

namespace CatalogueSearch {

CatalogueAnswer ask(const LookupSettings& settings, const QString& code)
{
    Connection connection = open(settings);
    if (const QString error = connectionError(connection.get(), settings, "connecting"); !error.isEmpty())
        return failed(error);

    Query query(ZOOM_query_create());
    const QByteArray text = utf8(settings.queryFor(code));
    // The query text is read as PQF or CQL according to the settings; a non-zero result means it
    // could not be parsed.
    const int bad = settings.isPqf() ? ZOOM_query_prefix(query.get(), text.constData())
                                     : ZOOM_query_cql(query.get(), text.constData());
    if (bad != 0)
        return failed(QStringLiteral("the query \"%1\" cannot be read").arg(QString::fromUtf8(text)));

    Result result(ZOOM_connection_search(connection.get(), query.get()));
    if (const QString error = connectionError(connection.get(), settings, "search"); !error.isEmpty())
        return failed(error);

    CatalogueAnswer answer;
    answer.hits = static_cast<long long>(ZOOM_resultset_size(result.get()));
    // No hits is NotFound, not Failed, and the reason names the query text that was sent.
    if (answer.hits == 0) {
        answer.status = LookupStatus::NotFound;
        answer.reason = QStringLiteral("%1 has no record for %2").arg(settings.target, QString::fromUtf8(text));
        return answer;
    }
    ZOOM_record record = ZOOM_resultset_record(result.get(), 0);
    if (const QString error = connectionError(connection.get(), settings, "fetching the record"); !error.isEmpty())
        return failed(error);
    const char* message = nullptr;
    const char* info = nullptr;
    const char* set = nullptr;
    // A record that carries an error is a diagnostic from the server and is treated as a failure;
    // info may be null, message is used as given.
    if (record && ZOOM_record_error(record, &message, &info, &set) != 0)
        return failed(QStringLiteral("%1 sent a diagnostic instead of the record: %2 %3")
                          .arg(settings.target, QString::fromUtf8(message), QString::fromUtf8(info ? info : "")));
    answer.record = record ? recordXml(record, settings.charset) : QByteArray();
    if (answer.record.isEmpty())
        return failed(QStringLiteral("%1 sent no readable record").arg(settings.target));
    answer.status = LookupStatus::Found;
    // The source line records target, protocol, query, query type, hit count, syntax and charset
    // for --check.
    answer.source = QStringLiteral("%1 over %2, query %3 (%4), record 1 of %5 as %6, charset %7")
                        .arg(settings.target, settings.isSru() ? QStringLiteral("SRU") : QStringLiteral("Z39.50"),
                             QString::fromUtf8(text), settings.isPqf() ? QStringLiteral("PQF") : QStringLiteral("CQL"))
                        .arg(answer.hits)
                        .arg(settings.syntaxText(), settings.charset);
    return answer;
}

} // namespace CatalogueSearch
