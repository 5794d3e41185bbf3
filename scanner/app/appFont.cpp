#include "app/appFont.h"

#include "platform/sysinfo.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace appFont {

namespace {

const QString applicationFontResource = QStringLiteral(":/new/prefix/font/SourceHanSansCN-Medium.otf");

} // namespace

QString chooseApplicationFont()
{
    if (platform::systemFacts().windows7) {
        qDebug() << "use system font ";
        return QString();
    }
    const int id = QFontDatabase::addApplicationFont(applicationFontResource);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return QString();
    // A font collection reports one family per region: take the simplified
    // Chinese face when there is one, as the font this resource stands for.
    QString family = families.first();
    for (const QString& f : families) {
        if (f.endsWith(QLatin1String(" SC"))) {
            family = f;
            break;
        }
    }
    // The bundled face at the desktop's size (the system font's), not Qt's
    // default size of a font made from a family name.
    QFont font = QApplication::font();
    font.setFamily(family);
    font.setItalic(false);
    QApplication::setFont(font);
    qDebug() << "application font " << family;
    return family;
}

} // namespace appFont
