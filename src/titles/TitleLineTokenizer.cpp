/*
 * Splits one title-file line into its code, title and volume fields, reading them in place. The
 * outer loop of tokenize skips separators, counting a column at each comma outside quotes, then
 * reads one field up to a comma or quote. In the code column, CodeDigits gathers the digits, and
 * digitsOf rebuilds them as text when that column is also the title or volume column. When a
 * column holds several non-empty fields, the last one is kept.
 */
#include "titles/TitleLineTokenizer.h"

#include <limits>

namespace {

bool isSeparator(char16_t c)
{
    return c == u'"' || c == u',' || c == u' ' || c == u'\t';
}

// The digits of a code field as they are collected; any other character starts it afresh.
struct CodeDigits
{
    std::uint64_t value = 0;
    bool any = false;
    bool overflow = false;

    void add(char16_t digit)
    {
        constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        const std::uint64_t d = digit - u'0';
        // value * 10 + d exceeds the int64 maximum exactly when value > (limit - d) / 10; once
        // set, overflow sticks and value stops growing.
        if (!overflow && value > (limit - d) / 10)
            overflow = true;
        if (!overflow)
            value = value * 10 + d;
        any = true;
    }
};

// The code field as collected: its digits, without the apostrophes, spaces and tabs passed over.
QString digitsOf(QStringView field)
{
    QString digits;
    for (const QChar c : field) {
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            digits.append(c);
    }
    return digits;
}

} // namespace

TitleLine TitleLine::tokenize(QStringView line, const TitleColumns& columns)
{
    TitleLine result;
    const qsizetype length = line.size();
    qsizetype p = 0;
    int column = 1;
    bool inQuote = false;
    while (p < length) {
        const qsizetype s = p;
        // A quote toggles inQuote, so commas between quotes start no column: a,"b,c",d gives b,c
        // in column 2 and d in column 3.
        while (p < length && isSeparator(line[p].unicode())) {
            const char16_t c = line[p].unicode();
            if (c == u'"')
                inQuote = !inQuote;
            else if (c == u',' && !inQuote)
                ++column;
            ++p;
        }

        const bool codeColumn = column == columns.code;
        CodeDigits digits;
        const qsizetype fieldStart = p;
        qsizetype fieldEnd = p;
        while (p < length) {
            const char16_t c = line[p].unicode();
            if (c == u'"') {
                ++p;
                inQuote = false;
                break;
            }
            if (c == u',' && !inQuote)
                break;
            if (codeColumn) {
                if (c >= u'0' && c <= u'9') {
                    digits.add(c);
                } else if (c != u'\'' && c != u' ' && c != u'\t') {
                    // Any other character drops the digits so far and leaves p on it; the next
                    // pass finds p == s, steps over it and collects afresh, so "12a34" gives code
                    // 34.
                    digits = CodeDigits();
                    break;
                }
            }
            ++p;
            fieldEnd = p;
        }

        // Spaces and apostrophes alone leave the code field empty, while any other field is empty
        // only with no characters, so its trailing spaces stay in it.
        const bool empty = codeColumn ? !digits.any : fieldEnd == fieldStart;
        if (!empty) {
            if (codeColumn) {
                if (digits.overflow) {
                    result.codeOverflow = true;
                    // The fields after an overflowing code are not read.
                    return result;
                }
                result.code = static_cast<std::int64_t>(digits.value);
            }
            const QStringView field = line.sliced(fieldStart, fieldEnd - fieldStart);
            if (column == columns.title) {
                result.m_titleDigits = codeColumn ? digitsOf(field) : QString();
                result.title = codeColumn ? QStringView(result.m_titleDigits) : field;
            }
            if (column == columns.volume) {
                result.m_volumeDigits = codeColumn ? digitsOf(field) : QString();
                result.volume = codeColumn ? QStringView(result.m_volumeDigits) : field;
            }
        }
        if (p == s)
            ++p;
    }
    return result;
}
