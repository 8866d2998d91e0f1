#pragma once

#include "support/TempFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes a small sh plug-in into the test's folder (sub-folders allowed, blanks too) and makes it
// executable; returns its path.
inline QString writePluginScript(const TempFolder& folder, const QString& name, const QByteArray& body)
{
    folder.write(name, "#!/bin/sh\n" + body + "\n");
    const QString path = folder.file(name);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup);
    return path;
}
