#include "common/uiTranslation.h"

#include "common/sharedConstants.h"

#include <QCoreApplication>
#include <QTranslator>

namespace uiTranslation {

QString qmFilePath(const QString& language)
{
    const QString appDir = QCoreApplication::applicationDirPath();
    if (language == languageEnglish)
        return appDir + QStringLiteral("/jiv_English.qm");
    if (language == languageRussian)
        return appDir + QStringLiteral("/jiv_Russian.qm");
    return appDir + QStringLiteral("/jiv_Chinese.qm");
}

bool retranslateWith(const QString& qmFile, const std::function<void()>& retranslate)
{
    QTranslator translator;
    const bool loaded = translator.load(qmFile);
    if (loaded)
        QCoreApplication::installTranslator(&translator);
    retranslate();
    if (loaded)
        QCoreApplication::removeTranslator(&translator);
    return loaded;
}

} // namespace uiTranslation
