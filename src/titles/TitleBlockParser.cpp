/*
 * Decodes a block of CP932 bytes, splits it into lines and classifies each line. The characters of
 * every taken title and volume go into one shared buffer. Given an ordered index, it then looks up
 * each taken code.
 */
#include "titles/TitleBlockParser.h"

#include "platform/Cp932BlockDecoder.h"

namespace {

constexpr qsizetype kMaxTitleLength = 1024;

} // namespace

ParsedTitleBlock::Line ParsedTitleBlock::lineOf(QStringView line, const TitleColumns& columns)
{
    const TitleLine parsed = TitleLine::tokenize(line, columns);
    // Clamped so that even a huge line's length fits the 32-bit field.
    const Line result{static_cast<std::int32_t>(std::min<qsizetype>(line.size(), INT32_MAX)), Kind::Skipped};
    if (parsed.codeOverflow)
        return {result.length, Kind::Overflow};
    if (parsed.title.isEmpty() || parsed.code <= 0)
        return result;
    const auto start = static_cast<qsizetype>(titleText.size());
    const auto put = [this](QStringView text) {
        titleText.append(text.utf16(), static_cast<std::size_t>(text.size()));
    };
    put(parsed.title);
    if (!parsed.volume.isEmpty()) {
        // A full-width space joins title and volume, and the cut below may shorten the volume. For
        // example, a 1020-character title plus the space leaves 3 volume characters.
        titleText.push_back(u'\u3000');
        put(parsed.volume);
    }
    const qsizetype length = std::min(static_cast<qsizetype>(titleText.size()) - start, kMaxTitleLength);
    titleText.resize(static_cast<std::size_t>(start + length));
    taken.push_back({parsed.code, static_cast<std::uint64_t>(start), static_cast<std::int32_t>(length)});
    return {result.length, Kind::Taken};
}

void ParsedTitleBlock::parse(bool skipLeadingLf, const TitleColumns& columns, const OrderedCodeIndex* ordered)
{
    lines.clear();
    taken.clear();
    titleText.clear();
    orderedTargets.clear();
    Cp932BlockDecoder::decode(bytes.constData(), bytes.size(), m_text);
    const QChar* data = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype start = skipLeadingLf && size > 0 && data[0] == u'\n' ? 1 : 0;
    // Any of CR, LF and CR LF ends a line; a block holds whole lines, so its end ends one too.
    while (start < size) {
        qsizetype end = start;
        while (end < size && data[end] != u'\n' && data[end] != u'\r')
            ++end;
        lines.push_back(lineOf(QStringView(data + start, end - start), columns));
        // Nothing after an overflow line is parsed, so that line ends the block.
        if (lines.back().kind == Kind::Overflow || end >= size)
            break;
        // CR LF counts as one line end. A CR at the very end of the block leaves its LF to the
        // next block's skipLeadingLf.
        if (data[end] == u'\r' && end + 1 < size && data[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    if (ordered) {
        // As the record holds it, so that codes equal in their stored bits are found.
        for (const TitleDatabase::NewTitle& entry : taken)
            orderedTargets.push_back(ordered->find(TitleRecord::codeOf(static_cast<std::uint64_t>(entry.code))));
    }
}
