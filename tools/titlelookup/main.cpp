// wardale-titlelookup: the title plug-in that asks the library catalogue for the title of one item.
// Started by the program as: wardale-titlelookup [settings...] /code=NNNN; answers with the title in
// CP932 on standard output, or with nothing and a reason on standard error.

#include "platform/Cp932Codec.h"
#include "titlelookup/CatalogueSearch.h"
#include "titlelookup/CommandLine.h"
#include "titlelookup/Deadline.h"
#include "titlelookup/LookupSettings.h"
#include "titlelookup/RecordTitle.h"
#include "titlelookup/SettingsFile.h"
#include "titlelookup/TitleCache.h"
#include "titlelookup/TitleText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

namespace {

// Writes the reason to standard error and gives the Failed exit code (2); standard output stays
// empty.
int fail(const QString& reason)
{
    std::fprintf(stderr, "wardale-titlelookup: %s\n", reason.toUtf8().constData());
    return static_cast<int>(LookupStatus::Failed);
}

QString defaultSettingsPath()
{
    // /proc/self/exe resolves to the running binary, so the default file is looked for beside it.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absolutePath() + QLatin1Char('/') + QLatin1String(SettingsFile::kDefaultName);
}

// The named file must be readable; the default one is read only when it is there.
QString loadSettingsFile(const QString& named, LookupSettings& settings)
{
    const QString path = named.isEmpty() ? defaultSettingsPath() : named;
    // Only the default file may be absent without an error.
    if (named.isEmpty() && !QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read settings file %1: %2").arg(path, file.errorString());
    const QString error = SettingsFile::apply(file.readAll(), settings);
    // The error from apply already starts with "line N:", which gives "settings file PATH line N:
    // reason".
    return error.isEmpty() ? QString() : QStringLiteral("settings file %1 %2").arg(path, error);
}

QString cachePath(const LookupSettings& settings)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/wardale-titlelookup/") + TitleCache::fileName(settings);
}

TitleCache readCache(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty cache.
    return file.open(QIODevice::ReadOnly) ? TitleCache::parse(file.readAll()) : TitleCache();
}

// A cache that cannot be written only costs the next look-up a trip to the catalogue.
void storeInCache(const QString& path, const LookupSettings& settings, const QString& code, const QString& title)
{
    // The file is read again rather than reusing the copy read at start, so entries written since
    // then are kept.
    TitleCache cache = readCache(path);
    cache.put(code, title, QDateTime::currentSecsSinceEpoch(), settings.cacheSeconds);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the cache only on commit, so a reader
    // never sees half a file.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(cache.serialise());
        file.commit();
    }
}

void answer(const QString& title)
{
    // No newline follows the title; the bytes are flushed at once.
    const QByteArray bytes = Cp932Codec::encode(title);
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// In check mode these UTF-8 lines take the place of the CP932 answer on standard output.
void printCheck(const QString& code, const LookupSettings& settings, const CatalogueAnswer& answer,
                const QString& rawTitle, const QString& title)
{
    QStringList lines;
    lines << QStringLiteral("code:   %1").arg(code);
    lines << QStringLiteral("target: %1 (%2)")
                 .arg(settings.target, settings.isSru() ? QStringLiteral("SRU") : QStringLiteral("Z39.50"));
    if (answer.status == LookupStatus::Found) {
        lines << QStringLiteral("from:   %1").arg(answer.source);
        lines << QStringLiteral("field:  %1 = \"%2\"").arg(settings.title.describe(), rawTitle);
        lines << QStringLiteral("title:  \"%1\" (%2 bytes of CP932)").arg(title).arg(Cp932Codec::encode(title).size());
    } else {
        lines << QStringLiteral("result: %1")
                     .arg(answer.status == LookupStatus::NotFound ? QStringLiteral("not found")
                                                                  : QStringLiteral("failed"));
        lines << QStringLiteral("reason: %1").arg(answer.reason);
    }
    std::fputs((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QString error;
    const auto line = CommandLine::parse(arguments, &error);
    if (!line)
        return fail(error);
    LookupSettings settings;
    // The settings file is applied before the command-line settings, so --key values win over it.
    if (error = loadSettingsFile(line->configPath, settings); !error.isEmpty())
        return fail(error);
    for (const auto& [key, value] : line->settings) {
        if (error = settings.set(key, value); !error.isEmpty())
            return fail(QStringLiteral("--%1: %2").arg(key, error));
    }
    if (error = settings.incomplete(); !error.isEmpty())
        return fail(error);

    // An empty path here means the cache is neither read nor written, which is the case when
    // cacheSeconds is 0.
    const QString cacheFile = settings.cacheSeconds > 0 ? cachePath(settings) : QString();
    if (!cacheFile.isEmpty()) {
        qint64 age = 0;
        // A cache hit answers without arming the deadline or asking the catalogue; stored titles
        // are already cleaned, so the same text serves as raw and as cleaned.
        const auto cached =
            readCache(cacheFile).find(line->code, QDateTime::currentSecsSinceEpoch(), settings.cacheSeconds, &age);
        if (cached) {
            CatalogueAnswer fromCache;
            fromCache.status = LookupStatus::Found;
            fromCache.source = QStringLiteral("the cache %1, stored %2 s ago").arg(cacheFile).arg(age);
            if (line->check)
                printCheck(line->code, settings, fromCache, *cached, *cached);
            else
                answer(*cached);
            return static_cast<int>(LookupStatus::Found);
        }
    }

    // The deadline covers only the catalogue question, and its message is prepared before the
    // question starts.
    Deadline::arm(settings.timeoutSeconds, QStringLiteral("wardale-titlelookup: no answer from %1 within %2 s\n")
                                               .arg(settings.target)
                                               .arg(settings.timeoutSeconds)
                                               .toUtf8());
    CatalogueAnswer found = CatalogueSearch::ask(settings, line->code);
    // Disarmed at once, so that extracting, answering and caching are never cut short.
    Deadline::disarm();
    QString rawTitle;
    QString title;
    if (found.status == LookupStatus::Found) {
        QString problem;
        rawTitle = RecordTitle::extract(found.record, settings.title, &problem);
        title = TitleText::clean(rawTitle);
        // An empty cleaned title turns a found record into a failure, whose reason carries the
        // extraction problem and the source.
        if (title.isEmpty()) {
            found.status = LookupStatus::Failed;
            found.reason = QStringLiteral("%1 (%2)").arg(
                problem.isEmpty() ? QStringLiteral("the title is empty") : problem, found.source);
        }
    }
    if (line->check) {
        printCheck(line->code, settings, found, rawTitle, title);
    } else if (found.status == LookupStatus::Found) {
        answer(title);
    }
    // Misses and failures exit with 1 or 2 after their reason, so they never reach the cache.
    if (found.status != LookupStatus::Found) {
        std::fprintf(stderr, "wardale-titlelookup: %s\n", found.reason.toUtf8().constData());
        return static_cast<int>(found.status);
    }
    // The title is written to the cache only after the answer has been flushed, in check mode as
    // well.
    if (!cacheFile.isEmpty())
        storeInCache(cacheFile, settings, line->code, title);
    return static_cast<int>(LookupStatus::Found);
}
