#pragma once

#include "titles/TitleLineTokenizer.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The lines of one block of the title file, read into what the import takes from each. Blocks are
// parsed on worker threads, so this touches nothing but its own input and output; a block is used
// again for a later part of the file, so its storage is allocated (and paged in) once.
struct ParsedTitleBlock
{
    enum class Kind : std::uint8_t
    {
        Skipped,  // no title or no code above 0
        Taken,    // a title for the code
        Overflow, // the code's digits do not fit a 64-bit integer: the import ends here
    };

    struct Line
    {
        std::int64_t code;
        // The title (with its volume, cut to its length limit) in titleText.
        qsizetype titleStart;
        std::int32_t titleLength;
        // Characters of the whole line, for the progress window.
        std::int32_t lineLength;
        Kind kind;
    };

    std::vector<Line> lines;
    std::u16string titleText;

    QStringView title(const Line& line) const
    {
        return QStringView(titleText.data() + line.titleStart, line.titleLength);
    }

    // Whole lines of the file, CP932.
    QByteArray bytes;

    // Fills lines and titleText from bytes; skipLeadingLf when the block before ended with a CR
    // whose LF starts this one.
    void parse(bool skipLeadingLf, const TitleColumns& columns);

private:
    QString m_text;
};
