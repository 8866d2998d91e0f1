#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// Columns of the title file, counted from 1 ("資料コード列", "書名列", "巻次列"; a volume column of 0 reads none).
struct TitleColumns
{
    int code = 1;
    int title = 2;
    int volume = 3;
};

// What one line of the title file names. Not a full CSV reader: quotes, commas, spaces and tabs
// are read the way the libraries' exports have always been read.
struct TitleLine
{
    std::int64_t code = 0;
    // The fields read in place, so a line costs no allocation: valid as long as the line is (a field
    // that is also the code column holds the code's digits, kept with the TitleLine).
    QStringView title;
    QStringView volume;
    // The digits of the code field do not fit a signed 64-bit integer; the import ends at this line.
    bool codeOverflow = false;

    static TitleLine tokenize(QStringView line, const TitleColumns& columns);

private:
    QString m_titleDigits;
    QString m_volumeDigits;
};
