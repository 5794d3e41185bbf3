/*
 * Gives a window its captions in one language by installing a translator for the length of a
 * single call. retranslateOnce builds the path from the folder and fileName, whose result starts
 * with the slash that joins the two. The folder override is shared by the whole process.
 */
#include "common/uiTranslation.h"

#include "platform/scanlog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QTranslator>

namespace uiTranslation {

namespace {
QString& directoryOverride()
{
    static QString dir;
    return dir;
}
} // namespace

QString fileName(const QString& language)
{
    if (language == QLatin1String("english"))
        return QStringLiteral("/jiv_English.qm");
    if (language == QLatin1String("russian"))
        return QStringLiteral("/jiv_Russian.qm");
    return QStringLiteral("/jiv_Chinese.qm");
}

QString directory()
{
    const QString& dir = directoryOverride();
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

void setDirectory(const QString& dir)
{
    directoryOverride() = dir;
}

bool retranslateOnce(const QString& language, const std::function<void()>& retranslate)
{
    const QString path = directory() + fileName(language);
    KLOG_INFO("lan path is {}", path);
    if (!QFileInfo::exists(path))
        qDebug() << "not find";
    QTranslator translator;
    const bool loaded = translator.load(path);
    qDebug() << "bload is " << (loaded ? "true" : "false");
    // A failed load leaves the translator without messages, so lookups in it find nothing and
    // retranslate still runs.
    QCoreApplication::installTranslator(&translator);
    retranslate();
    QCoreApplication::removeTranslator(&translator);
    return loaded;
}

} // namespace uiTranslation
