/*
 * Turns configuration texts into skin codes and style sheet text, and applies sheets to widgets
 * found by object name. The code from skinTypeFromConfig selects one of three rule lists in
 * forSkin, and sheet makes the chosen list one text. The functions share no state, so what they
 * return depends on their arguments alone.
 */
#include "common/sharedSkins.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

namespace sharedSkins {

int skinTypeFromConfig(const QString& skinType, const QString& logo)
{
    const QString skin = skinType.toUpper();
    if (skin == QLatin1String("BLUE"))
        return 0;
    // Letter case is ignored: "red" with logo "jiv" gives 1, with another logo 2.
    if (skin == QLatin1String("RED"))
        return logo.toUpper() == QLatin1String("JIV") ? 1 : 2;
    // An unknown skin name falls back to blue.
    return 0;
}

QStringList forSkin(int skinType, const RuleList& blue, const RuleList& red, const RuleList& redNoLogo)
{
    // Only the chosen list is built, because the other functions are not called.
    switch (skinType) {
    case skinBlue:
        return blue();
    case skinRed:
        return red();
    case skinRedNoLogo:
        return redNoLogo();
    default:
        return {};
    }
}

QString sheet(const QStringList& rules)
{
    // Nothing is put between the rules, so each must be complete with its closing brace.
    return rules.join(QString());
}

bool usesPlainSheets(const QString& uiShowUseQss)
{
    return uiShowUseQss.toUpper() == QLatin1String("NO");
}

QString plainGroupBoxRule()
{
    return QStringLiteral("QGroupBox{border: 1px solid;border-color: rgb(142, 169, 219);border-radius: 5px;"
                          "margin-top: 10px;}");
}

QString titleButtonsHover()
{
    return QStringLiteral("#btnQuit:hover,#btnMax:hover,#btnMin:hover{background-color:rgb(179, 200, 192);}");
}

bool hidesControls(const QString& language)
{
    return language == QLatin1String("english") || language == QLatin1String("russian");
}

void hideNamed(QWidget* window, const QStringList& names)
{
    for (const QString& name : names)
        window->findChild<QWidget*>(name)->hide();
}

QString buttonsRoom(const QStringList& objectNames, int side)
{
    // Names btnOk and btnCancel with side 12 give #btnOk,#btnCancel{padding: 2px 12px;}.
    QStringList selectors;
    for (const QString& name : objectNames)
        selectors << QLatin1Char('#') + name;
    return selectors.join(QLatin1Char(',')) + QStringLiteral("{padding: 2px %1px;}").arg(side);
}

void setSheetOfNamed(QWidget* window, const QStringList& names, const QString& styleSheet)
{
    for (const QString& name : names) {
        QWidget* widget = window->findChild<QWidget*>(name);
        widget->setStyleSheet(styleSheet);
        // Qt does not carry a new sheet into the content of a scroll area
        // polished before (a page not shown yet): polished again, and told
        // of the change as Qt tells a widget (a framed caption takes its
        // frame's and padding's room then), it takes it.
        for (QScrollArea* area : widget->findChildren<QScrollArea*>()) {
            for (QWidget* inside : area->findChildren<QWidget*>()) {
                inside->style()->unpolish(inside);
                inside->style()->polish(inside);
                // sendEvent delivers before it returns, so the event can live on the stack.
                QEvent changed(QEvent::StyleChange);
                QCoreApplication::sendEvent(inside, &changed);
            }
        }
    }
}

} // namespace sharedSkins
