/*
 * Keeps cache entries in a vector in the order they were stored. parse and serialise convert it to
 * and from the tab-separated file. find searches from the back, so the last entry stored for a
 * code decides. put replaces that code's entry, drops entries outside the age window and trims the
 * vector to kMaxEntries. The caller passes now and maxAge.
 */
#include "titlelookup/TitleCache.h"

#include "titlelookup/LookupSettings.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>

TitleCache TitleCache::parse(const QByteArray& bytes)
{
    TitleCache cache;
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // A line without exactly three fields is skipped, including the empty piece after the
        // final newline.
        if (fields.size() != 3)
            continue;
        bool ok = false;
        const qint64 stored = fields.at(1).toLongLong(&ok);
        const QString title = QString::fromUtf8(fields.at(2));
        if (ok && !fields.at(0).isEmpty() && !title.isEmpty())
            cache.m_entries.push_back({QString::fromUtf8(fields.at(0)), stored, title});
    }
    return cache;
}

QByteArray TitleCache::serialise() const
{
    QByteArray bytes;
    for (const Entry& e : m_entries)
        bytes += e.code.toUtf8() + '\t' + QByteArray::number(e.stored) + '\t' + e.title.toUtf8() + '\n';
    return bytes;
}

QString TitleCache::fileName(const LookupSettings& settings)
{
    // These settings are joined with 0x1F so that "ab"+"c" and "a"+"bc" hash differently; 16 hex
    // digits are the first 8 bytes of the SHA-256.
    const QStringList parts = {settings.target,           settings.query,   settings.syntaxText(),
                               settings.title.describe(), settings.charset, settings.user};
    const QByteArray digest =
        QCryptographicHash::hash(parts.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("titles-%1.txt").arg(QString::fromLatin1(digest));
}

std::optional<QString> TitleCache::find(const QString& code, qint64 now, qint64 maxAge, qint64* age) const
{
    // The newest entry of a code counts; an entry from the future (the clock was set back) never does.
    for (auto e = m_entries.rbegin(); e != m_entries.rend(); ++e) {
        if (e->code != code)
            continue;
        // Only the newest entry of the code is consulted: with now 1000 and maxAge 60, an entry
        // stored at 930 is 70 s old, and the result is nullopt even if older entries exist.
        if (e->stored > now || now - e->stored > maxAge)
            return std::nullopt;
        if (age)
            *age = now - e->stored;
        return e->title;
    }
    return std::nullopt;
}

void TitleCache::put(const QString& code, const QString& title, qint64 now, qint64 maxAge)
{
    // Besides the code's old entry, entries dated after now or older than maxAge go too.
    std::erase_if(m_entries,
                  [&](const Entry& e) { return e.code == code || e.stored > now || now - e.stored > maxAge; });
    m_entries.push_back({code, now, title});
    if (m_entries.size() > static_cast<std::size_t>(kMaxEntries))
        m_entries.erase(m_entries.begin(), m_entries.end() - kMaxEntries);
}
