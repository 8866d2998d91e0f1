#pragma once

#include "platform/FileTimes.h"
#include "titles/TitleLineTokenizer.h"

#include <QString>

#include <functional>
#include <optional>

class Clock;
class ProgressSink;
class TitleDatabase;

// Keeps the title database and its cache book.dat in step with the title file: at start-up the cache is
// taken when it carries the title file's modification time, otherwise the title file is imported and the
// cache rewritten with that time; a title file dropped on the window is imported the same way. Nothing
// happens in count-only mode.
class TitleStore final
{
public:
    using LogSink = std::function<void(const QString&)>;

    struct Settings
    {
        // Folder of book.dat.
        QString dataFolder;
        // "書名ファイル", resolved.
        QString titleFile;
        TitleColumns columns;
        // "人数カウントのみ".
        bool countOnly = false;
    };

    TitleStore(TitleDatabase& titles, const Clock& clock, ProgressSink* progress = nullptr);

    void setSettings(const Settings& settings) { m_settings = settings; }
    // Where the one-line outcomes go (book.dat refused, import stopped, book.dat not saved); qWarning by default.
    void setLogSink(LogSink sink);

    QString bookFilePath() const;

    void RefreshTitleDatabase();
    // A dropped file with the extension ".csv" (any case) is imported into the database, book.dat is
    // rewritten and given the dropped file's time. True when it was such a file and the import ran.
    bool importDroppedFile(const QString& path);

private:
    void importTitleFile(const QString& path);
    // Rewrites book.dat and, when that worked and a time is given, gives it that time.
    void writeBookFile(const std::optional<FileTimes::Stamp>& time);
    void log(const QString& text) const;

    TitleDatabase& m_titles;
    const Clock& m_clock;
    ProgressSink* m_progress;
    Settings m_settings;
    LogSink m_log;
};
