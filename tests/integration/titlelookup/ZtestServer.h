#pragma once

#include <QProcess>
#include <QString>

// yaz-ztest, the catalogue test server, on a free port of 127.0.0.1. It answers Z39.50 and SRU on
// the same port; its hit count is the number a query term starts with ("0" finds nothing), its
// databases are "Default" and "db*", and the records of the element set or schema E are read from
// records/E.1.xml beside this file (its own built-in MARC records for the usual syntaxes).
class ZtestServer final
{
    Q_DISABLE_COPY_MOVE(ZtestServer)

public:
    ZtestServer() = default;
    ~ZtestServer();

    // Empty when yaz-ztest is not installed.
    static QString program();
    bool start();
    void stop();
    quint16 port() const { return m_port; }
    QString z3950(const QString& database = QStringLiteral("Default")) const;
    QString sru(const QString& database = QStringLiteral("Default")) const;

private:
    bool tryStart(quint16 port);

    QProcess m_process;
    quint16 m_port = 0;
};
