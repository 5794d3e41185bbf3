/*
 * Shows received files as lines of plain text and keeps a running count of them in a caption. The
 * constructor builds the generated form, fixes the language of the caption and picks a style sheet
 * by skin number. Both append methods go through appendPlainLine, but appendRecvFile alone raises
 * m_fileCount and rebuilds the caption.
 */
#include "pushScan/formShowPushScanRet.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/uiTranslation.h"
#include "common/shownText.h"
#include "customControl/framelessFrame.h"
#include "customControl/screenPlacement.h"
#include "ui_formShowPushScanRet.h"

#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

namespace {

framelessFrame::Options frameOptions()
{
    framelessFrame::Options o;
    o.translucency = framelessFrame::TranslucentAlways;
    o.trackedChildren = QStringList{QStringLiteral("wiTitle")};
    return o;
}

// Skins 0 and 2 replace the form's red sheet; their rules stand as given.
QString blueSheet()
{
    // The order matters for btnExit: while it is held down under the mouse its hover and pressed
    // rules both match, and of two equally specific rules Qt takes the later one.
    const QStringList rules = {
        QStringLiteral("#formShowPushScanRet,#tePushFilePaths{border-radius: 8px;}"),
        QStringLiteral("#formShowPushScanRet{border-image: url(:/ui/blue/listUi.png);border-radius: 8px;}"),
        QStringLiteral("#btnExit{background-color:rgb(255, 255, 255);color:rgb(29, 137, 239);border: 2px solid;"
                       "border-color:rgb(29, 137, 239);}"),
        QStringLiteral("#btnExit:hover{color:rgb(255, 255, 255);background-color:rgb(29, 137, 239);}"),
        QStringLiteral("#btnExit:pressed{color:rgb(255, 255, 255);background: qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                       "stop:0#B4D3F5,stop:1#3690EF);}"),
        QStringLiteral("#wiTitle{background-color:rgb(255, 255, 255);border-top-right-radius:8px;"
                       "border-top-left-radius:8px;}"),
        QStringLiteral("#laTitleName{border-image: url(:/ui/blue/scanner-16.png);}"),
        QStringLiteral("#btnQuit{border-image: url(:/ui/blue/quit-16.png);}"),
        QStringLiteral("#btnMax{border-image: url(:/ui/blue/max-16.png);}"),
        QStringLiteral("#btnMin{border-image: url(:/ui/blue/min-16.png);}"),
        QStringLiteral("#btnQuit:hover,#btnMax:hover,#btnMin:hover{background-color:rgb(179, 200, 192);}"),
        QStringLiteral("#laFindTxt{border-color: rgb(255, 255, 255);}"),
    };
    return rules.join(QString());
}

// Like blueSheet with red accents: the form keeps the blue background image, while the title bar
// is filled, its text is white and its icons come from the red set.
QString redNoLogoSheet()
{
    const QStringList rules = {
        QStringLiteral("#formShowPushScanRet,#tePushFilePaths{border-radius: 8px;}"),
        QStringLiteral("#formShowPushScanRet{border-image: url(:/ui/blue/listUi.png);border-radius: 8px;}"),
        QStringLiteral("#btnExit{background-color:rgb(255, 255, 255);color:rgb(226, 41, 17);border: 2px solid;"
                       "border-color:rgb(226, 41, 17);}"),
        QStringLiteral("#btnExit:hover{color:rgb(255, 255, 255);background-color:rgb(226, 41, 17);}"),
        QStringLiteral("#btnExit:pressed{color:rgb(0, 0, 0);background: qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                       "stop:0#FC714D,stop:1#DF202A);}"),
        QStringLiteral("#laTitleTxt{color:rgb(255, 255, 255);}"),
        QStringLiteral("#wiTitle{background-color:rgb(241, 84, 53);border-top-right-radius:8px;"
                       "border-top-left-radius:8px;}"),
        QStringLiteral("#laTitleName{border-image: url(:/ui/red/scanner-16.png);}"),
        QStringLiteral("#btnQuit{border-image: url(:/ui/red/quit-16.png);}"),
        QStringLiteral("#btnMax{border-image: url(:/ui/red/max-16.png);}"),
        QStringLiteral("#btnMin{border-image: url(:/ui/red/min-16.png);}"),
        QStringLiteral("#laFindTxt{border-color: rgb(255, 255, 255);}"),
    };
    return rules.join(QString());
}

} // namespace

formShowPushScanRet::formShowPushScanRet(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui::formShowPushScanRet)
{
    // Must come first, as the code below uses the widgets it makes. It also connects slots by
    // name, which is how btnExit reaches on_btnExit_clicked without a connect here; renaming
    // either one would break that link.
    m_ui->setupUi(this);
    const QString language = kyvCommon::getLanguage();
    uiTranslation::retranslateOnce(language, [this] { m_ui->retranslateUi(this); });

    // Translucent on every system, frameless, btnMin and btnMax, tracking.
    m_frame = new framelessFrame(this, frameOptions());
    move(screenPlacement::centred(size(), screenPlacement::desktopArea()));

    // Read once: a later change of language leaves this form's caption as it is.
    m_countPrefix = countPrefix(language);
    m_countSuffix = countSuffix(language);
    m_fileCount = 0;

    connect(m_ui->btnQuit, &QPushButton::clicked, this, &formShowPushScanRet::onCloseClicked);

    applySkin(kyvCommon::getUiSkinType());
}

formShowPushScanRet::~formShowPushScanRet()
{
    // m_ui only holds pointers; the widgets are children of this form and go with it.
    delete m_ui;
}

QString formShowPushScanRet::countPrefix(const QString& language)
{
    if (language == languageEnglish)
        return QStringLiteral("total generation");
    if (language == languageRussian)
        return QStringLiteral("Когенерация");
    return QStringLiteral("共生成");
}

QString formShowPushScanRet::countSuffix(const QString& language)
{
    if (language == languageEnglish)
        return QStringLiteral("Files");
    if (language == languageRussian)
        return QStringLiteral("Файл");
    return QStringLiteral("个文件");
}

void formShowPushScanRet::applySkin(int skin)
{
    // setStyleSheet replaces the whole sheet, so a rule of the form that the new one lacks is
    // gone. Skin 1 and unknown numbers leave the form's own sheet in place.
    switch (skin) {
    case 0:
        setStyleSheet(QString());
        setStyleSheet(blueSheet());
        break;
    case 1:
        KLOG_INFO("skin use red");
        break;
    case 2:
        setStyleSheet(redNoLogoSheet());
        break;
    default:
        break;
    }
}

void formShowPushScanRet::appendPlainLine(const QString& text)
{
    // A path is never read as markup, nor turned by its characters.
    QTextDocument* doc = m_ui->tePushFilePaths->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    // A block is opened before each line but the first, so the list neither starts nor ends with
    // an empty line: two paths give two blocks. After clear() the document is empty and the rule
    // starts again.
    if (!doc->isEmpty())
        cursor.insertBlock();
    cursor.insertText(shownText::readable(text));
}

void formShowPushScanRet::appendRecvFile(QString path)
{
    ++m_fileCount;
    appendPlainLine(path);
    // With the Chinese parts the third file gives "共生成3个文件". The text is stored too, so
    // countCaption() returns what is shown.
    m_countCaption = m_countPrefix + QString::number(m_fileCount) + m_countSuffix;
    m_ui->teFileCounts->setPlainText(m_countCaption);
}

void formShowPushScanRet::appendRecvFiles(QVector<QString> paths)
{
    for (const QString& path : paths)
        appendPlainLine(path);
}

void formShowPushScanRet::on_btnExit_clicked()
{
    // List and count are reset together, so the next file received starts both afresh, as number
    // 1.
    m_ui->tePushFilePaths->clear();
    m_fileCount = 0;
    close();
}

void formShowPushScanRet::onMinimizeClicked()
{
    m_frame->onMinimizeClicked();
}

void formShowPushScanRet::onMaximizeClicked()
{
    m_frame->onMaximizeClicked();
}

void formShowPushScanRet::onCloseClicked()
{
    // List and count stay: after three files and a close, the next one is counted as the fourth.
    close();
}
