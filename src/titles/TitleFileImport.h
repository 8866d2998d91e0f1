#pragma once

#include "titles/TitleLineTokenizer.h"

#include <QString>

class ProgressSink;
class TitleDatabase;

struct TitleImportResult
{
    enum class Outcome
    {
        NoFile,       // the path names no file (or a folder): nothing was done
        Unreadable,   // the file could not be opened: nothing was done
        Read,         // read to its end or to the record cap
        CodeOverflow, // ended at errorLine; the lines before it were taken
    };

    Outcome outcome = Outcome::NoFile;
    // Line (from 1) whose code field did not fit a 64-bit integer.
    qint64 errorLine = 0;
    // Lines that set a title.
    qint64 linesTaken = 0;
};

// Most records (distinct codes) an import leaves; it stops after the line that goes beyond.
constexpr int kTitleImportRecordCap = 4000000;

// Merges the title file at path into the database (replacing the titles of codes it already holds),
// then sorts and tidies it. The progress window is optional.
TitleImportResult ImportTitleFile(TitleDatabase& database, const QString& path, const TitleColumns& columns,
                                  ProgressSink* progress, int recordCap = kTitleImportRecordCap);
