#pragma once

#include "titles/TitleDatabase.h"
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
        Taken,    // sets a title: the next entry of taken
        Overflow, // the code's digits do not fit a 64-bit integer: the import ends here
    };

    struct Line
    {
        // Characters of the whole line, for the progress window.
        std::int32_t length;
        Kind kind;
    };

    std::vector<Line> lines;
    // The titles the lines set, in line order, each with its volume and cut to its length limit; their
    // characters lie one after the other in titleText, so a block of new codes is added in one piece.
    std::vector<TitleDatabase::NewTitle> taken;
    std::u16string titleText;
    // For each entry of taken, the record of the database's ordered records that holds its code (-1 for
    // none), when the parse was given their index.
    std::vector<std::int32_t> orderedTargets;

    QStringView title(const TitleDatabase::NewTitle& entry) const
    {
        return QStringView(titleText.data() + entry.start, entry.length);
    }

    // Whole lines of the file, CP932.
    QByteArray bytes;

    // Fills lines, taken and titleText from bytes, and orderedTargets when ordered is given;
    // skipLeadingLf when the block before ended with a CR whose LF starts this one.
    void parse(bool skipLeadingLf, const TitleColumns& columns, const OrderedCodeIndex* ordered);

private:
    Line lineOf(QStringView line, const TitleColumns& columns);

    QString m_text;
};
