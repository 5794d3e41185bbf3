#pragma once
// Copies of the configuration files shipped beside the program, written into
// dir and made the ones the program reads, as it starts with them.

#include "common/kyvCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

inline void useShippedConfig(const QString& dir)
{
    const QString bin = QCoreApplication::applicationDirPath();
    for (const char* name : {"jivScanConfig.ini", "jivScanSetDefault.ini"}) {
        const QString copy = QDir(dir).filePath(QLatin1String(name));
        QFile::remove(copy);
        QFile::copy(bin + QLatin1Char('/') + QLatin1String(name), copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    kyvCommon::setCfgFilePath(QDir(dir).filePath(QStringLiteral("jivScanConfig.ini")));
    kyvCommon::setScanSetParFilePath(QDir(dir).filePath(QStringLiteral("jivScanSetDefault.ini")));
}
