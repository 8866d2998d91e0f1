#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct LookupSettings;

// Titles found recently, so that a view redrawn every half second does not ask the catalogue for
// the same item each time. An entry is used only while it is at most the configured age old, so a
// title changed in the catalogue shows after that time at the latest; misses and failures are never
// kept. One file per set of catalogue settings, so another catalogue never answers from it.
class TitleCache
{
public:
    static constexpr int kMaxEntries = 2000;

    // Lines "code<TAB>seconds since the epoch<TAB>title" in UTF-8; unreadable lines are skipped.
    static TitleCache parse(const QByteArray& bytes);
    QByteArray serialise() const;
    // "titles-" + a digest of the settings that decide which title an item gets + ".txt".
    static QString fileName(const LookupSettings& settings);

    // The title of code when it was stored no more than maxAge seconds before now and not after now.
    std::optional<QString> find(const QString& code, qint64 now, qint64 maxAge, qint64* age = nullptr) const;
    // Stores a title, drops entries older than maxAge and keeps the newest kMaxEntries.
    void put(const QString& code, const QString& title, qint64 now, qint64 maxAge);
    int size() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry
    {
        QString code;
        qint64 stored = 0;
        QString title;
    };
    std::vector<Entry> m_entries;
};
