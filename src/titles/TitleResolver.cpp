#include "titles/TitleResolver.h"

#include "titles/TitleDatabase.h"
#include "titles/TplCommandRedirect.h"

#include <QFileInfo>
#include <QProcess>

TitleResolver::TitleResolver(TitleDatabase& titles, TplCommandRedirect& runner) : m_titles(titles), m_runner(runner) {}

QString TitleResolver::ResolveTitle(std::int64_t code, const QString& codeText)
{
    if (!QFileInfo(m_settings.program).isFile())
        return storedTitle(m_titles.FindTitle(code));

    QStringList arguments = QProcess::splitCommand(m_settings.arguments);
    arguments.append(QStringLiteral("/code=") + codeText);
    m_runner.FLoopProcessMessages = false;
    QString answer = m_runner.GrabStdOutText(m_settings.program, arguments);
    if (answer.isEmpty()) {
        // The slow attempt gives a plug-in that answers late a second chance.
        m_runner.FLoopProcessMessages = true;
        answer = m_runner.GrabStdOutText(m_settings.program, arguments);
    }

    // Events ran while the plug-in worked (a dropped title file may have been imported), so the
    // record is looked up only now.
    const int i = m_titles.FindTitle(code);
    if (answer.isEmpty())
        return storedTitle(i);
    if (i < 0) {
        m_titles.append(code, answer, true);
        m_titles.sortByCode();
    } else {
        m_titles.replaceTitle(i, answer, true);
    }
    return answer;
}

QString TitleResolver::storedTitle(int i) const
{
    return i < 0 ? m_settings.noTitleMessage : m_titles.titleOf(i);
}
