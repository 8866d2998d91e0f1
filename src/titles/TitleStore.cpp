/*
 * Fills the title database from book.dat at start-up when its time matches the title file's, and
 * otherwise rebuilds it from the title file; dropped CSV files are imported too. Both paths run
 * importTitleFile, which merges the file and logs a failed or stopped import. They then run
 * writeBookFile, which saves book.dat and stamps it with the source file's time read before the
 * import. That stamp is what the next RefreshTitleDatabase compares.
 */
#include "titles/TitleStore.h"

#include "platform/Clock.h"
#include "platform/PathRules.h"
#include "titles/BookFile.h"
#include "titles/TitleDatabase.h"
#include "titles/TitleFileImport.h"

#include <QFileInfo>

#include <utility>

TitleStore::TitleStore(TitleDatabase& titles, const Clock& clock, ProgressSink* progress)
    : m_titles(titles), m_clock(clock), m_progress(progress),
      m_log([](const QString& text) { qWarning("%s", qUtf8Printable(text)); })
{
}

void TitleStore::setLogSink(LogSink sink)
{
    m_log = std::move(sink);
}

QString TitleStore::bookFilePath() const
{
    return PathRules::join(m_settings.dataFolder, QLatin1String(BookFile::kFileName));
}

void TitleStore::log(const QString& text) const
{
    // A sink set empty through setLogSink silences the messages.
    if (m_log)
        m_log(text);
}

void TitleStore::RefreshTitleDatabase()
{
    if (m_settings.countOnly)
        return;
    const QString bookPath = bookFilePath();
    const std::optional<FileTimes::Stamp> titleTime = FileTimes::modified(m_settings.titleFile);
    const std::optional<FileTimes::Stamp> bookTime = FileTimes::modified(bookPath);
    // With no title file, tTitle lies past now, so an existing book.dat normally fails the match:
    // its records stay loaded, the import finds no file, and book.dat is rewritten without a time.
    const FileTimes::Stamp tTitle = titleTime.value_or(FileTimes::fromDayNumber(m_clock.now() + 1.0));
    const FileTimes::Stamp tBook = bookTime.value_or(FileTimes::fromDayNumber(m_clock.now()));

    bool loaded = false;
    if (bookTime) {
        const BookFile::Load load = BookFile::Read_BOOK_file(m_titles, bookPath, m_progress);
        if (!load.loaded)
            log(QStringLiteral("%1 not loaded (%2); the title file is read instead").arg(bookPath, load.reason));
        loaded = load.loaded;
    }
    // A book.dat that loaded but carries another time still serves as the base the title file is
    // merged into.
    if (!bookTime || tBook != tTitle)
        loaded = false;
    if (loaded)
        return;
    // Merged into what book.dat held, so titles the plug-in supplied stay unless the title file names their codes.
    importTitleFile(m_settings.titleFile);
    // The time read before the import: a title file changed meanwhile is imported again at the next start.
    writeBookFile(titleTime);
}

bool TitleStore::importDroppedFile(const QString& path)
{
    if (m_settings.countOnly)
        return false;
    if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0)
        return false;
    // Read before the import, so a file changed during it is not taken as cached.
    const std::optional<FileTimes::Stamp> droppedTime = FileTimes::modified(path);
    importTitleFile(path);
    writeBookFile(droppedTime);
    // True even when the import found the file unreadable or stopped at an overflowing code.
    return true;
}

void TitleStore::importTitleFile(const QString& path)
{
    const TitleImportResult result = ImportTitleFile(m_titles, path, m_settings.columns, m_progress);
    switch (result.outcome) {
    case TitleImportResult::Outcome::Unreadable:
        log(QStringLiteral("title file %1 could not be read").arg(path));
        break;
    case TitleImportResult::Outcome::CodeOverflow:
        log(QStringLiteral("title file %1: import stopped at line %2, whose code does not fit 64 bits")
                .arg(path)
                .arg(result.errorLine));
        break;
    case TitleImportResult::Outcome::NoFile:
    case TitleImportResult::Outcome::Read:
        break;
    }
}

void TitleStore::writeBookFile(const std::optional<FileTimes::Stamp>& time)
{
    const QString bookPath = bookFilePath();
    QString error;
    if (!BookFile::Write_BOOK_file(m_titles, bookPath, &error)) {
        // The old file stays, and keeps its old time, so it is not mistaken for a cache of this title file.
        log(QStringLiteral("%1 not saved: %2").arg(bookPath, error));
        return;
    }
    // Without a time, book.dat keeps the time of its writing.
    if (time && !FileTimes::setModified(bookPath, *time))
        log(QStringLiteral("%1 did not take the title file's time; the title file is read again at the next start")
                .arg(bookPath));
}
