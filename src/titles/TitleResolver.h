#pragma once

#include <QString>

#include <cstdint>

class TitleDatabase;
class TplCommandRedirect;

// The title shown for a library item: the plug-in's answer when it has one (stored in the database),
// else the stored title, else the missing-title text.
class TitleResolver
{
public:
    struct Settings
    {
        QString program;   // "書名取得プラグイン" up to the arguments, resolved
        QString arguments; // the rest of it
        QString noTitleMessage;
    };

    TitleResolver(TitleDatabase& titles, TplCommandRedirect& runner);

    void setSettings(const Settings& settings) { m_settings = settings; }
    // codeText is the item code as the detected-tag view shows it (zero-padded).
    QString ResolveTitle(std::int64_t code, const QString& codeText);

private:
    QString storedTitle(int i) const;

    TitleDatabase& m_titles;
    TplCommandRedirect& m_runner;
    Settings m_settings;
};
