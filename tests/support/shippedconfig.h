#pragma once
// Configuration files written into dir and made the ones the program reads:
// copies of those shipped beside the program, as it starts with them, or
// those of a plain scan from the main window.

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

// A configuration saving into dir/scan (made empty) and scan settings of a
// quick colour JPEG scan from the platen, no series; the output folder, or an
// empty text when the files cannot be written.
inline QString useScanConfig(const QString& dir)
{
    const QString out = QDir(dir).filePath(QStringLiteral("scan"));
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QFile cfg(QDir(dir).filePath(QStringLiteral("jivScanConfig.ini")));
    QFile set(QDir(dir).filePath(QStringLiteral("jivScanSetDefault.ini")));
    if (!cfg.open(QIODevice::WriteOnly | QIODevice::Truncate) || !set.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    cfg.write("[Log]\nLogManage=No\nOutPutPath=" + out.toUtf8() + "\n[Devices]\ndeviceType=AUTOFIND\n");
    set.write("[jivScanSet]\nColorMode=color\nOriginalSource=platen\nResolution=75\nFileFormat=jpeg\n"
              "FileName=Image\nNextScanDialog=no\n");
    kyvCommon::setCfgFilePath(cfg.fileName());
    kyvCommon::setScanSetParFilePath(set.fileName());
    return out;
}
