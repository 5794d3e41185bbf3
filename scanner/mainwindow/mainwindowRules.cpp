/*
 * Works out the main window's start-up size and position, and its device and status texts, from
 * the arguments alone, with no state kept between calls.
 */
#include "mainwindow/mainwindowRules.h"

#include <QStringList>

namespace mainwindowRules {

ScreenFit fitToScreen(const QSize& window, const QSize& available)
{
    ScreenFit fit;
    fit.widthFits = window.width() <= available.width();
    fit.heightFits = window.height() <= available.height();
    fit.resized = fit.widthFits || fit.heightFits;
    fit.size = window;
    if (fit.resized) {
        fit.xScale = 0.65;
        fit.yScale = 0.8;
        fit.size = QSize(int(available.width() * fit.xScale), int(available.height() * fit.yScale));
    }
    // Uses fit.size, so it has to follow the resize: on 1920 x 1080 a resized window is 1248 x 864
    // and lands at (336, 120).
    fit.position = fitPosition(fit.size, available);
    return fit;
}

QPoint fitPosition(const QSize& window, const QSize& available)
{
    return QPoint((available.width() - window.width()) / 2, int((available.height() - window.height()) / 1.8));
}

QString shownDeviceName(const QString& name)
{
    if (!name.contains(QLatin1Char('.')))
        return name;
    // Empty parts count, so "a..b" splits into three and keeps the full name, while ".b" splits
    // into two and gives "b".
    const QStringList parts = name.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    return parts.size() == 2 ? parts.at(1) : name;
}

QString statusLine(const QString& connectType, const QString& name, const QString& address,
                   const QString& clientCaption, const QString& clientVersion, const QString& serviceCaption,
                   const QString& serviceVersion)
{
    // One multi-argument arg: a "%n" inside a value is not substituted again.
    return QStringLiteral("%1 %2 %3 %4:%5 %6:%7")
        .arg(connectType, name, address, clientCaption, clientVersion, serviceCaption, serviceVersion);
}

} // namespace mainwindowRules
